#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into parameters: blanks and control characters
// separate, double quotes group and are removed, a backslash escapes nothing,
// and an empty parameter does not count. Parameter 0 is the program.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// The process's own parameters, split as above.
std::vector<std::wstring> ProgramParameters();

// What batch mode writes into the window from parameters 1 and 2. A
// parameter that starts with "/" is a misplaced switch, never a path: it
// leaves its fields empty and counts as missing.
struct BatchFields {
    std::wstring fromDir;   // parameter 1 up to and including its last "\" or ":"
    std::wstring fromMask;  // the rest of parameter 1
    std::wstring toDir;     // parameter 2, unchanged
    bool sourceMissing = true;
    bool targetMissing = true;
};
BatchFields BatchFieldsFromParameters(const std::vector<std::wstring>& parameters);

// The parameters that hold switches: those after the source and the target
// (parameters 3 on), less the log's path and the names to leave out (/l and
// /x with the parameters that hold their values), which are taken whole. A
// "/" inside a path or inside those values never starts a switch.
std::vector<std::wstring> BatchSwitchParameters(const std::vector<std::wstring>& parameters);

// Batch runs for scripts: /q wherever it stands, also in a path's place, so
// that no box waits even when the command line itself is unusable. Only
// parameters that start with "/" count, but for /l and /x, whose values are
// taken whole; the switch is read by the usual rules (/q- is off).
bool QuietRequested(const std::vector<std::wstring>& parameters);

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
class TRunParameter;

// The number of copies in flight that /t asks for ("/t:4", "/t4", "/t=1";
// 1: one at a time); 0 when the switch is absent or not a number from 1 to
// 64: the program then chooses.
int CopyThreadsSwitch(const TRunParameter& switches);
