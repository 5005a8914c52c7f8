#pragma once
#include <cstdint>
#include <string>

#include "copy/source_folders.h"

// How much a folder that the copy leaves out would have given: the files
// below it that match the mask, in that folder and every folder below it.
// Links below it are not entered; a folder that cannot be listed is counted
// as unread.
struct LeftOutCount {
    int64_t files = 0;
    int64_t unreadFolders = 0;
};

LeftOutCount CountFilesBelow(const SourceFolders& source, const std::wstring& folder, const std::wstring& mask);

// The log's line for a folder left out ("Excluded folder: C:\x\ with 3
// files"), with the folders in it that could not be read; without the rule.
std::wstring LeftOutFolderText(const std::wstring& folder, const LeftOutCount& count);
