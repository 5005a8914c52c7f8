#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "copy/folder_look.h"

// What a mirror run's walk found in the target that the source no longer
// has, kept until the walk has ended whole (copy/mirror_removal.h).
struct RemovalCandidate {
    std::wstring relative;  // below the target's top folder: "sub\old.txt"
    bool folder = false;
    bool link = false;      // a junction or symbolic link: moved as itself, never entered
};

struct RemovalCandidates {
    std::wstring top;  // the target's top folder, with a trailing backslash
    std::vector<RemovalCandidate> entries;
    // The target folders that would lose entries, with the look they took
    // from their source folders, to take again once entries have gone.
    std::vector<std::pair<std::wstring, FolderLook>> folders;
    // When the run began (local time): its folder in the removal folder is
    // named for it. That folder once made (with a trailing backslash), or
    // why it could not be.
    SYSTEMTIME began{};
    std::wstring runFolder;
    DWORD runFolderError = 0;
};
