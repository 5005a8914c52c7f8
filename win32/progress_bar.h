#pragma once
#include <windows.h>

#include "win32/progress_state.h"

// The common controls' progress bar, themed when version 6 is in use; a
// view, the parent owns it. Its range is 0 to kSteps; the state colours it
// (version 6: green going on, yellow paused, red stopped).
class ProgressBar {
public:
    static constexpr int kSteps = 1000;  // about as fine as a bar is wide: each step is a repaint

    ProgressBar() = default;
    ProgressBar(HWND parent, int id);

    HWND Handle() const { return hwnd_; }
    void SetPosition(int position);
    int Position() const;
    int Maximum() const;
    void SetState(ProgressState state);
    ProgressState State() const { return state_; }

private:
    HWND hwnd_ = nullptr;
    ProgressState state_ = ProgressState::kNormal;
};
