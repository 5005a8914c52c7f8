#include "copy/target_folders.h"

#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

using FileInformationExFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// The attributes of an open file or folder. GetFileInformationByHandle also
// asks the volume for its serial number, which under Wine is a round trip
// to the mount manager and made an update run over an unchanged tree nearly
// twice as slow; Vista and later answer with the attributes alone. Looked
// up, not imported: Windows XP lacks the function.
bool AttributesOf(HANDLE handle, DWORD* attributes) {
    static const auto attributesOnly = reinterpret_cast<FileInformationExFunction>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx"));
    if (attributesOnly) {
        FILE_ATTRIBUTE_TAG_INFO info;
        if (!attributesOnly(handle, FileAttributeTagInfo, &info, sizeof info)) return false;
        *attributes = info.FileAttributes;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    *attributes = info.dwFileAttributes;
    return true;
}

}  // namespace

TargetFolderState TargetFolders::Inspect(const std::wstring& folder) const {
    Wow64RedirectionOff realSystemFolder;
    TargetFolderState state;
    // Opened without following it: a link is seen as the link.
    UniqueFileHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    DWORD attributes = 0;
    if (!handle || !AttributesOf(handle.Get(), &attributes)) {
        state.error = GetLastError();
        return state;
    }
    state.opened = true;
    state.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    state.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return state;
}

const TargetFolders& FileSystemTargetFolders() {
    static const TargetFolders folders;
    return folders;
}
