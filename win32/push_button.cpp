#include "win32/push_button.h"

#include "win32/child_window.h"

PushButton::PushButton(HWND parent, int id, const std::wstring& caption, bool isDefault)
    : hwnd_(CreateChildControl(parent, L"BUTTON", caption,
                               WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, id, nullptr)) {}
