#pragma once
#include <exception>
#include <functional>

#include "win32/handles.h"

// The one thread that makes the calls into the snapshot library, from its
// `snapshot` to its `snapshot_free`. The library initialises COM (in the
// multithreaded apartment) on the thread that calls `snapshot`, keeps the
// components object it made there until `snapshot_free`, and releases it and
// uninitialises COM on the thread that calls that: both calls must come from
// one thread that lives in between. The window's thread only waits for them.
class LibraryThread {
public:
    LibraryThread() = default;
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;
    // Only when idle (after End); a thread still waiting for work is ended.
    ~LibraryThread() { End(); }

    // Runs call on the thread (started on the first call after End) and
    // returns its result. Meanwhile the calling thread processes its pending
    // messages every few milliseconds, as it does while the snapshot tool
    // runs: the window answers, and Escape counts at the next status text.
    // An exception inside call is caught there and rethrown here. When no
    // thread can be started, call runs on the calling thread.
    int Run(const std::function<int()>& call);
    // Lets the thread end; the next Run starts another.
    void End();

    // How pending messages are processed while waiting; tests put their own.
    std::function<void()> processPendingMessages;

private:
    static unsigned __stdcall Main(void* self);
    bool Start();

    UniqueKernelHandle thread_;
    UniqueKernelHandle workReady_;  // auto-reset: a call (or the end) is waiting
    UniqueKernelHandle workDone_;   // auto-reset: the call returned
    const std::function<int()>* call_ = nullptr;  // null with workReady_: end
    int result_ = 0;
    std::exception_ptr failure_;
};
