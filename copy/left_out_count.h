#pragma once
#include <cstdint>
#include <string>

#include "copy/exclusions.h"
#include "copy/source_folders.h"
#include "copy/tree_copy_job.h"

// How much a folder that the copy leaves out would have given: the files
// below it that match the mask, in that folder and every folder below it.
// Links below it are not entered; a folder that cannot be listed is counted
// as unread.
struct LeftOutCount {
    int64_t files = 0;
    int64_t unreadFolders = 0;
};

LeftOutCount CountFilesBelow(const SourceFolders& source, const std::wstring& folder, const std::wstring& mask);

// Whether a rule of the folder leaves the entry out. A file left out counts
// one, a folder (read at snapshotFolder) the files below it that the copy
// would have taken; each is noted with its rule. sourceFolder: the entry's
// folder as the user knows it, with a trailing backslash.
bool LeaveOut(TreeCopyJob& job, const FolderExclusions& rules, const std::wstring& sourceFolder,
              const ListingEntry& entry, const std::wstring& snapshotFolder);
