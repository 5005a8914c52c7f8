#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "win32/file_tree.h"  // RemoveFolderContent

// Runs a program with a command line, waits for it and collects its output.
struct ChildResult {
    bool started = false;
    DWORD exitCode = 0;
    std::string output;
};
ChildResult RunChild(const std::wstring& program, const std::wstring& arguments);

// The folder of this test program, with a trailing backslash.
std::wstring TestProgramFolder();
// A Unix path made usable by Win32 calls under Wine (through drive Z:).
std::wstring FromUnixPath(const std::string& path);

bool ReadWholeFile(const std::wstring& path, std::string* content);
bool WriteWholeFile(const std::wstring& path, const std::string& content);
std::vector<std::string> SplitLines(const std::string& text);

// The names exported by a PE file, read from its bytes.
struct PeExports {
    WORD machine = 0;
    std::vector<std::string> names;
};
bool ReadPeExports(const std::wstring& path, PeExports* exports, std::string* error);

// A fresh, empty folder in the temp folder, with a trailing backslash.
std::wstring FreshTempFolder(const std::wstring& name);

// For tests against the stand-ins on the test drive T: (ctest fixture
// "vantorel_snapshot_links"): empties T:\ and the stand-ins' shadow folder,
// then makes T:\data\a.txt ("alpha") and T:\data\sub\b.txt (subContent).
// Returns false when the drive is not there.
bool ResetStandinDrive(const std::string& subContent);

// The stand-ins' log as lines; `log` is the file VANTOREL_STANDIN_LOG names.
std::vector<std::string> StandinLogLines(const std::wstring& log);
