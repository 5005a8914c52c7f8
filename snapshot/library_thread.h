#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win32/handles.h"

// The one thread that makes the calls into the snapshot library, from its
// `snapshot` to its `snapshot_free`. The library initialises COM (in the
// multithreaded apartment) on the thread that calls `snapshot`, keeps the
// components object it made there until `snapshot_free`, and releases it and
// uninitialises COM on the thread that calls that: both calls must come from
// one thread that lives in between. The window's thread only waits for them,
// and not for ever: a library that does not answer must not hang the program.
class LibraryThread {
public:
    LibraryThread() = default;
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;
    ~LibraryThread() { End(); }

    // Runs call on the thread (started on the first call after End), after
    // the calls queued before it. Meanwhile the calling thread processes its
    // pending messages once per screen frame, as it does while the snapshot
    // tool runs: the window answers, and Escape counts at the next status
    // text. True: the call returned, *result holds its result. False, *why
    // saying so: the call has not returned within limitMs, or keepWaiting,
    // asked once per frame where given, said no (the window is closing); it
    // stays queued or running (call owns what it uses), its result is
    // dropped, and the next call waits behind it. False too when call threw,
    // with what it threw as *why: it may have done part of its work. When no
    // thread can be started, call runs on the calling thread.
    bool Run(std::function<int()> call, DWORD limitMs, int* result, std::string* why,
             const std::function<bool()>& keepWaiting = {});
    // Lets the thread end and waits for it; the next Run starts another.
    // While an overdue call has not returned, the thread stays: the calls
    // after it must run on the thread that runs it, after it.
    void End();

    // How pending messages are processed while waiting; tests put their own.
    std::function<void()> processPendingMessages;

private:
    struct Call;
    struct Queue;
    static unsigned __stdcall Main(void* queue);

    std::shared_ptr<Queue> queue_;  // shared with the thread, which may outlive this object
    UniqueKernelHandle thread_;
    std::shared_ptr<Call> last_;  // the call queued last
};
