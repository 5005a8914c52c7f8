#pragma once

// How the copy engine (everything in copy/) says that something failed:
// - A call that can fail says so in what it returns, and never throws for
//   it: the system's error code (DWORD, 0 when it did not fail) where the
//   system gave one, else a bool. What it makes, and for a person why it
//   failed, come back through pointer arguments (ParseNamePatterns,
//   JobLog::Open). A question whose answer may be "none" returns
//   std::optional (a folder's identity or location): that is no failure.
// - The one exception is the user's cancel: EAbort (common/abort.h), which
//   unwinds the job through its closing steps to the window, which expects
//   it. Whatever else throws (out of memory, a host's own failure, caught on
//   a copy thread and thrown again on the walking one) ends the job the
//   same way, after its closing steps; RunCopyJob passes it on.

#include <string>
#include <vector>

#include "copy/copy_host.h"
#include "copy/copy_options.h"
#include "copy/copy_outcome.h"
#include "copy/file_security.h"

class JobLog;

// One copy job, as the Copy command starts it from the window's fields.
struct CopyJobInputs {
    std::wstring sourceFolder;  // as the user wrote it
    std::wstring targetFolder;  // as the user wrote it
    CopyOptions options;
    JobLog* log = nullptr;  // receives a line per event a person would have seen; may be null
    // How security is read and written with /p, and the privileges for it
    // turned on; null: the file system's.
    const FileSecurity* security = nullptr;
};

// What the job did, and its exit code.
using CopyJobResult = CopyOutcome;

// Runs one job: shadow copy of the source drive, tree copy, release, report.
// Every question and message goes to the host. Returns normally or by the
// exception that ended the tree copy, after the closing steps have run;
// *result is filled in either way.
void RunCopyJob(const CopyJobInputs& inputs, CopyJobHost& host, CopyJobResult* result);

// The target in the form the system takes past 260 characters: \\?\D:\x,
// \\?\UNC\server\share\x; a relative target is made absolute first.
std::wstring LongPathTarget(const std::wstring& target);
