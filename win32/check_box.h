#pragma once
#include <windows.h>

#include <string>

struct CheckBoxArgs {
    int id = 0;
    std::wstring caption;
    bool checked = false;
};

// A check box that ticks itself when clicked; a view, the parent owns it.
class CheckBox {
public:
    CheckBox() = default;
    CheckBox(HWND parent, const CheckBoxArgs& args);

    HWND Handle() const { return hwnd_; }
    bool Checked() const;
    void SetChecked(bool checked);

private:
    HWND hwnd_ = nullptr;
};
