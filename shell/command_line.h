#pragma once
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into parameters: blanks and control characters
// separate, double quotes group and are removed, a backslash escapes nothing,
// and an empty parameter does not count. Parameter 0 is the program.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// The process's own parameters, split as above.
std::vector<std::wstring> ProgramParameters();

// What batch mode writes into the window from parameters 1 and 2.
struct BatchFields {
    std::wstring fromDir;   // parameter 1 up to and including its last "\" or ":"
    std::wstring fromMask;  // the rest of parameter 1
    std::wstring toDir;     // parameter 2, unchanged
};
BatchFields BatchFieldsFromParameters(const std::vector<std::wstring>& parameters);
