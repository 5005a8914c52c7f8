#include "win32/taskbar_progress.h"

UINT TaskbarProgress::ButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void TaskbarProgress::AllowButtonCreatedMessage(HWND window) {
    // Windows 7 lets one window take the message; Vista only the whole
    // process; earlier systems keep no such filter.
    HMODULE user = GetModuleHandleW(L"user32.dll");
    if (!user) return;
    using ForWindow = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    using ForProcess = BOOL(WINAPI*)(UINT, DWORD);
    constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW and MSGFLT_ADD
    if (auto forWindow = reinterpret_cast<ForWindow>(
            reinterpret_cast<void*>(GetProcAddress(user, "ChangeWindowMessageFilterEx")))) {
        forWindow(window, ButtonCreatedMessage(), kAllow, nullptr);
    } else if (auto forProcess = reinterpret_cast<ForProcess>(
                   reinterpret_cast<void*>(GetProcAddress(user, "ChangeWindowMessageFilter")))) {
        forProcess(ButtonCreatedMessage(), kAllow);
    }
}

void TaskbarProgress::ButtonCreated(HWND window) {
    window_ = window;
    if (!list_) {
        if (!apartment_) apartment_ = std::make_unique<ComApartment>();
        // No such class before Windows 7: nothing is shown.
        ComPtr<ITaskbarList3> list;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void**>(list.Receive()))) ||
            FAILED(list->HrInit()))
            return;
        list_ = std::move(list);
    }
    Apply();
}

void TaskbarProgress::Show(ProgressState state, uint64_t done, uint64_t total) {
    if (state == state_ && done == done_ && total == total_) return;
    state_ = state;
    done_ = done;
    total_ = total;
    Apply();
}

void TaskbarProgress::Apply() {
    if (!list_ || !window_) return;
    TBPFLAG flag = TBPF_NOPROGRESS;
    switch (state_) {
        case ProgressState::kNone: flag = TBPF_NOPROGRESS; break;
        case ProgressState::kNormal: flag = TBPF_NORMAL; break;
        case ProgressState::kPaused: flag = TBPF_PAUSED; break;
        case ProgressState::kError: flag = TBPF_ERROR; break;
    }
    list_->SetProgressState(window_, flag);
    // The share, where one is known.
    if (state_ != ProgressState::kNone && total_ > 0) list_->SetProgressValue(window_, done_, total_);
}
