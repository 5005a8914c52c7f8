#include "shell/batch_request.h"

#include <utility>

#include "copy/exclusions.h"
#include "shell/command_line.h"
#include "shell/parser_text.h"
#include "shell/run_parameter.h"

namespace {
// A switch's value as the user wrote it, less a ":" or "=" and blanks around.
std::wstring SwitchValueText(const TRunParameter& switches, wchar_t letter) {
    std::wstring value = TrimLeadingBlanks(switches.SwitchValue(letter));
    if (!value.empty() && (value[0] == L':' || value[0] == L'=')) value = TrimLeadingBlanks(value.substr(1));
    return TrimTrailingBlanks(value);
}

// A switch's number: digits only, no more of them than `highest` has, from
// `lowest` to `highest`; none otherwise.
std::optional<int> NumberFrom(const std::wstring& value, int lowest, int highest) {
    if (value.empty() || value.size() > std::to_wstring(highest).size() ||
        value.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    const int number = std::stoi(value);
    if (number < lowest || number > highest) return std::nullopt;
    return number;
}

// Names to leave out that cannot be used would copy what the user meant to
// leave out. None when /x is absent or usable (its names in *names).
std::optional<std::wstring> LeaveOutNamesRefusal(const std::vector<std::wstring>& parameters,
                                                 std::vector<std::wstring>* names) {
    const std::optional<std::wstring> excludeText = ExcludeSwitchText(parameters);
    if (!excludeText) return std::nullopt;
    std::wstring why;
    if (!ParseNamePatterns(*excludeText, names, &why))
        return L"Cannot use /x \"" + *excludeText + L"\": " + why +
               L"\rGive file or folder names with wildcards, separated by \";\": /x:*.tmp;~$*;node_modules";
    return std::nullopt;
}

std::optional<std::wstring> PathsRefusal(const std::vector<std::wstring>& parameters, const BatchFields& fields) {
    if (fields.sourceMissing || fields.targetMissing)
        return std::wstring(L"The command line names no ") +
               (fields.sourceMissing ? L"source folder." : L"target folder.") +
               L"\rUsage: vantorel <source folder\\mask> <target folder> [switches]";
    // A path with blanks that was not quoted would copy into its first word.
    if (const std::optional<std::wstring> stray = StrayWord(parameters))
        return L"Cannot use \"" + *stray + L"\": it is neither a switch nor a switch's value." +
               L"\rPut quotes around a path with blanks: vantorel \"c:\\my files\\*.*\" \"d:\\back up\" /s";
    return std::nullopt;
}
}  // namespace

BatchRequest ReadBatchRequest(const std::vector<std::wstring>& parameters, const TRunParameter& switches) {
    BatchRequest request;
    const BatchFields fields = BatchFieldsFromParameters(parameters);
    request.sourceFolder = fields.fromDir;
    // A source that ends in "\" or ":" is its whole folder.
    request.mask = fields.fromMask.empty() ? std::wstring(L"*.*") : fields.fromMask;
    request.targetFolder = fields.toDir;
    request.subfolders = switches.SwitchFlag(L's', false);
    request.parseJunctions = switches.SwitchFlag(L'j', false);
    request.ignoreErrors = switches.SwitchFlag(L'i', false);
    request.overwrite = switches.SwitchFlag(L'y', false);
    request.overwriteReadOnly = switches.SwitchFlag(L'r', false);
    request.update = switches.SwitchFlag(L'u', false);
    request.verify = switches.SwitchFlag(L'v', false);
    request.permissions = switches.SwitchFlag(L'p', false);
    request.leaveOutSystemList = switches.SwitchFlag(L'b', false);
    const std::optional<int> copyThreads = CopyThreadsSwitch(switches);
    request.copyThreads = copyThreads.value_or(0);
    const std::optional<int> mirrorKeepDays = MirrorKeepDaysSwitch(switches);
    request.mirror = switches.HasSwitch(L'm') && MirrorText(switches) != L"-";
    if (request.mirror) {
        request.update = true;
        request.mirrorKeepDays = mirrorKeepDays.value_or(0);
    }
    request.mirrorConfirmed = switches.SwitchFlag(L'f', false);
    const std::optional<int> retries = RetriesSwitch(switches);
    request.retries = retries.value_or(kDefaultRetries);
    request.logPath = LogSwitchPath(parameters);
    request.quiet = switches.SwitchFlag(L'q', false) || QuietRequested(parameters);

    request.refusal = LeaveOutNamesRefusal(parameters, &request.leaveOutNames);
    if (!request.refusal) request.refusal = PathsRefusal(parameters, fields);
    if (!request.refusal && !copyThreads)
        request.refusal = L"Cannot use /t \"" + CopyThreadsText(switches) + L"\": it is not a number from 1 to 64." +
                          L"\rGive the number of files copied at a time: /t:4 (/t:1 copies one file at a time)";
    if (!request.refusal && !mirrorKeepDays)
        request.refusal = L"Cannot use /m \"" + MirrorText(switches) + L"\": it is not a number of days from 0 to " +
                          std::to_wstring(kMostKeepDays) + L"." + L"\rGive the days removed files are kept: /m:" +
                          std::to_wstring(kDefaultKeepDays) + L" (/m:0 deletes them at once)";
    if (!request.refusal && !retries)
        request.refusal = L"Cannot use /w \"" + RetriesText(switches) + L"\": it is not a number from 0 to " +
                          std::to_wstring(kMostRetries) + L"." +
                          L"\rGive how often a file that fails for a moment is tried again: /w:3 (/w:0 never)";
    return request;
}

bool QuietRequested(const std::vector<std::wstring>& parameters) {
    for (size_t i = 1; i < parameters.size(); ++i) {
        if (!IsSwitchParameter(parameters[i]) || TakesWholeValue(parameters[i])) continue;
        if (TRunParameter({parameters[i]}, true, TRunParameter::kSlots).SwitchFlag(L'q', false)) return true;
    }
    return false;
}

std::wstring CopyThreadsText(const TRunParameter& switches) { return SwitchValueText(switches, L't'); }

std::optional<int> CopyThreadsSwitch(const TRunParameter& switches) {
    if (!switches.HasSwitch(L't')) return 0;
    return NumberFrom(CopyThreadsText(switches), 1, 64);
}

std::wstring MirrorText(const TRunParameter& switches) { return SwitchValueText(switches, L'm'); }

std::wstring RetriesText(const TRunParameter& switches) { return SwitchValueText(switches, L'w'); }

std::optional<int> MirrorKeepDaysSwitch(const TRunParameter& switches) {
    if (!switches.HasSwitch(L'm')) return 0;
    const std::wstring value = MirrorText(switches);
    if (value.empty()) return kDefaultKeepDays;
    if (value == L"-") return 0;
    return NumberFrom(value, 0, kMostKeepDays);
}

std::optional<int> RetriesSwitch(const TRunParameter& switches) {
    if (!switches.HasSwitch(L'w')) return kDefaultRetries;
    return NumberFrom(RetriesText(switches), 0, kMostRetries);
}
