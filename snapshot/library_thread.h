#pragma once
#include <functional>

#include "win32/worker_thread.h"

// The one thread that makes the calls into the snapshot library, from its
// `snapshot` to its `snapshot_free`. The library initialises COM (in the
// multithreaded apartment) on the thread that calls `snapshot`, keeps the
// components object it made there until `snapshot_free`, and releases it and
// uninitialises COM on the thread that calls that: both calls must come from
// one thread that lives in between. The window's thread only waits for them.
class LibraryThread {
public:
    // Runs call on the thread (started on the first call after End) and
    // returns its result. Meanwhile the calling thread processes its pending
    // messages once per screen frame, as it does while the snapshot tool
    // runs: the window answers, and Escape counts at the next status text.
    // An exception inside call is caught there and rethrown here. When no
    // thread can be started, call runs on the calling thread.
    int Run(const std::function<int()>& call);
    // Lets the thread end; the next Run starts another.
    void End();

    // How pending messages are processed while waiting; tests put their own.
    std::function<void()> processPendingMessages;

private:
    WorkerThread thread_;
};
