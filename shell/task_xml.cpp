#include "shell/task_xml.h"

#include "common/path.h"

namespace {

std::wstring Element(const wchar_t* name, const std::wstring& text) {
    return L"<" + std::wstring(name) + L">" + XmlEscaped(text) + L"</" + name + L">";
}

std::wstring Schedule(const NightlyTask& task) {
    if (task.everyDay) return L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>";
    std::wstring days;
    for (int day = 0; day < 7; ++day)
        if (task.weekdays & (1u << day)) days += L"<" + std::wstring(WeekdayName(day)) + L" />";
    return L"<ScheduleByWeek><DaysOfWeek>" + days + L"</DaysOfWeek><WeeksInterval>1</WeeksInterval></ScheduleByWeek>";
}

}  // namespace

std::wstring XmlEscaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            case L'\'': out += L"&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::wstring TaskXml(const NightlyTask& task) {
    const std::wstring start = task.firstDay + L"T" + TimeOfDayText(task.start) + L":00";
    std::wstring xml;
    xml += L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
    xml += L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n";
    xml += L"  <RegistrationInfo>" + Element(L"Author", L"Vantorel") +
           Element(L"Description", L"Copies " + task.arguments) + L"</RegistrationInfo>\r\n";
    xml += L"  <Triggers><CalendarTrigger>" + Element(L"StartBoundary", start) + L"<Enabled>true</Enabled>" +
           Schedule(task) + L"</CalendarTrigger></Triggers>\r\n";
    // S-1-5-18: the local system account, whatever the system's language
    // calls it; it has the backup rights and needs nobody logged on.
    xml += L"  <Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId>"
           L"<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\r\n";
    xml += L"  <Settings>";
    xml += L"<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>";
    xml += L"<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>";
    xml += L"<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>";
    xml += L"<StartWhenAvailable>true</StartWhenAvailable>";
    xml += L"<ExecutionTimeLimit>PT" + std::to_wstring(task.timeLimitHours) + L"H</ExecutionTimeLimit>";
    // A task's own default (7) runs it at low disk and memory priority: a
    // backup of the night would crawl. 5 is what a program a person starts gets.
    xml += L"<Priority>5</Priority>";
    xml += L"<Enabled>true</Enabled><AllowStartOnDemand>true</AllowStartOnDemand>";
    xml += L"</Settings>\r\n";
    // The program runs in its own folder.
    xml += L"  <Actions Context=\"Author\"><Exec>" + Element(L"Command", task.program) +
           Element(L"Arguments", task.arguments) + Element(L"WorkingDirectory", FolderOfPath(task.program)) +
           L"</Exec></Actions>\r\n";
    xml += L"</Task>\r\n";
    return xml;
}
