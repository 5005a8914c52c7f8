#pragma once
#include <windows.h>

#include <string>
#include <utility>

struct LabelArgs {
    int id = 0;
    std::wstring text;
    bool bold = false;
    // "&" in the text marks the access key of the control after the label
    // (Alt and the letter moves there); otherwise "&" shows as itself.
    bool accessKey = false;
};

// Static text on the window's face colour; a view.
class Label {
public:
    Label() = default;
    Label(HWND parent, const LabelArgs& args);
    Label(Label&& other) noexcept : hwnd_(std::exchange(other.hwnd_, nullptr)) {}
    Label& operator=(Label&& other) noexcept {
        hwnd_ = std::exchange(other.hwnd_, nullptr);
        return *this;
    }

    HWND Handle() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};
