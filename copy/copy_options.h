#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// A copy that fails with an error that usually passes (a target file held
// open for a moment, a network target that drops for some seconds; see
// copy/copy_retry.h) is tried again this many times, this far apart: 15 s
// in all by default, which rides out a short hold or a blip of the network.
// /w:N sets the number, at most kMostRetries: never more than a minute for
// one file, so that a night's run stays bounded.
constexpr int kDefaultRetries = 3;
constexpr int kMostRetries = 12;
constexpr int kRetryWaitMilliseconds = 5000;

// What a mirror run removes is kept this many days (/m:N, at most kMostKeepDays).
constexpr int kDefaultKeepDays = 30;
constexpr int kMostKeepDays = 3650;

// What one copy job copies and how, as the user chose it for the whole job.
struct CopyOptions {
    std::wstring mask = L"*.*";     // which files to copy; folders are entered whatever their names
    bool subfolders = true;         // enter subfolders at all
    bool parseJunctions = false;    // enter folders that are reparse points
    bool overwrite = false;         // replace existing files without asking
    bool overwriteReadOnly = false; // replace read-only files without asking
    bool ignoreErrors = false;      // go on past failed copies without asking
    // Update mode: a file whose target has the same size and last-write
    // time (within 2 seconds) is not copied but counted as unchanged; one
    // that differs is replaced as if overwriting were on. Mirror mode
    // updates too: ask Updates().
    bool update = false;
    // Copies in flight at a time, 1 to 64. The job takes 0 as: chosen for
    // the target (CopyThreadsFor); the tree copy as one at a time. Either way
    // the walk, the questions and the counting stay on the calling thread,
    // in the order of the walk.
    int copyThreads = 0;
    // Each copy is read back from the target past the system's cache and
    // compared with the source (XXH3-128) before it counts as made; one that
    // differs is made once more, and after a second difference counted as
    // not copied (copy/file_copy.h). Unchanged files are not read.
    bool verify = false;
    // Where writing under a temporary name and showing a copy's progress
    // start (the benchmark moves them).
    int64_t temporaryFromBytes = kTemporaryFromBytes;
    int64_t showProgressFromBytes = kShowProgressFromBytes;
    // Mirror mode (update mode and more): what the source no longer has is
    // moved out of the target into its removal folder (copy/mirror_removal.h),
    // kept there mirrorKeepDays days (0: deleted at once). A run that would
    // remove more than half of the target's files removes none, unless
    // mirrorConfirmed.
    bool mirror = false;
    int mirrorKeepDays = kDefaultKeepDays;
    bool mirrorConfirmed = false;
    // Retries of a copy that failed with an error that usually passes (0:
    // none), and the wait before each (tests shorten it).
    int retries = kDefaultRetries;
    int retryWaitMilliseconds = kRetryWaitMilliseconds;
    // Each copied file and folder gets its source's security as the
    // snapshot holds it: owner, group, access and audit lists, inheritance
    // as it was (copy/keep_security.h). In update mode an unchanged file
    // whose security differs gets its source's without being copied again.
    bool permissions = false;
    // A dry run: the walk decides as the run would and writes nothing into
    // the target; each file's action is noted, and the counts reported.
    bool dryRun = false;
    // What to leave out besides what always is: the system's list of what
    // backups skip (FilesNotToBackup), and file and folder names with wildcards.
    bool leaveOutSystemList = false;
    std::vector<std::wstring> leaveOutNames;

    // Whether existing files are compared and only changed ones copied.
    bool Updates() const { return update || mirror; }
};
