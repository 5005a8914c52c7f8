#pragma once
// The registration of a program as a source of the Application event log:
// its key under the log's key names the file that holds the message table,
// which Event Viewer reads the texts of its events from.
#include <windows.h>

#include <optional>
#include <string>

// Where the sources of the Application log are registered, below HKLM.
constexpr wchar_t kApplicationLogKey[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

// Information, warning and error events.
constexpr DWORD kEventTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// What a source's key holds now; a value that is missing or of another type is empty.
struct EventSourceKeyValues {
    std::optional<std::wstring> messageFile;  // EventMessageFile
    std::optional<DWORD> typesSupported;      // TypesSupported
};

// Whether the key must be (re)written for `messageFile`: it is missing, lacks
// a value, or names another file (the program moved). Paths are compared
// without regard to letter case, as the file system does.
bool EventSourceKeyNeedsWriting(const EventSourceKeyValues& values, const std::wstring& messageFile);

// Registers `source` below `logKey` of `root` (HKLM and kApplicationLogKey
// for the real log) with `messageFile` as its message file, unless it is
// registered so already. 0, or the system's error code (ERROR_INVALID_NAME
// for a file whose path holds a "%", which the value's readers would expand);
// *written tells whether the key was written.
DWORD RegisterEventSourceKey(HKEY root, const std::wstring& logKey, const std::wstring& source,
                             const std::wstring& messageFile, bool* written);

// Registers this program as `source` of the Application log, naming its own
// file, when the process is elevated (win32/elevation.h); without the rights
// it tries nothing. 0, or the system's error code.
DWORD RegisterProgramAsEventSource(const wchar_t* source);
