#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "copy/copy_retry.h"
#include "copy/copy_threads.h"
#include "copy/file_copy.h"
#include "copy/folder_look.h"
#include "copy/keep_security.h"
#include "copy/tree_copy_job.h"
#include "copy/write_journal.h"

// A target folder as long as copies into it are out: what their ends need.
struct FolderState {
    std::shared_ptr<FolderState> parent;
    std::wstring source;  // as the user knows it, with a trailing backslash
    std::wstring target;  // with a trailing backslash
    bool ignoreErrors = false;  // All at the question after a failed copy here (or /i at the top)
    FolderLook look;            // what it takes over once walked and its copies are back
    // With permissions kept: where its source's security is read (through
    // the snapshot; empty for the top folder, settled after the tree), and
    // whether the copy made it.
    std::wstring securitySource;
    bool madeByCopy = false;
    std::shared_ptr<MadeSecurity> madeSecurity;  // what the copies made here hold at first
    bool walked = false;
    int copiesOut = 0;
    int foldersOut = 0;     // subfolders entered and not yet finished
    bool finished = false;  // has taken its look (and security)

    // Walked, its copies back and its subfolders finished: its content is written.
    bool ContentWritten() const { return walked && copiesOut == 0 && foldersOut == 0 && !finished; }

    // All lasts for this folder and every folder below it.
    bool IgnoresErrors() const;
};

// One file's copy, from the moment it is handed out until its end is taken back.
struct HandedOut {
    std::shared_ptr<FolderState> folder;
    std::wstring name;
    std::wstring sourceFile;  // read through the snapshot
    int64_t size = 0;
    bool replace = false;      // onto an existing file (which may be read-only: oldAttributes)
    DWORD oldAttributes = 0;
    std::wstring keepOldAt;     // mirror mode: where the existing file is moved and kept
    bool newerInTarget = false;  // the existing file was written after its source
    std::shared_ptr<CopyThreads::Copy> copy;
    // When copies are read back: how the last attempt compared.
    std::shared_ptr<CopyCheck> check;
    // With permissions kept: how setting the copy's security ended (0: set).
    std::shared_ptr<DWORD> securityError;
    int retries = 0;         // made so far
    ULONGLONG retryAt = 0;   // while it waits for a retry: when that is due (GetTickCount64); else 0
    bool seen = false;       // its end (of this try) is known to the target watch

    bool WaitsForRetry() const { return retryAt != 0; }
    // A replacement that did not end whole leaves the target as it was,
    // read-only bit included.
    void RestoreOldAttributes() const;
};

// The copies handed out to the copy threads and not yet taken back, in the
// order they were handed out, with the journal of the files being written
// for the next run should this one be killed. Everything here runs on the
// walking thread; each copy's end is taken back in hand-out order, so the
// question after a failed copy comes in the order of the walk.
// A copy that failed with an error that usually passes keeps its place in
// that order while it waits for its retry, and is handed out again when it
// is due; the copies behind it go on meanwhile, and its question, if it
// still fails, comes after its last retry. When no copy has reached the
// target for a while, only network errors coming back, the target counts
// as lost: nothing more is handed out, and the walk ends (TargetLost).
class CopiesInFlight {
public:
    // What the walk decides about a copy that ended with an error, in
    // hand-out order; it may hand the copy out again.
    using FailedCopy = std::function<void(CopiesInFlight&, HandedOut&)>;

    // One copy at a time is one copy out at a time: each file is decided
    // once the one before it has ended, as when the copy ran here.
    // journalNotes hears, once the copies are over, what became of the journal.
    CopiesInFlight(TreeCopyJob& job, const std::wstring& targetFolder, const JournalNotes& journalNotes,
                   FailedCopy failed);

    // Before a file is decided or handed out: takes back what has ended (so
    // its questions come first), and waits while too many copies are out.
    void MakeRoom();
    // Hands a copy to the threads, after the ones before it.
    void Hand(HandedOut copy);
    // The walk is done: every copy's end is taken back, asking as usual.
    void Finish();
    // After a cancel or an error: nothing more is asked; the copies out are
    // told to stop where they can (those that cannot, end whole), and the
    // files that arrived whole are counted.
    void Stop() noexcept;
    // A folder is entered: its parent waits for it to be finished.
    void FolderEntered(const std::shared_ptr<FolderState>& folder);
    // A folder's listing is done: it takes its look (and its security) once
    // its copies are back and its subfolders have theirs.
    void FolderWalked(const std::shared_ptr<FolderState>& folder);
    // The target is gone (outcome.targetLost says why): the walk hands out
    // nothing more.
    bool TargetLost() const { return lost_; }

private:
    bool Full() const;
    void SeeEnd(HandedOut& copy);
    bool WaitForRetry(HandedOut& copy);
    void SeeEndsBehind();
    void HandDueRetries();
    void LoseTarget(const HandedOut& copy);
    void NotCopied(const HandedOut& copy, const std::wstring& why);
    void TakeBackEnded();
    void TakeBack(HandedOut& copy);
    void Count(const HandedOut& copy);
    void NoteCopiedAgain(const HandedOut& copy);
    void NoteReplaced(const HandedOut& copy);
    void WaitAFrame();
    void FinishFolder(FolderState& folder);

    TreeCopyJob& job_;
    const FailedCopy failed_;
    // The copy threads write into the journal: declared after it, they end
    // before it goes.
    WriteJournal journal_;
    CopyThreads threads_;
    const size_t most_;
    std::deque<HandedOut> out_;
    size_t waiting_ = 0;     // copies out that wait for a retry
    ULONGLONG nextRetry_ = 0;  // when the first of them is due
    TargetWatch watch_;
    const std::wstring target_;  // the top target folder
    bool lost_ = false;
};
