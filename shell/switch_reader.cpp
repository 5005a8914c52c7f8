#include "shell/switch_reader.h"

#include "shell/command_line.h"
#include "shell/switch_table.h"

namespace {

std::wstring TrimLeadingBlanks(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

// The value of /l or /x: the rest of its parameter and the words after it up
// to the next switch (*index moves to the last of them).
std::wstring WholeValue(const std::vector<std::wstring>& parameters, size_t* index, const std::wstring& rest) {
    // "/l C:\x.log" may come quoted as one parameter: blanks in front are no part of the value.
    std::wstring value = TrimLeadingBlanks(rest);
    if (!value.empty() && (value[0] == L':' || value[0] == L'=')) value = TrimLeadingBlanks(value.substr(1));
    while (*index + 1 < parameters.size() && !IsSwitchParameter(parameters[*index + 1]))
        value += (value.empty() ? L"" : L" ") + parameters[++*index];
    return value;
}

// Nothing, or a ":" or "=" with nothing after it ("/t: 4" means "/t:4").
bool HoldsNoValue(const std::wstring& value) {
    const std::wstring rest = TrimLeadingBlanks(value);
    return rest.empty() || ((rest[0] == L':' || rest[0] == L'=') && TrimLeadingBlanks(rest.substr(1)).empty());
}

}  // namespace

std::wstring TrimBlanks(const std::wstring& text) {
    const size_t last = text.find_last_not_of(L' ');
    return last == std::wstring::npos ? std::wstring() : TrimLeadingBlanks(text.substr(0, last + 1));
}

SwitchReading ReadSwitches(const std::vector<std::wstring>& parameters, size_t first) {
    SwitchReading reading;
    for (size_t i = first; i < parameters.size(); ++i) {
        const std::wstring& parameter = parameters[i];
        if (!IsSwitchParameter(parameter)) {
            if (!reading.stray) reading.stray = parameter;
            continue;
        }
        for (size_t at = 1; at < parameter.size();) {
            const size_t next = parameter.find(L'/', at);
            if (next == at) {  // "//": an empty piece
                ++at;
                continue;
            }
            GivenSwitch given;
            given.letter = parameter[at];
            const SwitchRow* row = FindSwitch(given.letter);
            if (row && TakesWholeValue(*row)) {
                given.value = WholeValue(parameters, &i, parameter.substr(at + 1));
                reading.switches.push_back(std::move(given));
                break;
            }
            const size_t end = next == std::wstring::npos ? parameter.size() : next;
            given.value = parameter.substr(at + 1, end - at - 1);
            if (row && TakesNextWord(*row) && end == parameter.size() && HoldsNoValue(given.value) &&
                i + 1 < parameters.size() && !IsSwitchParameter(parameters[i + 1])) {
                given.value = parameters[++i];
                given.valueIsNextWord = true;
            }
            reading.switches.push_back(std::move(given));
            at = end + 1;
        }
    }
    return reading;
}
