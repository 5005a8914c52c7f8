/*
 * Turns one switch, as given, into a SwitchSetting by the kind in its table row, or returns the
 * refusal text. ReadSetting resets the setting, stores the value's display text, and dispatches by
 * kind: on/off words, numbers in the row's range (with the extra rules for a row that turns an
 * option on), name patterns, or a path taken as given. ApplySetting then writes the result into
 * the request through the row's member pointers, so it expects a setting read with the same row.
 * TurnsOff reuses only the on/off reading.
 */
#include "shell/switch_setting.h"

#include "common/text.h"
#include "copy/exclusions.h"

namespace {

// yes/no, on/off, true/false, 1/0, y/n, +/-, letter case aside; none for any other word.
std::optional<bool> OnOffWord(const std::wstring& word) {
    std::wstring folded;
    // Case is folded, so "Yes", "yes" and "YES" all match.
    for (wchar_t c : word) folded += static_cast<wchar_t>(AsciiUpper(c));
    for (const wchar_t* on : {L"YES", L"Y", L"ON", L"TRUE", L"1", L"+"})
        if (folded == on) return true;
    for (const wchar_t* off : {L"NO", L"N", L"OFF", L"FALSE", L"0", L"-"})
        if (folded == off) return false;
    return std::nullopt;
}

bool IsExplicit(const std::wstring& trimmed) { return !trimmed.empty() && (trimmed[0] == L':' || trimmed[0] == L'='); }

// The value as the refusal names it: less a ":" or "=" and blanks around.
std::wstring ValueText(const std::wstring& value) {
    const std::wstring trimmed = TrimBlanks(value);
    // Example: " :  no " becomes "no".
    return IsExplicit(trimmed) ? TrimBlanks(trimmed.substr(1)) : trimmed;
}

std::optional<bool> OnOffValue(wchar_t letter, const std::wstring& value) {
    const std::wstring trimmed = TrimBlanks(value);
    // A bare switch such as "/s" is on.
    if (trimmed.empty()) return true;
    // After ":" or "=", only the listed words count: ":maybe" is refused, with no F/N fallback.
    if (IsExplicit(trimmed)) return OnOffWord(TrimBlanks(trimmed.substr(1)));
    if (const std::optional<bool> word = OnOffWord(trimmed)) return word;
    // "/yes": the letter and its value make the word.
    if (const std::optional<bool> word = OnOffWord(std::wstring(1, letter) + trimmed)) return word;
    // "/yN", "/yFalse": off, as the switch rules have always read them.
    const wchar_t first = AsciiUpper(trimmed[0]);
    // Example: "/yNever" is neither a word nor one with the letter, but it starts with N, so the
    // switch is off. "/yXyz" is refused.
    if (first == L'F' || first == L'N') return false;
    return std::nullopt;
}

// Digits only, no more of them than `highest` has, from `lowest` to `highest`.
std::optional<int> NumberFrom(const std::wstring& value, int lowest, int highest) {
    // The length cap comes from highest's digit count: with 64, "04" passes but "004" is refused.
    // This also keeps stoi from overflowing. Signs and blanks are refused as non-digits.
    if (value.empty() || value.size() > std::to_wstring(highest).size() ||
        value.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    const int number = std::stoi(value);
    if (number < lowest || number > highest) return std::nullopt;
    return number;
}

// Example: for row t and text "x", CannotUse gives: Cannot use /t "x": .
std::wstring Switch(const SwitchRow& row) { return L"/" + std::wstring(1, row.letter); }

std::wstring CannotUse(const SwitchRow& row, const std::wstring& text) {
    return L"Cannot use " + Switch(row) + L" \"" + text + L"\": ";
}

std::optional<std::wstring> ReadOnOff(const SwitchRow& row, const GivenSwitch& given, SwitchSetting* setting) {
    const std::optional<bool> on = OnOffValue(row.letter, given.value);
    if (!on)
        return CannotUse(row, setting->text) + L"it is neither on nor off.\rWrite " + Switch(row) +
               L" to turn it on and " + Switch(row) + L"- (or " + Switch(row) +
               L":no) to turn it off; give each switch a \"/\" of its own: /s /m";
    setting->on = *on;
    return std::nullopt;
}

std::optional<std::wstring> ReadNumber(const SwitchRow& row, const GivenSwitch& given, SwitchSetting* setting) {
    const std::wstring trimmed = TrimBlanks(given.value);
    // Only a row with turnsOn (here /m) can stand alone, be turned off, or have its glued 0
    // refused.
    if (row.turnsOn) {
        if (trimmed.empty() && !given.valueIsNextWord) {
            // "/m" alone takes the row's default, and on stays true from the reset.
            setting->number = row.alone;
            return std::nullopt;
        }
        // Compares the text with ":" and blanks dropped, so "/m-" and "/m:-" both turn it off.
        if (setting->text == L"-") {
            setting->on = false;
            return std::nullopt;
        }
        // "/m0": a switch followed by 0 is off, and 0 days deletes at once.
        if (!IsExplicit(trimmed) && !given.valueIsNextWord && trimmed.find_first_not_of(L'0') == std::wstring::npos)
            return L"Cannot use " + Switch(row) + trimmed + L": it reads both as off and as 0 " + row.counts +
                   L".\rWrite " + Switch(row) + L":0 for 0 " + row.counts + L", or " + Switch(row) + L"- to turn it off.";
    }
    // Uses the text with ":" or "=" dropped, so "/t:4", "/t4" and "/t 4" all read 4. "/t:65" is
    // refused, since it is above 64.
    const std::optional<int> number = NumberFrom(setting->text, row.lowest, row.highest);
    if (!number)
        return CannotUse(row, setting->text) + L"it is not a number " +
               (*row.counts ? L"of " + std::wstring(row.counts) + L" " : L"") + L"from " +
               std::to_wstring(row.lowest) + L" to " + std::to_wstring(row.highest) + L".\r" + row.usage;
    setting->number = *number;
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> ReadSetting(const SwitchRow& row, const GivenSwitch& given, SwitchSetting* setting) {
    *setting = {};
    setting->text = ValueText(given.value);
    switch (row.kind) {
        case SwitchKind::kOnOff:
            return ReadOnOff(row, given, setting);
        case SwitchKind::kNumber:
            return ReadNumber(row, given, setting);
        case SwitchKind::kNames: {
            std::wstring why;
            // The name parser gets the raw value, not the trimmed text.
            if (!ParseNamePatterns(given.value, &setting->names, &why))
                return CannotUse(row, given.value) + why + L"\r" + row.usage;
            return std::nullopt;
        }
        case SwitchKind::kPath:
            // Taken whole; a log that cannot be written is found by whoever opens it.
            setting->path = given.value;
            return std::nullopt;
    }
    // Reached only by a kind outside the four cases.
    return std::nullopt;
}

void ApplySetting(const SwitchRow& row, const SwitchSetting& setting, BatchRequest& request) {
    CopyOptions& options = request.options;
    switch (row.kind) {
        case SwitchKind::kOnOff:
            // A row may name an option, a request flag, or both. A null pointer is skipped.
            if (row.option) options.*row.option = setting.on;
            if (row.batchFlag) request.*row.batchFlag = setting.on;
            break;
        case SwitchKind::kNumber:
            if (row.turnsOn) options.*row.turnsOn = setting.on;
            // The number is written only when on, so "/m-" leaves the kept days as they were.
            if (setting.on) options.*row.number = setting.number;
            break;
        case SwitchKind::kNames:
            options.*row.names = setting.names;
            break;
        case SwitchKind::kPath:
            request.*row.path = setting.path;
            break;
    }
}

// Only a clear off counts: an unreadable value (nullopt) is not off.
bool TurnsOff(wchar_t letter, const std::wstring& value) { return OnOffValue(letter, value) == false; }
