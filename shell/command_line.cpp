#include "shell/command_line.h"

#include <windows.h>

#include "common/text.h"
#include "shell/parser_text.h"

namespace {
bool IsSeparator(wchar_t c) { return c <= L' '; }  // blanks and control characters
}  // namespace

bool IsSwitchParameter(const std::wstring& parameter) { return !parameter.empty() && parameter[0] == L'/'; }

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
        // "" is an empty parameter that keeps its place: an empty source
        // must not move the target into the source's place.
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

std::vector<std::wstring> ProgramParameters() { return SplitCommandLine(GetCommandLineW()); }

namespace {
bool IsPath(const std::vector<std::wstring>& parameters, size_t index) {
    return index < parameters.size() && !parameters[index].empty() && !IsSwitchParameter(parameters[index]);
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
}  // namespace

bool TakesWholeValue(const std::wstring& parameter) { return IsSwitch(parameter, L'l') || IsSwitch(parameter, L'x'); }

std::vector<std::wstring> BatchSwitchParameters(const std::vector<std::wstring>& parameters) {
    std::vector<std::wstring> switches;
    for (size_t i = 3; i < parameters.size(); ++i) {
        if (!TakesWholeValue(parameters[i])) {
            switches.push_back(parameters[i]);
            continue;
        }
        while (i + 1 < parameters.size() && !IsSwitchParameter(parameters[i + 1])) ++i;  // its value
    }
    return switches;
}

namespace {
// "/t", "/m" and "/w" with nothing after them take the next parameter as their number ("/t 4", "/m 7").
bool TakesNumberNext(const std::wstring& parameter) {
    const size_t n = parameter.size();
    if (n < 2 || parameter[n - 2] != L'/') return false;
    const wchar_t letter = AsciiUpper(parameter[n - 1]);
    return letter == L'T' || letter == L'M' || letter == L'W';
}
}  // namespace

std::optional<std::wstring> StrayWord(const std::vector<std::wstring>& parameters) {
    for (size_t i = 3; i < parameters.size(); ++i) {
        const std::wstring& parameter = parameters[i];
        if (!IsSwitchParameter(parameter)) return parameter;
        if (TakesWholeValue(parameter)) {
            while (i + 1 < parameters.size() && !IsSwitchParameter(parameters[i + 1])) ++i;
        } else if (TakesNumberNext(parameter) && i + 1 < parameters.size() && !IsSwitchParameter(parameters[i + 1])) {
            ++i;
        }
    }
    return std::nullopt;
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
        for (size_t next = i + 1; next < parameters.size() && !IsSwitchParameter(parameters[next]); ++next)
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
