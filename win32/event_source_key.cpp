#include "win32/event_source_key.h"

#include <vector>

#include "common/text.h"
#include "win32/elevation.h"
#include "win32/handles.h"
#include "win32/program_file.h"

namespace {

EventSourceKeyValues ReadValues(HKEY key) {
    EventSourceKeyValues values;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, L"EventMessageFile", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_EXPAND_SZ || type == REG_SZ)) {
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, L"EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                             &bytes) == ERROR_SUCCESS)
            values.messageFile = std::wstring(text.data());  // stops at the terminator, stored or added
    }
    DWORD types = 0;
    bytes = sizeof types;
    if (RegQueryValueExW(key, L"TypesSupported", nullptr, &type, reinterpret_cast<BYTE*>(&types), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        values.typesSupported = types;
    return values;
}

}  // namespace

bool EventSourceKeyNeedsWriting(const EventSourceKeyValues& values, const std::wstring& messageFile) {
    if (!values.messageFile || values.typesSupported != kEventTypesSupported) return true;
    return FoldedName(*values.messageFile) != FoldedName(messageFile);
}

DWORD RegisterEventSourceKey(HKEY root, const std::wstring& logKey, const std::wstring& source,
                             const std::wstring& messageFile, bool* written) {
    *written = false;
    // The value is expanded where it is read: a "%" in the file's path would
    // let a folder's name point the texts at another file.
    if (messageFile.find(L'%') != std::wstring::npos) return ERROR_INVALID_NAME;
    const std::wstring keyPath = logKey + L"\\" + source;
    {
        // Read first: a source registered so already needs no write access.
        UniqueRegKey existing;
        if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, existing.Receive()) == ERROR_SUCCESS &&
            !EventSourceKeyNeedsWriting(ReadValues(existing.Get()), messageFile))
            return 0;
    }
    UniqueRegKey key;
    LONG error = RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
    if (error != ERROR_SUCCESS) return static_cast<DWORD>(error);
    const DWORD fileBytes = static_cast<DWORD>((messageFile.size() + 1) * sizeof(wchar_t));
    error = RegSetValueExW(key.Get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(messageFile.c_str()), fileBytes);
    if (error != ERROR_SUCCESS) return static_cast<DWORD>(error);
    const DWORD types = kEventTypesSupported;
    error = RegSetValueExW(key.Get(), L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                           sizeof types);
    if (error != ERROR_SUCCESS) return static_cast<DWORD>(error);
    *written = true;
    return 0;
}

DWORD RegisterProgramAsEventSource(const wchar_t* source) {
    if (!ProcessElevated()) return 0;
    const std::wstring program = ProgramFilePath();
    if (program.empty()) return GetLastError();
    bool written = false;
    return RegisterEventSourceKey(HKEY_LOCAL_MACHINE, kApplicationLogKey, source, program, &written);
}
