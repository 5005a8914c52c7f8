#pragma once
#include <windows.h>

#include "copy/copy_options.h"
#include "copy/source_folders.h"
#include "copy/target_listing.h"

// What a run does with one file of the source, decided from the options and
// what the target holds under its name: the one rule that the deciding pass,
// the copy and the dry run all go by.
enum class FileAction {
    kCopyNew,         // the target has no file of its name
    kReplaceChanged,  // update mode: the target's differs in size or time
    kUnchanged,       // update mode: the target's has the same size and time
    kReplace,         // overwriting is on (or answered yes to all): the target's is replaced
    kAskToReplace,    // the target has one: the person is asked (unattended: it is kept)
};

struct FileDecision {
    FileAction action = FileAction::kCopyNew;
    // A changed file whose target is newer than the source: someone edited the backup.
    bool newerInTarget = false;
};

// existing: the target's file of that name as its folder's listing showed it
// (update mode), or its attributes alone (null listing entry, `attributes`
// INVALID_FILE_ATTRIBUTES when there is none). overwriteAll: the answers so
// far replace every existing file.
FileDecision DecideFile(const CopyOptions& options, bool overwriteAll, const ListingEntry& source,
                        const TargetFile* existing, DWORD attributes);
