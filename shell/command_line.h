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

// Whether a parameter is a switch (or several): it starts with "/".
bool IsSwitchParameter(const std::wstring& parameter);
// Whether a parameter is the switch /l or /x, whose value is taken whole:
// the rest of the parameter and the parameters after it up to the next
// switch. A "/" inside it starts no switch.
bool TakesWholeValue(const std::wstring& parameter);

// The parameters that hold switches: those after the source and the target
// (parameters 3 on), less the log's path and the names to leave out (/l and
// /x with the parameters that hold their values), which are taken whole. A
// "/" inside a path or inside those values never starts a switch.
std::vector<std::wstring> BatchSwitchParameters(const std::vector<std::wstring>& parameters);

// The first parameter after the source and the target that is neither a
// switch nor a switch's value (the words of /l and /x, the number after a
// bare /t or /w): the second half of a path with blanks that was not quoted, most
// likely. None when every parameter there has its place.
std::optional<std::wstring> StrayWord(const std::vector<std::wstring>& parameters);

// The log switch's path, taken whole as given: the rest of the first
// parameter that is the switch l ("/l:C:\x.log", "/lC:\x.log", or "/l C:\x.log"
// quoted as one: blanks in front of the path are dropped), or else the
// parameters after it up to the next switch, joined with blanks (a path with
// blanks that was not quoted). Nothing is cut, a "/" inside is kept. None
// without the switch; empty when it names no path.
std::optional<std::wstring> LogSwitchPath(const std::vector<std::wstring>& parameters);

// The exclusion switch's text, taken in the same ways as the log's path:
// "/x:*.tmp;~$*", "/x *.tmp", "/x:My Folder" quoted or not. None without
// the switch; empty when it names nothing.
std::optional<std::wstring> ExcludeSwitchText(const std::vector<std::wstring>& parameters);
