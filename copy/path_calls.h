#pragma once
// The file-system calls by path that the tree copy makes besides the copies:
// folders made, attributes asked and set.
#include <windows.h>

#include <string>

// A 32-bit program on 64-bit Windows sees SysWOW64 where it names
// C:\Windows\System32. Every call here that names a path turns that off
// for its own length, and only then, so that a path means what it means to
// every other program while the thread's other code (the window's, which
// may load DLLs) sees the system as it is.

// A file's attributes (INVALID_FILE_ATTRIBUTES when it cannot be asked), and
// setting them, by path.
DWORD PathAttributes(const std::wstring& path);
void SetPathAttributes(const std::wstring& path, DWORD attributes);

// Creates the folder and every missing parent; folders that exist are fine.
// True when the folder itself was made now, so it is empty. Otherwise
// *error, where given, says why not: ERROR_ALREADY_EXISTS when something of
// its name was there (a folder, or a file), else the system's error for
// making it. Copies into a folder that could not be made fail on their own.
bool CreateFolderChain(const std::wstring& folder, DWORD* error = nullptr);
