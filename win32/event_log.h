#pragma once
// Writing events to the Application event log under a source's name.
#include <windows.h>

#include <string>
#include <vector>

#include "win32/handles.h"

struct EventSourceTraits {  // RegisterEventSource: null when absent
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeregisterEventSource(h); }
};
using UniqueEventSource = UniqueHandle<EventSourceTraits>;

// One event: its type (EVENTLOG_INFORMATION_TYPE, EVENTLOG_WARNING_TYPE,
// EVENTLOG_ERROR_TYPE), its ID in the source's message table and the strings
// its message inserts (%1, %2, ...).
struct EventEntry {
    WORD type = EVENTLOG_INFORMATION_TYPE;
    DWORD id = 0;
    std::vector<std::wstring> strings;
};

// Writes one event to the Application log of this computer under `source`;
// 0, or the system's error code. Event Viewer shows the message text only
// when the source is registered (event_source_key.h); the event is kept either way.
DWORD WriteApplicationEvent(const wchar_t* source, const EventEntry& event);
