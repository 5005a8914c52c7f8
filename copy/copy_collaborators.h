#pragma once
#include <functional>
#include <string>

#include "copy/copy_host.h"
#include "copy/copy_progress.h"
#include "copy/file_copy.h"
#include "copy/file_security.h"
#include "copy/source_folders.h"
#include "copy/target_entries.h"
#include "copy/target_folders.h"

// Whom one tree copy works with. Each is the job's own: nothing a copy
// thread reads is process-wide. The journal of the files being written is
// the tree copy's own, kept in its target (copy/write_journal.h).
struct CopyCollaborators {
    CopyProgress* progress = nullptr;  // told of each file; may be null
    // Asked about existing files and failed copies; null: the safe answers.
    CopyQuestions* questions = nullptr;
    const SourceFolders* source = &FileSystemSourceFolders();
    // Asked before the copy writes into a target folder that already
    // existed, except the top one: a folder that is a link is not entered,
    // and the files that would have gone there are counted as not copied.
    const TargetFolders* target = &FileSystemTargetFolders();
    // Lists the target's folders, and in mirror mode moves and deletes its entries.
    const TargetEntries* targetEntries = &FileSystemTargetEntries();
    // Reads and writes security (/p), and turns on the privileges for it.
    const FileSecurity* security = &FileSystemSecurity();
    // What every file copy goes through, on the copy threads too.
    CopyFileFunction copyFile = CopyFileExW;
    // Receives one line for each file not copied, for the job's log; may be empty.
    std::function<void(const std::wstring&)> note;
};
