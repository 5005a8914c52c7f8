#include "copy/target_entries.h"

#include "win32/fs_redirection.h"

std::unique_ptr<FolderListing> TargetEntries::List(const std::wstring& pattern) const { return ListFolder(pattern); }

DWORD TargetEntries::Move(const std::wstring& from, const std::wstring& to) const {
    Wow64RedirectionOff realSystemFolder;
    // A rename of the entry itself: a link stays a link and what it leads to stays where it is.
    return MoveFileExW(from.c_str(), to.c_str(), 0) ? 0 : GetLastError();
}

DWORD TargetEntries::Delete(const std::wstring& path, bool folder) const {
    Wow64RedirectionOff realSystemFolder;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // RemoveDirectory removes a folder link itself, whatever the folder it leads to holds.
    const BOOL done = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return done ? 0 : GetLastError();
}

const TargetEntries& FileSystemTargetEntries() {
    static const TargetEntries entries;
    return entries;
}
