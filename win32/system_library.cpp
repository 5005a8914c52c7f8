#include "win32/system_library.h"

std::wstring SystemFolderPath() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring folder(buffer, length);
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
}

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    const std::wstring folder = SystemFolderPath();
    if (folder.empty()) return nullptr;
    const std::wstring path = folder + fileName;
    // What the library imports is searched for in the system folder only;
    // systems without that flag refuse it, and there the search for those
    // imports starts in the library's own folder instead of the program's.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

void LoadDrawingLibraries() {
    // Where the system cannot be told to search only its own folder (XP,
    // Server 2003, Vista and 7 without KB2533623), and under Wine, which
    // takes a native DLL of these names from the program's folder, a load by
    // name would look beside the program first.
    for (const wchar_t* name : {L"uxtheme.dll", L"dwmapi.dll", L"msimg32.dll"}) LoadSystemLibrary(name);
}
