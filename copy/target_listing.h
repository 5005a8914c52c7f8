#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "copy/source_folders.h"

// A file found in a target folder that was there before the job.
struct TargetFile {
    DWORD attributes = 0;
    int64_t size = 0;
    uint64_t lastWriteTime = 0;
};

// The files of a target folder, for update mode: the folder is listed once,
// at the first question, and not asked about file by file.
class TargetListing {
public:
    explicit TargetListing(std::wstring folder) : folder_(std::move(folder)) {}

    // The file of that folded name (common/text.h); null when there is none.
    const TargetFile* Find(const std::wstring& foldedName);

private:
    const std::wstring folder_;  // with a trailing backslash
    bool listed_ = false;
    std::unordered_map<std::wstring, TargetFile> files_;  // by folded name
};

// Same size, and last written within the times file systems keep (FAT and
// network targets keep them to 2 seconds).
bool IsUnchanged(const ListingEntry& source, const TargetFile& target);
