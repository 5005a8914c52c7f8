#include "shell/read_batch_request.h"

#include <map>
#include <utility>

#include "shell/command_line.h"
#include "shell/switch_reader.h"
#include "shell/switch_setting.h"
#include "shell/switch_table.h"

namespace {

std::optional<std::wstring> PathsRefusal(const BatchFields& fields, const SwitchReading& reading) {
    if (fields.sourceMissing || fields.targetMissing)
        return std::wstring(L"The command line names no ") +
               (fields.sourceMissing ? L"source folder." : L"target folder.") +
               L"\rUsage: vantorel <source folder\\mask> <target folder> [switches]";
    // A path with blanks that was not quoted would copy into its first word.
    if (reading.stray)
        return L"Cannot use \"" + *reading.stray + L"\": it is neither a switch nor a switch's value." +
               L"\rPut quotes around a path with blanks: vantorel \"c:\\my files\\*.*\" \"d:\\back up\" /s";
    return std::nullopt;
}

std::optional<std::wstring> UnknownSwitchRefusal(const SwitchReading& reading) {
    for (const GivenSwitch& given : reading.switches)
        if (!FindSwitch(given.letter))
            return L"Cannot use /" + std::wstring(1, given.letter) + L": there is no such switch.\rThe switches are " +
                   SwitchLetters() + L".";
    return std::nullopt;
}

// Reads the switches of one row and puts what they set into the request;
// the refusal when one cannot be used, or two of them differ.
std::optional<std::wstring> ReadRow(const SwitchRow& row, const SwitchReading& reading, BatchRequest& request) {
    std::optional<SwitchSetting> first;
    std::wstring firstText;
    for (const GivenSwitch& given : reading.switches) {
        if (FindSwitch(given.letter) != &row) continue;
        SwitchSetting setting;
        if (std::optional<std::wstring> refusal = ReadSetting(row, given, &setting)) return refusal;
        if (first && !first->SameAs(setting))
            return L"Cannot use /" + std::wstring(1, row.letter) + L" twice with different values (\"" + firstText +
                   L"\" and \"" + setting.text + L"\").\rGive each switch once.";
        if (!first) {
            ApplySetting(row, setting, request);
            first = setting;
            firstText = setting.text;
        }
    }
    return std::nullopt;
}

}  // namespace

BatchRequest ReadBatchRequest(const std::vector<std::wstring>& parameters) {
    BatchRequest request;
    const BatchFields fields = BatchFieldsFromParameters(parameters);
    request.sourceFolder = fields.fromDir;
    request.targetFolder = fields.toDir;
    // A source that ends in "\" or ":" is its whole folder.
    request.options.mask = fields.fromMask.empty() ? std::wstring(L"*.*") : fields.fromMask;
    // A switch that is left out is off.
    for (const SwitchRow& row : SwitchRows())
        if (row.option) request.options.*row.option = false;
    request.quiet = QuietRequested(parameters);

    const SwitchReading reading = ReadSwitches(parameters, 3);
    // Each row's own refusal, in the table's order; the names to leave out
    // come first of all, as copying what was meant to be left out is worst.
    std::map<wchar_t, std::wstring> refusals;
    for (const SwitchRow& row : SwitchRows())
        if (std::optional<std::wstring> refusal = ReadRow(row, reading, request)) refusals.emplace(row.letter, *refusal);
    std::optional<std::wstring> refusal;
    if (refusals.count(L'x')) refusal = refusals[L'x'];
    if (!refusal) refusal = PathsRefusal(fields, reading);
    if (!refusal) refusal = UnknownSwitchRefusal(reading);
    for (const SwitchRow& row : SwitchRows())
        if (!refusal && refusals.count(row.letter)) refusal = refusals[row.letter];
    request.refusal = std::move(refusal);
    return request;
}

bool QuietRequested(const std::vector<std::wstring>& parameters) {
    for (const GivenSwitch& given : ReadSwitches(parameters, 1).switches)
        if (FindSwitch(given.letter) == FindSwitch(L'q') && !TurnsOff(L'q', given.value)) return true;
    return false;
}
