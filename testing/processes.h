#pragma once
// Programs run to their end with their output captured, and the environment
// of this process. RunningProgram (testing/program_driver.h) drives a program
// with windows while it runs.
#include <windows.h>

#include <string>

// Runs a program with a command line, waits for it and collects its output.
struct ChildResult {
    bool started = false;
    DWORD exitCode = 0;
    std::string output;
};
ChildResult RunChild(const std::wstring& program, const std::wstring& arguments);

// The value of an environment variable of this process; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);
