#include "shell/command_line.h"

#include <windows.h>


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

