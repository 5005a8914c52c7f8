#include "win32/radio_button.h"

#include "win32/child_window.h"

RadioButton::RadioButton(HWND parent, int id, const std::wstring& caption, bool firstOfGroup)
    : hwnd_(CreateChildControl(parent, L"BUTTON", caption,
                               BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0), 0, id, nullptr)) {}
