#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "snaptools/shadow_service.h"

using ShadowServiceFactory = std::function<ShadowServicePtr()>;
using ReportLine = std::function<void(std::string_view line)>;

// Exit codes of the snapshot tool.
enum ToolExit { kToolSuccess = 0, kToolFailure = 1, kToolUsage = 2 };

// Runs the snapshot tool with its arguments (without the program name):
//   -p X:         create a persistent shadow copy of volume X: and report it
//   -ds={GUID}    delete that shadow copy
// Every line of output goes to printLine; the result is the exit code.
int RunSnapshotTool(const std::vector<std::wstring>& arguments, const ShadowServiceFactory& services,
                    const ReportLine& printLine);

// The refusal a 32-bit build prints under WOW64 (empty when it may run).
std::string BitnessRefusal(bool built64Bit, bool runningUnderWow64);

// The tool's usage text, one entry a line.
std::vector<std::string> ToolUsage();
