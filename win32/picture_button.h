#pragma once
#include <windows.h>

#include <string>

struct PictureButtonArgs {
    int id = 0;
    std::wstring caption;
    HBITMAP picture = nullptr;  // not owned; must outlive the button
    bool bold = true;
};

// A push button with a picture left of its caption. The parent hands its
// WM_DRAWITEM for this button to Draw.
class PictureButton {
public:
    PictureButton() = default;
    PictureButton(HWND parent, const PictureButtonArgs& args);

    HWND Handle() const { return hwnd_; }
    void Draw(const DRAWITEMSTRUCT& item) const;

private:
    HWND hwnd_ = nullptr;
    HBITMAP picture_ = nullptr;
};
