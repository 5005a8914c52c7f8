#include "shell/command_line.h"

#include <windows.h>

#include "common/text.h"
#include "shell/run_parameter.h"

namespace {
bool IsSeparator(wchar_t c) { return c <= L' '; }  // blanks and control characters
}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
    std::vector<std::wstring> parameters;
    size_t i = 0;
    const size_t n = commandLine.size();
    while (i < n) {
        while (i < n && IsSeparator(commandLine[i])) ++i;
        if (i >= n) break;
        std::wstring parameter;
        bool quoted = false;
        for (; i < n && (quoted || !IsSeparator(commandLine[i])); ++i) {
            if (commandLine[i] == L'"')
                quoted = !quoted;
            else
                parameter += commandLine[i];
        }
        // "" alone is an empty parameter, which does not count.
        if (!parameter.empty()) parameters.push_back(std::move(parameter));
    }
    return parameters;
}

std::vector<std::wstring> ProgramParameters() { return SplitCommandLine(GetCommandLineW()); }

namespace {
bool IsPath(const std::vector<std::wstring>& parameters, size_t index) {
    return index < parameters.size() && parameters[index][0] != L'/';
}
}  // namespace

BatchFields BatchFieldsFromParameters(const std::vector<std::wstring>& parameters) {
    BatchFields fields;
    if (IsPath(parameters, 1)) {
        const std::wstring& source = parameters[1];
        size_t cut = source.find_last_of(L"\\:");
        size_t folderLength = cut == std::wstring::npos ? 0 : cut + 1;
        fields.fromDir = source.substr(0, folderLength);
        fields.fromMask = source.substr(folderLength);
        fields.sourceMissing = false;
    }
    if (IsPath(parameters, 2)) {
        fields.toDir = parameters[2];
        fields.targetMissing = false;
    }
    return fields;
}

namespace {
bool IsSwitch(const std::wstring& parameter, wchar_t letter) {
    return parameter.size() >= 2 && parameter[0] == L'/' && AsciiUpper(parameter[1]) == AsciiUpper(letter);
}

// The log's path and the names to leave out are taken whole: a "/" inside
// them starts no switch.
bool TakesWholeValue(const std::wstring& parameter) { return IsSwitch(parameter, L'l') || IsSwitch(parameter, L'x'); }
}  // namespace

std::vector<std::wstring> BatchSwitchParameters(const std::vector<std::wstring>& parameters) {
    std::vector<std::wstring> switches;
    for (size_t i = 3; i < parameters.size(); ++i) {
        if (!TakesWholeValue(parameters[i])) {
            switches.push_back(parameters[i]);
            continue;
        }
        while (i + 1 < parameters.size() && parameters[i + 1][0] != L'/') ++i;  // its value
    }
    return switches;
}

bool QuietRequested(const std::vector<std::wstring>& parameters) {
    for (size_t i = 1; i < parameters.size(); ++i) {
        if (parameters[i][0] != L'/' || TakesWholeValue(parameters[i])) continue;
        if (TRunParameter({parameters[i]}, true, TRunParameter::kSlots).SwitchFlag(L'q', false)) return true;
    }
    return false;
}

namespace {
// The rest of the first parameter that is the switch, and the parameters
// after it up to the next switch, whole (see LogSwitchPath).
std::optional<std::wstring> WholeSwitchValue(const std::vector<std::wstring>& parameters, wchar_t letter) {
    for (size_t i = 1; i < parameters.size(); ++i) {
        if (!IsSwitch(parameters[i], letter)) continue;
        // "/l C:\x.log" may come quoted as one parameter: blanks in front are no part of the path.
        std::wstring path = TrimLeadingBlanks(parameters[i].substr(2));
        if (!path.empty() && (path[0] == L':' || path[0] == L'=')) path = TrimLeadingBlanks(path.substr(1));
        for (size_t next = i + 1; next < parameters.size() && parameters[next][0] != L'/'; ++next)
            path += (path.empty() ? L"" : L" ") + parameters[next];
        return path;
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::wstring> LogSwitchPath(const std::vector<std::wstring>& parameters) {
    return WholeSwitchValue(parameters, L'l');
}

std::optional<std::wstring> ExcludeSwitchText(const std::vector<std::wstring>& parameters) {
    return WholeSwitchValue(parameters, L'x');
}

int CopyThreadsSwitch(const TRunParameter& switches) {
    if (!switches.HasSwitch(L't')) return 0;
    std::wstring value = TrimLeadingBlanks(switches.SwitchValue(L't'));
    if (!value.empty() && (value[0] == L':' || value[0] == L'=')) value = TrimLeadingBlanks(value.substr(1));
    value = TrimTrailingBlanks(value);
    if (value.empty() || value.size() > 2 || value.find_first_not_of(L"0123456789") != std::wstring::npos) return 0;
    const int count = std::stoi(value);
    return count >= 1 && count <= 64 ? count : 0;
}
