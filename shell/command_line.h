#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into parameters: blanks and control characters
// separate, double quotes group and are removed, a backslash escapes nothing,
// and an empty parameter ("") keeps its place. Parameter 0 is the program.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// The process's own parameters, split as above.
std::vector<std::wstring> ProgramParameters();

// What batch mode writes into the window from parameters 1 and 2. A
// parameter that is empty or starts with "/" (a misplaced switch) is never
// a path: it leaves its fields empty and counts as missing.
struct BatchFields {
    std::wstring fromDir;   // parameter 1 up to and including its last "\" or ":"
    std::wstring fromMask;  // the rest of parameter 1
    std::wstring toDir;     // parameter 2, unchanged
    bool sourceMissing = true;
    bool targetMissing = true;
};
BatchFields BatchFieldsFromParameters(const std::vector<std::wstring>& parameters);

// Whether a parameter holds switches (one or several): it starts with "/".
bool IsSwitchParameter(const std::wstring& parameter);
