#pragma once
#include <string>
#include <vector>

#include "copy/copy_host.h"
#include "copy/copy_tree.h"

class JobLog;

// One copy job, as the Copy command starts it from the window's fields.
struct CopyJobInputs {
    std::wstring sourceFolder;  // as the user wrote it
    std::wstring mask = L"*.*";
    std::wstring targetFolder;  // as the user wrote it
    bool parseJunctions = false;
    bool overwrite = false;
    bool overwriteReadOnly = false;
    bool ignoreErrors = false;
    bool subfolders = true;
    bool update = false;  // copy only files that are new or differ from the target's (size, last-write time)
    // What to leave out besides what always is: the system's list of what
    // backups skip (FilesNotToBackup), and file and folder names with wildcards.
    bool leaveOutSystemList = false;
    std::vector<std::wstring> leaveOutNames;
    int copyThreads = 0;  // copies in flight at a time; 0: chosen for the target (CopyThreadsFor)
    JobLog* log = nullptr;  // receives a line per event a person would have seen; may be null
};

// How a job ended, as the exit code of a batch run tells it.
enum class JobExit : int {
    kCopied = 0,          // every file copied (existing files kept by an answer aside), or nothing to copy
    kSomeNotCopied = 1,   // finished, but files could not be copied (ignored or skipped errors)
    kCancelled = 2,       // cancelled by the user
    kNothingCopied = 3,   // no shadow copy, or the source or the target cannot be used
    kCommandLine = 4,     // batch mode: the command line names no source or target, or a bad log
    kNotReleased = 5,     // the shadow copy could not be released, whatever else happened
};

struct CopyJobResult {
    JobExit exit = JobExit::kCopied;
    CopyCounters counters;
    int64_t filesFailed = 0;
    int64_t filesKept = 0;
    int64_t nameClashes = 0;
    int64_t filesUnchanged = 0;
    int64_t filesExcluded = 0;
};

// Runs one job: shadow copy of the source drive, tree copy, release, report.
// Every question and message goes to the host. Returns normally or by the
// exception that ended the tree copy, after the closing steps have run;
// *result is filled in either way.
void RunCopyJob(const CopyJobInputs& inputs, CopyJobHost& host, CopyJobResult* result);

// The target in the form the system takes past 260 characters: \\?\D:\x,
// \\?\UNC\server\share\x; a relative target is made absolute first.
std::wstring LongPathTarget(const std::wstring& target);

// "Copied %d files, %d dirs, %s."
std::wstring CopyReportText(const CopyCounters& counters);

// "Excluded: N files." when the job left files out; empty when it left none.
std::wstring ExcludedText(const TreeCopyJob& job);

// What the report adds when files were not copied; empty when all were.
// Name clashes are named (the first few of them), each on a line of its own.
std::wstring NotCopiedText(const TreeCopyJob& job);
