#include "win32/special_folder.h"

#include <windows.h>
#include <shlobj.h>

std::wstring SpecialFolderPath(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return {};
    return buffer;
}
