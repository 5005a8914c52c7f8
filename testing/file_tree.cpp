/*
 * Deletes and copies folder trees by walking each level with FindFirstFileW and FindNextFileW and
 * recursing into real subfolders, and appends lines to a file. RemoveFolderContent and
 * RemoveFolderTree call each other: one empties a level and the other removes the emptied folder.
 * CopyFolderContent recurses on itself and hands each file to the caller's copier.
 */
#include "testing/file_tree.h"

#include <windows.h>

#include "win32/handles.h"

void RemoveFolderContent(const std::wstring& folder) {
    const std::wstring base = (!folder.empty() && folder.back() == L'\\') ? folder : folder + L'\\';
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((base + L"*").c_str(), &entry));
    if (!find) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + name;
        // Clears the read-only bit and other attributes first, since DeleteFileW and
        // RemoveDirectoryW refuse read-only entries.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW(path.c_str());
        else if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            RemoveDirectoryW(path.c_str());
        else
            RemoveFolderTree(path);
    } while (FindNextFileW(find.Get(), &entry));
}

void RemoveFolderTree(const std::wstring& folder) {
    RemoveFolderContent(folder);
    // Runs only after the content is gone, because RemoveDirectoryW removes only an empty folder.
    RemoveDirectoryW(folder.c_str());
}

void AppendLineToFile(const std::wstring& path, const std::string& line) {
    // Append-only access makes every write land at the end.
    UniqueFileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

HRESULT CopyFolderContent(const std::wstring& from, const std::wstring& to, const FileCopier& copyFile) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((from + L"*").c_str(), &entry));
    if (!find) {
        // A drive's root lists no "." and "..": an empty one has no entry at all.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? S_OK : HRESULT_FROM_WIN32(error);
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring source = from + name;
        const std::wstring target = to + name;
        HRESULT hr = S_OK;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            hr = copyFile(source, target, entry.dwFileAttributes);
        } else if (!CreateDirectoryW(target.c_str(), nullptr)) {
            hr = HRESULT_FROM_WIN32(GetLastError());
        } else if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // The recursive call passes both paths with a trailing backslash, the form this
            // function expects.
            hr = CopyFolderContent(source + L"\\", target + L"\\", copyFile);
        }
        // Returns at the first failing entry; entries already copied stay in place.
        if (FAILED(hr)) return hr;
    } while (FindNextFileW(find.Get(), &entry));
    return S_OK;
}
