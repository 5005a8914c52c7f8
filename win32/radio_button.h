#pragma once
#include <windows.h>

#include <string>

// A radio button that checks itself and clears the others of its group when
// clicked; the first of a group starts the group. A view.
class RadioButton {
public:
    RadioButton() = default;
    RadioButton(HWND parent, int id, const std::wstring& caption, bool firstOfGroup);
    HWND Handle() const { return hwnd_; }
    bool Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool checked) { SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

private:
    HWND hwnd_ = nullptr;
};
