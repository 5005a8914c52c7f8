/*
 * Turns the schedule dialog's texts into a nightly task's settings, checks those settings, and
 * builds a schtasks /create command from them. Times are read with SmallNumber and written back
 * with TwoDigits. Weekday bit n stands for day n in both the short and the long name tables.
 * SchtasksCommand checks nothing itself, so TaskSettingsProblem is what keeps an unusable name or
 * an empty day list out of its command.
 */
#include "shell/nightly_task.h"

#include "shell/switch_reader.h"

namespace {

// Takes one or two decimal digits only: "7" and "07" give 7, while "", "123" and "1a" give
// nothing, so the value never exceeds 99.
std::optional<int> SmallNumber(const std::wstring& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Pads to two digits: 5 gives "05" and 12 gives "12".
std::wstring TwoDigits(int value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

// The days for schtasks /d.
std::wstring SchtasksDays(unsigned weekdays) {
    // The index is the bit position, so kMonday|kFriday (0x22) gives "MON,FRI".
    static const wchar_t* const kShort[] = {L"SUN", L"MON", L"TUE", L"WED", L"THU", L"FRI", L"SAT"};
    std::wstring days;
    for (int day = 0; day < 7; ++day)
        if (weekdays & (1u << day)) days += (days.empty() ? L"" : L",") + std::wstring(kShort[day]);
    return days;
}

// The task's command inside schtasks' /tr value, whose own quotes are
// written \" within it.
std::wstring InnerQuotes(const std::wstring& text) {
    std::wstring out;
    // Each quote becomes \" so the whole command can sit inside /tr's own quotes: "a b" x becomes
    // \"a b\" x.
    for (wchar_t c : text) out += c == L'"' ? L"\\\"" : std::wstring(1, c);
    return out;
}

}  // namespace

// The hour may have one or two digits and the minutes exactly two: " 2:30 " gives 2:30, while
// "2:5", "24:00" and "12:60" give nothing.
std::optional<TimeOfDay> ParseTimeOfDay(const std::wstring& text) {
    const std::wstring trimmed = TrimBlanks(text);
    const size_t colon = trimmed.find(L':');
    if (colon == std::wstring::npos) return std::nullopt;
    const std::optional<int> hour = SmallNumber(trimmed.substr(0, colon));
    const std::wstring minutes = trimmed.substr(colon + 1);
    const std::optional<int> minute = minutes.size() == 2 ? SmallNumber(minutes) : std::nullopt;
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return TimeOfDay{*hour, *minute};
}

std::wstring TimeOfDayText(TimeOfDay time) { return TwoDigits(time.hour) + L":" + TwoDigits(time.minute); }

const wchar_t* WeekdayName(int day) {
    static const wchar_t* const kNames[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                            L"Thursday", L"Friday", L"Saturday"};
    // A day outside 0 to 6 yields an empty text instead of reading past the table.
    return day >= 0 && day < 7 ? kNames[day] : L"";
}

std::optional<std::wstring> TaskSettingsProblem(const NightlyTask& task) {
    // A name made only of blanks counts as no name.
    if (task.name.empty() || task.name.find_first_not_of(L' ') == std::wstring::npos)
        return L"Give the task a name.";
    // The name is known to be non-empty here, so back() always has a character to return.
    if (task.name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos || task.name.back() == L' ' ||
        task.name.back() == L'.')
        return L"A task name cannot hold \\ / : * ? \" < > | nor end in a blank or a dot: \"" + task.name + L"\".";
    // The mask drops bits above Saturday, so weekdays 0x80 counts as no day chosen.
    if (!task.everyDay && (task.weekdays & kEveryWeekday) == 0) return L"Choose the days the task runs on.";
    if (task.timeLimitHours < 1 || task.timeLimitHours > kMostTimeLimitHours)
        return L"Give the time limit in hours, from 1 to " + std::to_wstring(kMostTimeLimitHours) + L".";
    return std::nullopt;
}

std::wstring SchtasksCommand(const NightlyTask& task) {
    const std::wstring schedule =
        task.everyDay ? L"/sc daily" : L"/sc weekly /d " + SchtasksDays(task.weekdays & kEveryWeekday);
    const std::wstring run = L"\"" + task.program + L"\" " + task.arguments;
    // kTaskFolder + 1 skips the folder's leading backslash, so the task is named after the folder,
    // then a blank, then the name. The start gets ":00" added as seconds, so 2:30 becomes
    // "02:30:00".
    return L"schtasks /create /tn \"" + std::wstring(kTaskFolder + 1) + L" " + task.name + L"\" " + schedule +
           L" /st " + TimeOfDayText(task.start) + L":00 /ru SYSTEM /tr \"" + InnerQuotes(run) + L"\"";
}
