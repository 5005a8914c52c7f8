#include "win32/event_log.h"

DWORD WriteApplicationEvent(const wchar_t* source, const EventEntry& event) {
    UniqueEventSource log(RegisterEventSourceW(nullptr, source));
    if (!log) return GetLastError();
    std::vector<const wchar_t*> strings;
    for (const std::wstring& text : event.strings) strings.push_back(text.c_str());
    if (!ReportEventW(log.Get(), event.type, 0, event.id, nullptr, static_cast<WORD>(strings.size()), 0,
                      strings.empty() ? nullptr : strings.data(), nullptr))
        return GetLastError();
    return 0;
}
