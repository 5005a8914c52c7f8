#pragma once
// What one switch, as the command line gave it, sets by its row of the
// switch table, or why it cannot be used. A value that could be read two
// ways never gets the one that deletes or overwrites: it is refused.
#include <optional>
#include <string>
#include <vector>

#include "shell/batch_request.h"
#include "shell/switch_reader.h"
#include "shell/switch_table.h"

struct SwitchSetting {
    bool on = true;    // kOnOff; kNumber that turns on (/m): on, or off ("/m-")
    int number = 0;    // kNumber, when on
    std::vector<std::wstring> names;  // kNames
    std::wstring path;                // kPath
    std::wstring text;  // the value as written, less a ":" or "=" and blanks around: for messages

    // Whether two settings mean the same ("/t:4" and "/t4"), however written.
    bool SameAs(const SwitchSetting& other) const {
        return on == other.on && number == other.number && names == other.names && path == other.path;
    }
};

// The setting, or the refusal (its first line names the switch and the value).
// On/off: no value is on; after ":" or "=" one of yes/no, on/off, true/false,
// 1/0, y/n, +/- (letter case aside); glued to the letter also those words,
// the letter and its value as one ("/yes"), and anything from F or N (off).
// Number: digits in the row's range, after ":" or "=", glued or in the next
// word; alone only where the switch is one in itself (/m); a glued 0 of /m
// is refused, as "followed by 0 is off" would read it otherwise.
std::optional<std::wstring> ReadSetting(const SwitchRow& row, const GivenSwitch& given, SwitchSetting* setting);

// Puts the setting into its field of the request.
void ApplySetting(const SwitchRow& row, const SwitchSetting& setting, BatchRequest& request);

// Whether a value of an on/off switch turns it off: for /q, which holds
// even where the rest of the command line cannot be used.
bool TurnsOff(wchar_t letter, const std::wstring& value);
