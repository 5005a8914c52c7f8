#pragma once
#include <cstdint>
#include <string>

// The three counters of a copy job.
struct CopyCounters {
    int64_t files = 0;  // files copied successfully
    int64_t dirs = 0;   // subfolders entered below the top folder
    int64_t bytes = 0;  // listed sizes of the files copied
};

// What a run will copy in all, as it decided before copying: the files and
// their listed bytes (what is left out, and in update mode what is
// unchanged, not counted).
struct CopyTotals {
    int64_t files = 0;
    int64_t bytes = 0;
};

// What a copy job tells whoever shows its progress: what happens, in order.
// How and when any of it reaches the screen is the listener's business.
// Calls that may throw EAbort are where the user can cancel the job.
class CopyProgress {
public:
    virtual ~CopyProgress() = default;

    // A step of the job ("Trying to create a shadow for: C:"). May throw EAbort.
    virtual void Step(const std::wstring& text) = 0;
    // A closing step ("Releasing shadow", the report), which runs to its end
    // whatever happened before: never throws.
    virtual void ClosingStep(const std::wstring& text) = 0;
    // A file's copy is handed out: the counters of the copies ended so far,
    // the file as the user knows it (its folder, with a trailing backslash,
    // and its name) and its listed size. May throw EAbort: the file is then
    // not copied.
    virtual void FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                              int64_t size) = 0;
    // A file found unchanged in the target (update mode): it is not copied.
    // The counters so far and the file as the user knows it. Comes as often
    // as quick copies do. May throw EAbort.
    virtual void FileUnchanged(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) = 0;
    // Before a run copies anything, it decides about each file and counts
    // what it will do (copy/tree_plan.h); a dry run does only that. The
    // counters so far and the file as the user knows it. Comes as often as
    // quick copies do. May throw EAbort.
    virtual void FileDeciding(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) = 0;
    // Decided: what the copy that follows will copy in all. Never throws.
    virtual void Totals(const CopyTotals& totals) = 0;
    // A large file's copy goes on, about once per screen frame: the counters
    // with the bytes copied of it so far. May throw EAbort: the copy stops.
    // With several copies in flight, the oldest of them.
    virtual void FileCopying(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) = 0;
    // The job waits for copies in flight, about once per screen frame: the
    // window answers meanwhile. May throw EAbort: the copies in flight are
    // then stopped where they can be, or finish.
    virtual void Waiting() = 0;
    // A question is about to be asked, or the tree is done: whatever the
    // listener held back about the files so far is due now. May throw EAbort.
    virtual void CatchUp() = 0;
};
