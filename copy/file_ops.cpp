#include "copy/file_ops.h"

#include <atomic>

namespace {

constexpr wchar_t kLongPathPrefix[] = L"\\\\?\\";

// The folder above path, or empty at a root ("\\?\C:", "C:").
std::wstring ParentFolder(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos || slash < 3) return {};
    std::wstring parent = path.substr(0, slash);
    if (parent + L'\\' == kLongPathPrefix) return {};
    return parent;
}

bool CreateFolderChainOf(const std::wstring& folder, int depthLeft) {
    if (folder.empty() || depthLeft == 0) return false;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_PATH_NOT_FOUND) return false;
    CreateFolderChainOf(ParentFolder(folder), depthLeft - 1);
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

// Removes a file this program made, also when the copy marked it read-only.
void RemoveOwnFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

}  // namespace

bool CreateFolderChain(const std::wstring& folder) {
    std::wstring path = folder;
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    // A long path has at most some 16,000 levels; the limit only guards odd input.
    return CreateFolderChainOf(path, 20000);
}

DWORD CopyNewFile(const std::wstring& source, const std::wstring& target) {
    if (CopyFileW(source.c_str(), target.c_str(), FALSE)) return 0;
    return GetLastError();
}

DWORD ReplaceFileByCopy(const std::wstring& source, const std::wstring& target) {
    static std::atomic<unsigned> serial{GetTickCount()};
    const size_t slash = target.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);

    std::wstring temporary;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
        wchar_t name[32];
        swprintf(name, ARRAYSIZE(name), L"~vantorel%08X.tmp", serial++);
        temporary = folder + name;
        // Fail if it exists: a file of that name is not ours to overwrite.
        error = CopyFileW(source.c_str(), temporary.c_str(), TRUE) ? 0 : GetLastError();
    }
    if (error != 0) {
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) RemoveOwnFile(temporary);
        return error;
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
        RemoveOwnFile(temporary);
        return error;
    }
    return 0;
}
