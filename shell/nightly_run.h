#pragma once
#include <optional>
#include <string>
#include <vector>

// What a scheduled run copies and how: the window's job, and the options a
// run nobody watches needs.
struct NightlyRun {
    std::wstring sourceFolder;  // as the window's field holds it
    std::wstring mask;          // empty: the whole folder
    std::wstring targetFolder;
    bool subfolders = true;
    bool parseJunctions = false;
    bool ignoreErrors = false;
    bool overwrite = false;
    bool overwriteReadOnly = false;
    bool update = false;
    bool mirror = true;  // implies update
    int mirrorKeepDays = 30;
    bool verify = true;
    bool permissions = false;
    std::wstring logPath;  // empty: no log
};

// The parameters of the run's command line, the program left out; always
// quiet, since nobody is there to answer a box.
std::vector<std::wstring> NightlyParameters(const NightlyRun& run);

// A parameter as the program's own command line reader reads it back:
// quoted when it is empty or holds a blank. A backslash escapes nothing.
std::wstring QuotedParameter(const std::wstring& parameter);

// The program and the parameters as one command line.
std::wstring CommandLineText(const std::wstring& program, const std::vector<std::wstring>& parameters);
// The parameters alone, as a task's arguments.
std::wstring ArgumentsText(const std::vector<std::wstring>& parameters);

// What stands in the way of the run, as the copy would refuse it or a run
// nobody watches could not use it: a source that is no folder on a drive,
// a target that is no full path or is a file, a command line the program
// would refuse. Nothing when it can run.
std::optional<std::wstring> NightlyRunProblem(const NightlyRun& run);
