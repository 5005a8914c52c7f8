#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Cancellation by the Escape key, polled at every status update of a copy:
// there is no worker thread and no keyboard handler for it.

// True when Escape was pressed while the program was in front and the user
// then confirmed "Do you want to cancel?" with Yes.
bool UserWantsToCancel(const std::wstring& prefix);

// Asks prefix + "Do you want to cancel?" until it is answered Yes or No.
bool ConfirmCancel(const std::wstring& prefix);

// What the poll asks of the system. The program uses the real one; tests
// install their own. `activeForm` is the program's window that last had the
// focus (null when there is none).
struct CancelPlatform {
    std::function<HWND()> activeForm;
    std::function<HWND()> foregroundWindow;
    std::function<SHORT()> escapeKeyState;
    std::function<void()> processMessages;
    std::function<void()> beep;
    std::function<void()> bringToFront;
};
CancelPlatform& CurrentCancelPlatform();

// The program's main window registers itself here so the poll can tell
// whether the program is in front.
void SetActiveForm(HWND window);
