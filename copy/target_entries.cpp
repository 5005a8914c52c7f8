#include "copy/target_entries.h"

#include "copy/file_identity.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

std::optional<FileIdentity> IdentityOfPath(const std::wstring& path, DWORD flags) {
    UniqueFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    return file ? IdentityOf(file.Get()) : std::nullopt;
}

// Whether the entry is a link that the system, asked for the link itself,
// opens as what it leads to: a rename would then move that instead. Windows
// opens the link (it has an identity of its own); Wine, for a link of the
// file system below it, does not.
bool LinkSeenOnlyAsWhereItLeads(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const std::optional<FileIdentity> link = IdentityOfPath(path, FILE_FLAG_OPEN_REPARSE_POINT);
    const std::optional<FileIdentity> leadsTo = IdentityOfPath(path, 0);
    return link && leadsTo && *link == *leadsTo;
}

}  // namespace

std::unique_ptr<FolderListing> TargetEntries::List(const std::wstring& pattern) const { return ListFolder(pattern); }

DWORD TargetEntries::Move(const std::wstring& from, const std::wstring& to) const {
    Wow64RedirectionOff realSystemFolder;
    if (LinkSeenOnlyAsWhereItLeads(from)) return ERROR_NOT_SUPPORTED;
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
