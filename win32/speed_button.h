#pragma once
#include <memory>

#include "win32/dpi.h"
#include "win32/picture.h"
#include "win32/visual_style.h"
#include "win32/window.h"

struct SpeedButtonArgs {
    int id = 0;
    const PictureSet* picture = nullptr;  // not owned; must outlive the button
};

// A flat picture button, drawn raised under the mouse. It takes the keyboard
// focus with Tab like any button, and Space presses it. A click sends
// WM_COMMAND (BN_CLICKED, id) to the parent, as a push button does.
class SpeedButton : public Window {
public:
    void Create(HWND parent, const SpeedButtonArgs& args);
    // The DPI its window is drawn at, as the parent knows it.
    void SetDpi(int dpi);
    int PictureSize() const { return ScaleToDpi(16, dpi_); }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void PaintFrame(HDC dc, const RECT& rc, bool down);
    bool CursorInside(LPARAM lParam) const;
    void Click();

    SpeedButtonArgs args_;
    int dpi_ = kDesignDpi;
    std::unique_ptr<VisualStyle> style_;
    bool hot_ = false;
    bool pressed_ = false;
    bool keyDown_ = false;  // Space held
};
