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
