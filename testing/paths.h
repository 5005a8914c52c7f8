#pragma once
// Paths the tests need: Unix paths seen from Wine, this program's folder and
// fresh temporary folders.
#include <string>

// A Unix path (as CMake or the environment gives it) made usable by Win32
// calls under Wine: an absolute path gets drive Z:, where Wine shows the Unix
// root, and every slash becomes a backslash. The narrow form reads UTF-8, as
// Wine reads Unix names.
std::wstring WindowsPathOf(const std::wstring& unixPath);
std::wstring WindowsPathOf(const std::string& unixPath);

// The folder of this test program, with a trailing backslash.
std::wstring TestProgramFolder();

// A fresh, empty folder "vantorel-<name>" in the temp folder, with a trailing backslash.
std::wstring FreshTempFolder(const std::wstring& name);
