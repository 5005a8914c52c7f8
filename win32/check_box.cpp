#include "win32/check_box.h"

#include "win32/child_window.h"

CheckBox::CheckBox(HWND parent, const CheckBoxArgs& args)
    : hwnd_(CreateChildControl(parent, L"BUTTON", args.caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, args.id,
                               nullptr)) {
    SetChecked(args.checked);
}

bool CheckBox::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
