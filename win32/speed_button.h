#pragma once
#include "win32/window.h"

struct SpeedButtonArgs {
    int id = 0;
    HBITMAP picture = nullptr;  // not owned; must outlive the button
};

// A flat picture button that never takes the keyboard focus. A click sends
// WM_COMMAND (BN_CLICKED, id) to the parent, as a push button does.
class SpeedButton : public Window {
public:
    void Create(HWND parent, const SpeedButtonArgs& args);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    bool CursorInside(LPARAM lParam) const;

    SpeedButtonArgs args_;
    bool hot_ = false;
    bool pressed_ = false;
};
