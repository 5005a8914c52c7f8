#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "copy/source_folders.h"

// What a mirror run does to the target's own entries: lists the target's
// folders, moves an entry the source no longer has into the removal folder,
// and deletes removal folders that have aged. Each works on the entry
// itself: a link is listed, moved or deleted as the link, never entered.
// Tests replace it to show links, which not every file system here can
// make, and moves or deletions that fail.
class TargetEntries {
public:
    virtual ~TargetEntries() = default;
    // Entries of every attribute that match the pattern; null when the listing cannot start.
    virtual std::unique_ptr<FolderListing> List(const std::wstring& pattern) const;
    // Renames `from` to `to` on the same volume (no copy across volumes): 0 or the system's error.
    // A link that the system opens only as what it leads to (Wine, where the
    // rename would take that along) is not moved: ERROR_NOT_SUPPORTED.
    virtual DWORD Move(const std::wstring& from, const std::wstring& to) const;
    // Deletes one file, one empty folder, or a link (file or folder) as itself,
    // read-only or not: 0 or the system's error.
    virtual DWORD Delete(const std::wstring& path, bool folder) const;
};

// The real file system.
const TargetEntries& FileSystemTargetEntries();
