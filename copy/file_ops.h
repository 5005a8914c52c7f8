#pragma once
#include <windows.h>

#include <string>

// Creates the folder and every missing parent; folders that exist are fine.
// True when the folder itself was made now, so it is empty. A folder that
// could not be made is not reported: copies into it fail on their own.
bool CreateFolderChain(const std::wstring& folder);

// Copies source over the existing file target without ever leaving target
// damaged: the copy is written beside it under a temporary name and takes
// target's place only once complete. On failure target is untouched, the
// partial copy is gone, and the result is the system error code of the step
// that failed.
DWORD ReplaceFileByCopy(const std::wstring& source, const std::wstring& target);

// CopyFileW onto a target that does not exist; the system error code, or 0.
DWORD CopyNewFile(const std::wstring& source, const std::wstring& target);
