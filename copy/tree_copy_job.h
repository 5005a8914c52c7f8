#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "copy/copy_host.h"
#include "copy/copy_progress.h"
#include "copy/exclusions.h"
#include "copy/file_ops.h"
#include "copy/reparse_target.h"
#include "copy/source_folders.h"
#include "copy/target_folders.h"
#include "win32/answers.h"

// New files from this listed size on are written under a temporary name and
// renamed once whole, so that a program killed in the middle leaves no half
// file under a real name. Smaller copies end within a screen frame (16 ms) on
// a disk of 16 MB/s, too soon for a kill to land inside with any likelihood, while the
// rename costs each file about the same whatever its size (copy_bench under
// Wine: +0.3 ms a file, 1.8 times a direct copy of 1-64 KB from the cache).
// Replaced files always take the temporary way.
constexpr int64_t kTemporaryFromBytes = 256 * 1024;

// While the job waits for a copy of this listed size or more, the status
// line shows how far it has come; a smaller copy ends within a few frames
// even on a slow disk.
constexpr int64_t kShowProgressFromBytes = 1024 * 1024;

// Everything one copy job shares across the whole descent. The job's owner
// keeps it and reads the counters and answers afterwards, also after a cancel.
struct TreeCopyJob {
    std::wstring devicePath;        // snapshot device path standing for the drive root, no trailing backslash
    std::wstring mask = L"*.*";     // which files to copy; folders are entered whatever their names
    bool parseJunctions = false;    // enter folders that are reparse points
    bool subfolders = true;         // enter subfolders at all
    // Update mode: a file whose target has the same size and last-write
    // time (within 2 seconds) is not copied but counted as unchanged; one
    // that differs is replaced as if overwriting were on.
    bool update = false;
    OverwriteState overwriteAnswer = Answer::Ok;  // YesToAll when overwriting is on
    OverwriteState readOnlyAnswer = Answer::Ok;   // YesToAll when overwriting read-only files is on
    CopyCounters counters;
    CopyProgress* progress = nullptr;  // told of each file; may be null
    // Asked about existing files and failed copies; null: the safe answers.
    CopyQuestions* questions = nullptr;
    const SourceFolders* source = &FileSystemSourceFolders();
    // Asked before the copy writes into a target folder that already
    // existed, except the top one: a folder that is a link is not entered,
    // and the files that would have gone there are counted as not copied.
    const TargetFolders* target = &FileSystemTargetFolders();
    // What every file copy goes through, on the copy threads too: the job's
    // own, never a process-wide setting that the threads would read unlocked.
    CopyFileFunction copyFile = CopyFileExW;
    std::set<FolderIdentity> enteredFolders;
    // The source drive, filled in by CopyTree when junctions are followed:
    // link targets on it are read through the snapshot.
    SourceVolume sourceVolume;
    // Real paths below the volume root ("\Data", "\Data\Backup"), with
    // links and short names resolved, of the live source folder and of the
    // target when both are on one volume: the snapshot's folder at the
    // target's path holds the output of earlier runs and is not entered.
    // Empty target: no such folder; empty source: the source as written.
    std::wstring sourceBelowRoot;
    std::wstring targetBelowRoot;
    // The top target in the form the copy uses (\\?\UNC\server\share\x) and
    // as the user wrote it (\\server\share\x): prompts show the latter.
    // Empty: prompts show target paths less the long-path prefix.
    std::wstring targetRoot;
    std::wstring shownTargetRoot;
    // Files not copied: after a copy error (ignored, or skipped at the error
    // prompt) or below a target folder that is a link, and existing files
    // kept by an answer of No.
    int64_t filesFailed = 0;
    int64_t filesKept = 0;
    int64_t filesUnchanged = 0;  // update mode
    // Files not copied because a file of the same name, but for letter case,
    // was copied before in this run (a.txt and A.txt from a case-sensitive
    // folder): a run never replaces what it has just made. The first few
    // are named, as the user knows them.
    int64_t nameClashes = 0;
    std::vector<std::wstring> clashNames;
    // What the copy leaves out; null: only what is always left out (see
    // copy/exclusions.h). Checked for each entry before it is copied or
    // entered, after the mask: a file left out counts one, a folder left out
    // the files below it that match the mask, in all its subfolders, links
    // below it not entered. Each is noted with its rule.
    const Exclusions* exclusions = nullptr;
    int64_t filesExcluded = 0;
    // Receives one line for each file not copied, for the job's log; may be empty.
    std::function<void(const std::wstring&)> note;
    // Where writing under a temporary name and showing a copy's progress
    // start (the benchmark moves them).
    int64_t temporaryFromBytes = kTemporaryFromBytes;
    int64_t showProgressFromBytes = kShowProgressFromBytes;
    // Copies in flight at a time (CopyThreadsFor chooses for a target); 1:
    // one at a time. Either way the walk, the questions and the counting
    // stay on the calling thread, in the order of the walk.
    int copyThreads = 1;
};
