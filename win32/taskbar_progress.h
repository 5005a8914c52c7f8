#pragma once
#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <memory>

#include "win32/com_apartment.h"
#include "win32/handles.h"
#include "win32/progress_state.h"

// The progress a window's taskbar button shows: Windows 7 and later, through
// the shell's ITaskbarList3, made at run time once the shell says the button
// exists; on older systems nothing.
class TaskbarProgress {
public:
    // The message the shell sends a window once its taskbar button exists
    // (again, after the shell restarted).
    static UINT ButtonCreatedMessage();
    // An elevated program gets no messages from the shell, which runs with
    // the user's rights, unless it lets this one through.
    static void AllowButtonCreatedMessage(HWND window);

    // The button of `window` exists: what was last asked for is shown on it.
    void ButtonCreated(HWND window);
    // done of total; total 0 shows no share (for kNone, kPaused, kError
    // with nothing known yet).
    void Show(ProgressState state, uint64_t done, uint64_t total);

private:
    void Apply();

    HWND window_ = nullptr;
    std::unique_ptr<ComApartment> apartment_;  // for as long as the list is kept
    ComPtr<ITaskbarList3> list_;
    ProgressState state_ = ProgressState::kNone;
    uint64_t done_ = 0, total_ = 0;
};
