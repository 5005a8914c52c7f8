#pragma once
#include <windows.h>

#include <vector>

// While a modal box is open, the thread's other top-level windows are
// disabled; they are enabled again when this object goes, however that is.
class DisabledTaskWindows {
public:
    DisabledTaskWindows();
    ~DisabledTaskWindows();
    DisabledTaskWindows(const DisabledTaskWindows&) = delete;
    DisabledTaskWindows& operator=(const DisabledTaskWindows&) = delete;

private:
    std::vector<HWND> disabled_;
};
