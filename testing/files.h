#pragma once
// Whole files read and written in one call, text split into lines, and the
// export table of a PE file.
#include <windows.h>

#include <string>
#include <vector>

bool ReadWholeFile(const std::wstring& path, std::string* content);
bool WriteWholeFile(const std::wstring& path, const std::string& content);
std::vector<std::string> SplitLines(const std::string& text);
// The lines of a text file (a log); none when it cannot be read.
std::vector<std::string> ReadLines(const std::wstring& path);

// The names exported by a PE file, read from its bytes.
struct PeExports {
    WORD machine = 0;
    std::vector<std::string> names;
};
bool ReadPeExports(const std::wstring& path, PeExports* exports, std::string* error);
