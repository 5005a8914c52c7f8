#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "copy/source_folders.h"
#include "copy/target_entries.h"

// A file found in a target folder that was there before the job.
struct TargetFile {
    DWORD attributes = 0;
    int64_t size = 0;
    uint64_t lastWriteTime = 0;
};

// An entry of a target folder as its one listing showed it.
struct TargetEntry {
    std::wstring name;  // as the target spells it
    TargetFile file;    // the attributes, for a folder too
    bool seen = false;  // the source folder has an entry of this folded name
    bool IsFolder() const { return (file.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// The entries of a target folder, for update and mirror mode: the folder is
// listed once, at the first question, and not asked about file by file.
class TargetListing {
public:
    TargetListing(std::wstring folder, const TargetEntries& entries)
        : folder_(std::move(folder)), lister_(entries) {}

    // The file of that folded name (common/text.h); null when there is none.
    const TargetFile* Find(const std::wstring& foldedName);
    // The source folder has an entry of that folded name.
    void MarkSeen(const std::wstring& foldedName);
    // Every entry but "." and "..", by folded name, as far as the listing
    // came: empty when the folder could not be listed.
    const std::unordered_map<std::wstring, TargetEntry>& Entries();
    // The listing ran to its end: what Entries() lacks, the folder lacks.
    bool Listed();

private:
    void ListOnce();

    const std::wstring folder_;  // with a trailing backslash
    const TargetEntries& lister_;
    bool listed_ = false;
    bool complete_ = false;
    std::unordered_map<std::wstring, TargetEntry> entries_;  // by folded name
};

// Same size, and last written within the times file systems keep (FAT and
// network targets keep them to 2 seconds).
bool IsUnchanged(const ListingEntry& source, const TargetFile& target);
// Last written later than the source, by more than those 2 seconds.
bool IsNewerInTarget(const ListingEntry& source, const TargetFile& target);
