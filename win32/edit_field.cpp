#include "win32/edit_field.h"

#include "win32/child_window.h"

EditField::EditField(HWND parent, const EditFieldArgs& args)
    : hwnd_(CreateChildControl(parent, L"EDIT", args.text,
                               WS_TABSTOP | (args.readOnlyLines ? ES_MULTILINE | ES_READONLY | WS_VSCROLL : ES_AUTOHSCROLL),
                               WS_EX_CLIENTEDGE, args.id, nullptr)) {
    // Paths may be long; the default limit of the edit control is not.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
}

std::wstring EditField::Text() const { return WindowText(hwnd_); }

void EditField::SetText(const std::wstring& text) { SetWindowTextW(hwnd_, text.c_str()); }
