#pragma once
#include <optional>
#include <string>

// A time of day, to the minute.
struct TimeOfDay {
    int hour = 2;
    int minute = 0;
};

// "2:30", "02:30" (hours 0-23, minutes 0-59); nothing for a time that does
// not exist.
std::optional<TimeOfDay> ParseTimeOfDay(const std::wstring& text);
// "02:30".
std::wstring TimeOfDayText(TimeOfDay time);

// Days of the week, as bits: Sunday first, as the task scheduler counts.
enum WeekdayBits : unsigned {
    kSunday = 1u << 0,
    kMonday = 1u << 1,
    kTuesday = 1u << 2,
    kWednesday = 1u << 3,
    kThursday = 1u << 4,
    kFriday = 1u << 5,
    kSaturday = 1u << 6,
    kEveryWeekday = (1u << 7) - 1,
};
// The English name of day 0 (Sunday) to 6.
const wchar_t* WeekdayName(int day);

// A task that starts the program at a time of day, run by the system's
// account with the highest rights, whoever is logged on or not.
struct NightlyTask {
    std::wstring name;  // in the task scheduler's folder of the program
    TimeOfDay start;
    bool everyDay = true;
    unsigned weekdays = 0;  // WeekdayBits, when not every day
    int timeLimitHours = 12;
    std::wstring program;    // the program's full path
    std::wstring arguments;  // its parameters, as one text
    std::wstring firstDay;   // "2026-12-14": the schedule starts then
};

// The task scheduler's folder of the program's tasks.
inline constexpr wchar_t kTaskFolder[] = L"\\Vantorel";
// The longest run the task allows before the scheduler stops it.
inline constexpr int kMostTimeLimitHours = 72;

// What is wrong with the task's own settings (its name, days and time
// limit), to tell the person; nothing when it can be registered.
std::optional<std::wstring> TaskSettingsProblem(const NightlyTask& task);

// The command that registers the task with schtasks, for systems whose task
// scheduler takes no task definitions (Windows XP, Server 2003).
std::wstring SchtasksCommand(const NightlyTask& task);
