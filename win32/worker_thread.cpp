/*
 * Runs one call at a time on a reused background thread, handed over through two auto-reset
 * events. Run publishes a pointer to the call and signals workReady_; Main runs it, stores any
 * exception in failure_ and signals workDone_; Run calls eachFrame on each frame-length timeout
 * until then and rethrows. End clears work_ and signals, which makes Main return, then joins.
 */
#include "win32/worker_thread.h"

#include <process.h>

#include "common/screen_frame.h"

bool WorkerThread::Start() {
    if (thread_) return true;
    workReady_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    workDone_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!workReady_ || !workDone_) return false;
    thread_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Main, this, 0, nullptr)));
    return thread_.Valid();
}

// Nothing may unwind out of the thread: a failure is kept for the caller.
unsigned __stdcall WorkerThread::Main(void* self) {
    auto* owner = static_cast<WorkerThread*>(self);
    for (;;) {
        WaitForSingleObject(owner->workReady_.Get(), INFINITE);
        // Null here is End's signal to stop.
        if (!owner->work_) return 0;
        try {
            (*owner->work_)();
        } catch (...) {
            owner->failure_ = std::current_exception();
        }
        SetEvent(owner->workDone_.Get());
    }
}

void WorkerThread::Run(const std::function<void()>& work, const std::function<void()>& eachFrame) {
    // Without a thread the call still runs, synchronously on the caller.
    if (!Start()) {
        work();
        return;
    }
    work_ = &work;
    failure_ = nullptr;
    SetEvent(workReady_.Get());
    // `work` lives on the caller's stack: nothing may leave here before it has returned.
    const DWORD wait = eachFrame ? kScreenFrameMilliseconds : INFINITE;
    while (WaitForSingleObject(workDone_.Get(), wait) == WAIT_TIMEOUT) eachFrame();
    work_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerThread::End() {
    if (!thread_) return;
    work_ = nullptr;
    SetEvent(workReady_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
    workReady_.Reset();
    workDone_.Reset();
}
