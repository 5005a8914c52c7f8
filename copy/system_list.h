#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "copy/exclusions.h"

// The system's list of what backup programs leave out: the values of this
// key under HKEY_LOCAL_MACHINE. HKLM\SYSTEM is shared between the registry's
// 32-bit and 64-bit views, so the 32-bit program reads it as it is.
inline constexpr wchar_t kFilesNotToBackupKey[] = L"SYSTEM\\CurrentControlSet\\Control\\BackupRestore\\FilesNotToBackup";

struct SystemListValue {
    std::wstring name;
    std::vector<std::wstring> entries;  // each string of a REG_MULTI_SZ; the one of a REG_SZ or REG_EXPAND_SZ
};

// A value of the key whose type holds no text, and so no paths.
struct OtherListValue {
    std::wstring name;
    DWORD type = REG_NONE;
};

// The values of the key that hold text, into *values; the others into
// *others where given. 0, or why the key could not be read
// (ERROR_FILE_NOT_FOUND: there is none; another error may come after some
// values).
DWORD ReadFilesNotToBackup(std::vector<SystemListValue>* values, std::vector<OtherListValue>* others = nullptr);

// Adds the system's list for a source on `drive` (L'C'), with the program's
// environment variables (a scheduled task's %TEMP% is that of its account).
// `log` hears how many rules apply, each entry that names no usable place,
// each value that holds no paths, and a key that could not be read: then
// nothing is left out by it.
void AddFilesNotToBackup(Exclusions& exclusions, wchar_t drive, const std::function<void(const std::wstring&)>& log);
