#include "copy/folder_look.h"

#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {
constexpr DWORD kLookAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
}  // namespace

FolderLook LookOf(const ListingEntry& entry) {
    return {true, entry.attributes, entry.creationTime, entry.lastWriteTime};
}

FolderLook LookOfFolder(const std::wstring& folder) {
    Wow64RedirectionOff realSystemFolder;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data) ||
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return {true, data.dwFileAttributes, FileTimeTicks(data.ftCreationTime), FileTimeTicks(data.ftLastWriteTime)};
}

namespace {
bool TimesDiffer(const FolderLook& now, const FolderLook& look) {
    return now.creationTime != look.creationTime || now.lastWriteTime != look.lastWriteTime;
}
DWORD WantedAttributes(const FolderLook& now, const FolderLook& look) {
    return (now.attributes & ~kLookAttributes) | (look.attributes & kLookAttributes);
}
}  // namespace

bool LookDiffers(const std::wstring& folder, const FolderLook& look) {
    if (!look.known) return false;
    const FolderLook now = LookOfFolder(folder);
    return now.known && (TimesDiffer(now, look) || WantedAttributes(now, look) != now.attributes);
}

void ApplyFolderLook(const std::wstring& folder, const FolderLook& look) {
    if (!look.known) return;
    Wow64RedirectionOff realSystemFolder;
    const FolderLook now = LookOfFolder(folder);
    if (!now.known) return;
    if (TimesDiffer(now, look)) {
        UniqueFileHandle handle(CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
        if (handle) {
            const FILETIME creation = TicksFileTime(look.creationTime), lastWrite = TicksFileTime(look.lastWriteTime);
            SetFileTime(handle.Get(), &creation, nullptr, &lastWrite);
        }
    }
    const DWORD wanted = WantedAttributes(now, look);
    if (wanted == now.attributes) return;
    const DWORD plain = wanted & ~FILE_ATTRIBUTE_DIRECTORY;
    SetFileAttributesW(folder.c_str(), plain ? plain : FILE_ATTRIBUTE_NORMAL);
}
