#include "win32/progress_bar.h"

#include <commctrl.h>

#include <stdexcept>

#include "win32/child_window.h"
#include "win32/system_library.h"

namespace {

// The bar's window class is in the common controls library. Version 6
// registers it when the program's manifest brings it in; without that (an
// older system, or a test without the program's activation context) the
// system's own copy is loaded by full path, never found by name.
void RegisterProgressClass() {
    HMODULE library = LoadSystemLibrary(L"comctl32.dll");
    if (!library) return;
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_PROGRESS_CLASS};
    if (init) init(&classes);
}

HWND CreateBar(HWND parent, int id) {
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | PBS_SMOOTH;
    auto create = [&] {
        return CreateWindowExW(0, PROGRESS_CLASSW, L"", kStyle, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    };
    HWND bar = create();
    if (!bar) {
        RegisterProgressClass();
        bar = create();
    }
    if (!bar) throw std::runtime_error("ERROR cannot create a control");
    return bar;
}

}  // namespace

ProgressBar::ProgressBar(HWND parent, int id) : hwnd_(CreateBar(parent, id)) {
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, kSteps);
}

void ProgressBar::SetPosition(int position) {
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int ProgressBar::Position() const { return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0)); }

int ProgressBar::Maximum() const { return static_cast<int>(SendMessageW(hwnd_, PBM_GETRANGE, FALSE, 0)); }

void ProgressBar::SetState(ProgressState state) {
    if (state == ProgressState::kNone) state = ProgressState::kNormal;
    if (state == state_) return;
    state_ = state;
    const WPARAM shown = state == ProgressState::kPaused  ? PBST_PAUSED
                         : state == ProgressState::kError ? PBST_ERROR
                                                          : PBST_NORMAL;
    // Version 5 of the controls has no states: the bar stays as it is.
    SendMessageW(hwnd_, PBM_SETSTATE, shown, 0);
}
