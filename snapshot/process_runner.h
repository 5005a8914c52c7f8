#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// Room for this much of a child's output; the capture buffer holds one more
// byte for the terminating zero.
constexpr size_t kCaptureLimit = 1048576;

// Runs commandLine as a hidden child with its standard output and standard
// error captured through one pipe, waiting at most timeLimitMs (in cycles of
// up to 100 ms) while the window's pending messages are processed once per
// cycle. True: the child was started and *output holds what it wrote, all of
// it or what came before the limit ran out (a child still running then is
// left running). False: *why says why, and *output is left as it was.
// Output is ANSI text, converted from the OEM code page the console uses.
bool RunCaptured(const std::wstring& commandLine, int32_t timeLimitMs, std::string* output, std::string* why);

// RunCaptured with the once-per-cycle message processing replaced; what that
// throws ends the run as a failure with its message.
bool RunCapturedWith(const std::wstring& commandLine, int32_t timeLimitMs, std::string* output, std::string* why,
                     const std::function<void()>& processPendingMessages);

// "message: <the system's description of code> (code)", in the ANSI code page.
std::string ErrorText(const std::string& message, DWORD code);
