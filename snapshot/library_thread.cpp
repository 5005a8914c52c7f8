#include "snapshot/library_thread.h"

#include <process.h>

#include "win32/message_loop.h"

namespace {
// Short enough that the window answers well within a tenth of a second.
constexpr DWORD kCycleMs = 15;
}  // namespace

bool LibraryThread::Start() {
    if (thread_) return true;
    workReady_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    workDone_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!workReady_ || !workDone_) return false;
    thread_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Main, this, 0, nullptr)));
    return thread_.Valid();
}

// Nothing may unwind out of the thread: a failure is kept for the caller.
unsigned __stdcall LibraryThread::Main(void* self) {
    auto* owner = static_cast<LibraryThread*>(self);
    for (;;) {
        WaitForSingleObject(owner->workReady_.Get(), INFINITE);
        if (!owner->call_) return 0;
        try {
            owner->result_ = (*owner->call_)();
        } catch (...) {
            owner->failure_ = std::current_exception();
        }
        SetEvent(owner->workDone_.Get());
    }
}

int LibraryThread::Run(const std::function<int()>& call) {
    if (!Start()) return call();
    call_ = &call;
    failure_ = nullptr;
    SetEvent(workReady_.Get());
    while (WaitForSingleObject(workDone_.Get(), kCycleMs) == WAIT_TIMEOUT) {
        // The call runs on the other thread with `call` from this stack:
        // nothing may unwind here before it has returned. (The window
        // procedure catches its own exceptions; this is the last guard.)
        try {
            if (processPendingMessages)
                processPendingMessages();
            else
                ProcessPendingMessages();
        } catch (...) {
        }
    }
    call_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return result_;
}

void LibraryThread::End() {
    if (!thread_) return;
    call_ = nullptr;
    SetEvent(workReady_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
    workReady_.Reset();
    workDone_.Reset();
}
