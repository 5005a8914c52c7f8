#pragma once
#include <windows.h>

#include <string>
#include <utility>

struct LabelArgs {
    int id = 0;
    std::wstring text;
    bool bold = false;
};

// Static text on the window's face colour ("&" shows as itself); a view.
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
