/*
 * Runs work on one worker thread while the caller waits for a bounded time. Run starts the thread
 * when needed, appends a Call to the shared Queue and signals ready. Main then takes the calls in
 * order, runs each one, stores its result or exception and sets its done event. The caller waits
 * in slices of one screen frame and processes messages in between, until done is set, the limit
 * passes or keepWaiting says no. Queue and Call are shared_ptrs held from both sides, so a call
 * that is given up on, or a thread left running, keeps what it uses.
 */
#include "snapshot/library_thread.h"

#include <process.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <string>

#include "common/screen_frame.h"
#include "win32/critical_section.h"
#include "win32/message_loop.h"

struct LibraryThread::Call {
    std::function<int()> work;
    int result = 0;
    std::exception_ptr failure;
    // Manual reset: once set, done stays signalled for End's zero-timeout check and for any later
    // wait.
    UniqueKernelHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

struct LibraryThread::Queue {
    CriticalSection section;
    std::deque<std::shared_ptr<Call>> calls;
    // Main reads this only once the queue is empty, so every call already queued runs before the
    // thread returns.
    bool ending = false;
    UniqueKernelHandle ready{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset: a call or the end
};

namespace {

constexpr char kNoAnswer[] = "ERROR the snapshot library did not answer in time";

// What a call threw, as the text its caller is told.
std::string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "UNKNOWN ERROR";
    }
}

}  // namespace

// Nothing may unwind out of the thread: a failure is kept for the caller.
unsigned __stdcall LibraryThread::Main(void* parameter) {
    // The thread owns its share of the queue: it may run on after its owner
    // stopped waiting for it.
    std::shared_ptr<Queue> queue(*static_cast<std::shared_ptr<Queue>*>(parameter));
    // The heap copy only carried the pointer across the thread start; Main now holds its own
    // share.
    delete static_cast<std::shared_ptr<Queue>*>(parameter);
    for (;;) {
        WaitForSingleObject(queue->ready.Get(), INFINITE);
        // One auto-reset wake may stand for several SetEvent calls, so the loop drains every
        // queued call before waiting again.
        for (;;) {
            std::shared_ptr<Call> call;
            {
                SectionLock lock(queue->section);
                if (queue->calls.empty()) {
                    if (queue->ending) return 0;
                    break;
                }
                call = queue->calls.front();
                queue->calls.pop_front();
            }
            try {
                call->result = call->work();
            } catch (...) {
                call->failure = std::current_exception();
            }
            SetEvent(call->done.Get());
        }
    }
}

bool LibraryThread::Run(std::function<int()> work, DWORD limitMs, int* result, std::string* why,
                        const std::function<bool()>& keepWaiting) {
    if (!thread_) {
        auto queue = std::make_shared<Queue>();
        // Handed to the new thread, which deletes it; if no thread starts, it is deleted below.
        auto* handed = new std::shared_ptr<Queue>(queue);
        // If the ready event could not be created, no thread is started and the work runs inline.
        if (queue->ready) thread_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Main, handed, 0, nullptr)));
        if (!thread_) {
            delete handed;
            try {
                *result = work();
                return true;
            } catch (...) {
                *why = FailureText(std::current_exception());
                return false;
            }
        }
        queue_ = std::move(queue);
    }
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    {
        SectionLock lock(queue_->section);
        queue_->calls.push_back(call);
    }
    // Lets End tell whether the newest call is still outstanding.
    last_ = call;
    SetEvent(queue_->ready.Get());

    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG waited = GetTickCount64() - start;
        if (waited >= limitMs) {
            *why = kNoAnswer;
            return false;
        }
        // Each wait is the time left, capped at one frame: with a limit of 100 and 90 already
        // waited, it waits 10 at most.
        const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(limitMs - waited, kScreenFrameMilliseconds));
        if (WaitForSingleObject(call->done.Get(), wait) == WAIT_OBJECT_0) break;
        // The window procedure catches its own exceptions; this is the last guard.
        try {
            if (processPendingMessages)
                processPendingMessages();
            else
                ProcessPendingMessages();
        } catch (...) {
        }
        if (keepWaiting && !keepWaiting()) {
            *why = kNoAnswer;
            return false;
        }
    }
    if (call->failure) {
        *why = FailureText(call->failure);
        return false;
    }
    *result = call->result;
    return true;
}

void LibraryThread::End() {
    if (!thread_) return;
    // If the last call has not finished, the thread keeps running and End returns without ending
    // it.
    if (last_ && WaitForSingleObject(last_->done.Get(), 0) != WAIT_OBJECT_0) return;
    {
        SectionLock lock(queue_->section);
        queue_->ending = true;
    }
    SetEvent(queue_->ready.Get());
    // Blocks until Main has drained the queue and returned.
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
    queue_.reset();
    last_.reset();
}
