#pragma once
// Where the process takes its libraries from. The program runs elevated from
// wherever it was unpacked (often a Downloads folder), and the system looks
// in the program's own folder first for a library that is not one of its
// known DLLs: a file planted there would run with the program's rights.
#include <windows.h>

#include <string>

// The system folder ("C:\Windows\system32\"; a 32-bit program on 64-bit
// Windows gets the 32-bit one behind it), with a trailing backslash; empty
// when the system does not tell it.
std::wstring SystemFolderPath();

// Loads a library of the system by its full path in the system folder, never
// from the program's folder, the current folder or the PATH; the libraries
// it needs in turn come from the system folder as well. Null on failure,
// with the error in GetLastError.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// Loads, by full path from the system folder, the libraries that drawing and
// the visual styles load by name once a window paints (uxtheme, dwmapi,
// msimg32), and keeps them: a later load by name finds the module loaded
// and searches no folder. Before the first window, in programs with
// windows. A library the system lacks (dwmapi before Vista) is skipped.
void LoadDrawingLibraries();
