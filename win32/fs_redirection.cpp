#include "win32/fs_redirection.h"

#include <windows.h>

namespace {

using DisableFunction = BOOL(WINAPI*)(PVOID* previous);
using RevertFunction = BOOL(WINAPI*)(PVOID previous);

// Only 64-bit Windows has the functions (XP and Vista before their updates
// may lack them): looked up, never imported.
struct RedirectionFunctions {
    DisableFunction disable = nullptr;
    RevertFunction revert = nullptr;
};

const RedirectionFunctions& Functions() {
    static const RedirectionFunctions functions = [] {
        RedirectionFunctions found;
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (!kernel) return found;
        found.disable =
            reinterpret_cast<DisableFunction>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
        found.revert = reinterpret_cast<RevertFunction>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
        if (!found.disable || !found.revert) found = {};
        return found;
    }();
    return functions;
}

// What undoes the Wow64RedirectionOff that turned redirection off on this
// thread (an Off inside it changes nothing), and whether a Wow64RedirectionOn
// has turned it on again.
thread_local void** t_offState = nullptr;
thread_local bool t_onAgain = false;

}  // namespace

Wow64RedirectionOff::Wow64RedirectionOff() {
    if (t_offState) return;
    const RedirectionFunctions& f = Functions();
    off_ = f.disable && f.disable(&previous_);
    if (off_) t_offState = &previous_;
}

Wow64RedirectionOff::~Wow64RedirectionOff() {
    if (!off_) return;
    Functions().revert(previous_);
    t_offState = nullptr;
}

Wow64RedirectionOn::Wow64RedirectionOn() {
    if (!t_offState || t_onAgain) return;
    // Back to the state before the Off, as its destructor would; then off
    // again at the end, with the value that undoes it stored for the Off.
    on_ = Functions().revert(*t_offState) != FALSE;
    t_onAgain = on_;
}

Wow64RedirectionOn::~Wow64RedirectionOn() {
    if (!on_) return;
    Functions().disable(t_offState);
    t_onAgain = false;
}

bool Wow64RedirectionIsOff() { return t_offState && !t_onAgain; }
