#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Where a folder really is, whatever spelling leads to it: the tree copy
// compares the target with the source so that it never copies the output of
// earlier runs into itself.
struct FolderLocation {
    DWORD volumeSerial = 0;
    std::wstring belowRoot;  // "\Data\Backup" with links, short names and ".." resolved; "\" for the root
};

// Opens the folder and asks the system for its final path; where the system
// cannot tell it (before Windows Vista), the full long form of the name.
// Empty when the folder cannot be opened.
std::optional<FolderLocation> LocateFolder(const std::wstring& folder);

// The two ways LocateFolder finds the path below the root. Empty when the
// way is not there or fails.
std::wstring FinalPathBelowRoot(HANDLE folder);  // GetFinalPathNameByHandleW, where the system has it
std::wstring LongNameBelowRoot(const std::wstring& folder);  // GetFullPathNameW and GetLongPathNameW

// The root of the volume that holds path, with a trailing backslash
// ("C:\", "\\?\C:\", "\\server\share\", a folder a volume is mounted on);
// none when the system cannot tell. The path need not exist.
std::optional<std::wstring> VolumeRootOf(const std::wstring& path);

// A path below a volume root one level deeper; empty (unknown) stays empty.
std::wstring ChildPath(const std::wstring& parent, const std::wstring& name);

// Paths the way the file system compares names: regardless of case.
bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b);
