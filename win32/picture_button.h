#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "win32/dpi.h"
#include "win32/picture.h"
#include "win32/visual_style.h"

struct PictureButtonArgs {
    int id = 0;
    std::wstring caption;  // "&" marks the access key
    const PictureSet* picture = nullptr;  // not owned; must outlive the button
    bool bold = true;
};

// A push button with a picture left of its caption, in the system's visual
// style where it has one. The parent hands its WM_DRAWITEM for this button to
// Draw, and tells it the DPI its window is drawn at.
class PictureButton {
public:
    PictureButton() = default;
    PictureButton(HWND parent, const PictureButtonArgs& args);

    HWND Handle() const { return hwnd_; }
    void Draw(const DRAWITEMSTRUCT& item) const;
    void SetDpi(int dpi);
    // The picture's size and the width of picture, gap and caption together.
    int PictureSize() const { return ScaleToDpi(16, dpi_); }
    int ContentWidth() const;

private:
    void DrawFrame(const DRAWITEMSTRUCT& item) const;

    HWND hwnd_ = nullptr;
    const PictureSet* picture_ = nullptr;
    int dpi_ = kDesignDpi;
    std::shared_ptr<VisualStyle> style_;
};
