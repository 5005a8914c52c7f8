/*
 * Decides whether a running job should stop: the poll reads Escape only while the program's
 * registered form is in front, waits for the key to be released, then asks the user through a
 * Yes/No box. All system access goes through one CancelPlatform, built once from real Win32 calls,
 * so tests can swap any single function through the returned reference. SetActiveForm feeds the
 * form that both the poll and the bring-to-front step read.
 */
#include "common/cancel.h"

#include "resources/resource_ids.h"
#include "win32/message_box.h"
#include "win32/message_loop.h"
#include "win32/resource_string.h"

namespace {

HWND g_activeForm = nullptr;

// A visible, enabled form has its last active popup raised, which is the form itself when it has
// none; otherwise the form itself is raised. With no form registered, nothing happens.
void BringProgramToFront() {
    if (g_activeForm && IsWindowVisible(g_activeForm) && IsWindowEnabled(g_activeForm))
        SetForegroundWindow(GetLastActivePopup(g_activeForm));
    else if (g_activeForm)
        SetForegroundWindow(g_activeForm);
}

std::wstring CancelQuestion() {
    std::wstring question = LoadResourceString(IDS_CONFIRM_CANCEL);
    // An empty resource string, for example a missing entry, falls back to the English question.
    return question.empty() ? L"Do you want to cancel?" : question;
}

CancelPlatform RealPlatform() {
    CancelPlatform platform;
    platform.activeForm = [] { return g_activeForm; };
    platform.foregroundWindow = [] { return GetForegroundWindow(); };
    platform.escapeKeyState = [] { return GetAsyncKeyState(VK_ESCAPE); };
    platform.processMessages = [] { ProcessPendingMessages(); };
    platform.beep = [] { MessageBeep(0); };
    platform.bringToFront = [] { BringProgramToFront(); };
    return platform;
}

}  // namespace

CancelPlatform& CurrentCancelPlatform() {
    // The function-local static is built on the first call only; later edits through the returned
    // reference stay in force for every poll after them.
    static CancelPlatform platform = RealPlatform();
    return platform;
}

void SetActiveForm(HWND window) { g_activeForm = window; }

bool UserWantsToCancel(const std::wstring& prefix) {
    CancelPlatform& platform = CurrentCancelPlatform();
    HWND form = platform.activeForm();
    // With no form registered, this check is skipped, so Escape pressed in any program counts.
    if (form && form != platform.foregroundWindow()) return false;
    if (platform.escapeKeyState() == 0) return false;
    // Ask only once the key is up again, so the held key cannot answer the question.
    while (platform.escapeKeyState() != 0) Sleep(5);
    // Pending messages are handled before the modal box is shown.
    platform.processMessages();
    platform.beep();
    platform.bringToFront();
    return ConfirmCancel(prefix);
}

bool ConfirmCancel(const std::wstring& prefix) {
    // Any answer other than Yes or No shows the box again, so the caller always gets a definite
    // choice.
    for (;;) {
        MessageBoxArgs box;
        box.kind = MessageKind::Confirmation;
        box.text = prefix + CancelQuestion();
        box.buttons = {Answer::Yes, Answer::No};
        box.defaultButton = Answer::Yes;
        Answer answer = ShowMessageBox(box);
        if (answer == Answer::Yes) return true;
        if (answer == Answer::No) return false;
    }
}
