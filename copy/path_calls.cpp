#include "copy/path_calls.h"

#include "common/path.h"
#include "win32/fs_redirection.h"

namespace {

// The folder above path, or empty at a root ("\\?\C:", "C:").
std::wstring ParentFolder(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos || slash < 3) return {};
    std::wstring parent = path.substr(0, slash);
    if (parent + L'\\' == kLongPathPrefix) return {};
    return parent;
}

// 0 when the folder was made now, else why not.
DWORD CreateFolderChainOf(const std::wstring& folder, int depthLeft) {
    if (folder.empty() || depthLeft == 0) return ERROR_PATH_NOT_FOUND;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_PATH_NOT_FOUND) return error;
    const DWORD parentError = CreateFolderChainOf(ParentFolder(folder), depthLeft - 1);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
    // The parent's own failure says more than "path not found".
    return parentError != 0 && parentError != ERROR_ALREADY_EXISTS ? parentError : GetLastError();
}

}  // namespace

bool CreateFolderChain(const std::wstring& folder, DWORD* error) {
    Wow64RedirectionOff realSystemFolder;
    const std::wstring path = WithoutTrailingBackslash(folder);
    // A long path has at most some 16,000 levels; the limit only guards odd input.
    const DWORD failure = CreateFolderChainOf(path, 20000);
    if (error) *error = failure;
    return failure == 0;
}

DWORD PathAttributes(const std::wstring& path) {
    Wow64RedirectionOff realSystemFolder;
    return GetFileAttributesW(path.c_str());
}

void SetPathAttributes(const std::wstring& path, DWORD attributes) {
    Wow64RedirectionOff realSystemFolder;
    SetFileAttributesW(path.c_str(), attributes);
}
