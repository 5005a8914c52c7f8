#pragma once
#include <windows.h>

#include <exception>
#include <functional>

#include "win32/handles.h"

// A second thread that runs calls for the thread that owns it, one at a
// time, while the owner keeps its window answering. It is started by the
// first call and lives until End, so a run of calls shares one thread:
// starting a thread costs the system about as much as copying a few
// megabytes, and some callers need every call on the same thread.
class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() { End(); }

    // Runs work on the thread and returns once it has returned. Meanwhile
    // eachFrame is called here about once per screen frame; it must not
    // throw (empty: just wait). An exception inside work is caught there and
    // rethrown here. When no thread can be started, work runs here.
    void Run(const std::function<void()>& work, const std::function<void()>& eachFrame);
    // Lets the thread end; the next Run starts another.
    void End();

private:
    static unsigned __stdcall Main(void* self);
    bool Start();

    UniqueKernelHandle thread_;
    UniqueKernelHandle workReady_;  // auto-reset: a call (or the end) is waiting
    UniqueKernelHandle workDone_;   // auto-reset: the call returned
    const std::function<void()>* work_ = nullptr;  // null with workReady_: end
    std::exception_ptr failure_;
};
