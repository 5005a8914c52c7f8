#include "testing/paths.h"

#include <windows.h>

#include <algorithm>

#include "common/text.h"
#include "testing/file_tree.h"

std::wstring WindowsPathOf(const std::wstring& unixPath) {
    std::wstring path = !unixPath.empty() && unixPath[0] == L'/' ? L"Z:" + unixPath : unixPath;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring WindowsPathOf(const std::string& unixPath) { return WindowsPathOf(Utf8ToWide(unixPath)); }

std::wstring TestProgramFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring FreshTempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"vantorel-" + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    RemoveFolderContent(folder);
    return folder;
}
