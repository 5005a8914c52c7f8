#pragma once
#include <windows.h>

#include <string>

// What the tree copy asks of a target folder that was there before it came
// to write into it. The program runs as administrator and may write into
// folders that other users can write to: a junction or symbolic link that
// someone put there would lead the writes elsewhere (into the system
// folder, say). Tests replace it to show links, which not every file system
// here can make.

// The folder itself, never what it may lead to.
struct TargetFolderState {
    bool opened = false;        // false: `error` tells why
    bool reparsePoint = false;  // a junction, symbolic link or other mount point
    DWORD error = 0;
    bool folder = true;         // false: a file has the folder's name
};

class TargetFolders {
public:
    virtual ~TargetFolders() = default;
    virtual TargetFolderState Inspect(const std::wstring& folder) const;
};

// The real file system.
const TargetFolders& FileSystemTargetFolders();
