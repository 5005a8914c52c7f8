#pragma once
#include <string>

#include "copy/copy_tree.h"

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
};

// What a copy job needs of the window that runs it.
class CopyJobHost {
public:
    virtual ~CopyJobHost() = default;
    // Shows a status text and lets the window handle its messages; throws
    // EAbort when the user cancels.
    virtual void ShowStatus(const std::wstring& text) = 0;
    // The same for the closing steps, which always run to their end: no cancelling.
    virtual void ShowClosingStatus(const std::wstring& text) = 0;
    virtual ProgressView Progress() = 0;
    virtual bool BatchMode() const = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // Asks the window to close once the job has ended (batch report accepted).
    virtual void RequestClose() = 0;
};

// Runs one job: shadow copy of the source drive, tree copy, release, report.
// Returns normally or by the exception that ended the tree copy, after the
// closing steps have run.
void RunCopyJob(const CopyJobInputs& inputs, CopyJobHost& host);

// The target in the form the system takes past 260 characters: \\?\D:\x,
// \\?\UNC\server\share\x; a relative target is made absolute first.
std::wstring LongPathTarget(const std::wstring& target);

// "Copied %d files, %d dirs, %s."
std::wstring CopyReportText(const CopyCounters& counters);
