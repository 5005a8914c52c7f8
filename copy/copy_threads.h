#pragma once
#include <windows.h>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_control.h"
#include "win32/critical_section.h"
#include "win32/handles.h"

// A few threads that copy files while the window's thread walks the tree,
// decides and asks. Opening, creating and closing a small file costs more
// than its bytes; several copies in flight overlap that work. The threads
// see the real system folder (WoW64 redirection off) and never touch the
// window.
class CopyThreads {
public:
    // One copy: what it does, and how it ended. The threads fill it in; the
    // owner reads it once `ended` is set.
    struct Copy {
        std::function<DWORD(CopyControl*)> work;
        CopyControl control;
        DWORD error = 0;
        std::exception_ptr failure;  // an exception inside work, caught on its thread
        std::atomic<bool> ended{false};

        // Runs the work on this thread: its result, or what it threw, is
        // kept, and then it is marked ended. Nothing unwinds out of it.
        void Run() noexcept;
    };

    // At most `count` copies at a time; threads start as copies come.
    explicit CopyThreads(int count);
    // Lets the threads end once the copies handed out are done, and waits.
    ~CopyThreads();
    CopyThreads(const CopyThreads&) = delete;
    CopyThreads& operator=(const CopyThreads&) = delete;

    void Hand(std::shared_ptr<Copy> copy);
    // Waits at most `milliseconds` for another copy to end.
    void WaitForAnEnd(DWORD milliseconds);
    int Count() const { return count_; }
    // Threads started so far.
    int Started() const { return static_cast<int>(threads_.size()); }

private:
    static unsigned __stdcall Main(void* self);
    void Serve();
    bool StartThread();

    const int count_;
    // The threads and the owner meet in it many times per file; waits on
    // kernel objects happen only when one side sleeps.
    CriticalSection section_;
    std::deque<std::shared_ptr<Copy>> queue_;  // handed out, not yet taken
    int idle_ = 0;                             // threads waiting for a copy
    bool stopping_ = false;
    uint64_t ends_ = 0, endsSeen_ = 0;         // copies ended, and as many as the owner has seen
    bool ownerWaits_ = false;
    UniqueKernelHandle available_;  // semaphore: a copy for an idle thread, or the end
    UniqueKernelHandle ended_;      // auto-reset: a copy ended while the owner waited
    std::vector<UniqueKernelHandle> threads_;
};

// How many copies to have in flight: what the user asked for (1 to 64), or
// else at most twice the processors, one at a time on one processor, fewer on
// a target that reports a seek penalty (a spinning disk). seekPenalty: none
// when the target does not say.
int ChooseCopyThreads(int requested, int processors, std::optional<bool> seekPenalty);

// The processors this process may run on (its affinity: a virtual machine's
// one processor, or a task an admin keeps to some of them).
int UsableProcessors();

// Whether the drive of a target folder reports a seek penalty; none when it
// does not tell (a network share, an older system).
std::optional<bool> TargetSeekPenalty(const std::wstring& targetFolder);

// ChooseCopyThreads for a target on this machine.
int CopyThreadsFor(const std::wstring& targetFolder, int requested);
