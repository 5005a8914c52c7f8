#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "copy/source_folders.h"

// What a copied folder takes over from its source folder once its content
// is written (writing into a folder changes its times): the attributes
// read-only, hidden, system, archive and not content indexed, and the
// creation and last-write times.
struct FolderLook {
    bool known = false;
    DWORD attributes = 0;
    uint64_t creationTime = 0;
    uint64_t lastWriteTime = 0;
};

// The look of a folder as its listing entry shows it.
FolderLook LookOf(const ListingEntry& entry);

// The look of a folder read by its path; unknown when it cannot be read.
FolderLook LookOfFolder(const std::wstring& folder);

// Gives the folder that look, where it differs. The folder itself is
// opened, never what a link there leads to.
void ApplyFolderLook(const std::wstring& folder, const FolderLook& look);
// Whether ApplyFolderLook would change the folder.
bool LookDiffers(const std::wstring& folder, const FolderLook& look);
