#include "snaptools/vssmodel/model.h"

#include <objbase.h>

#include <cstdio>
#include <set>

#include "common/text.h"
#include "testing/file_tree.h"
#include "win32/handles.h"

namespace vssmodel {

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[2048];
    DWORD length = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    if (length == 0 || length >= ARRAYSIZE(buffer)) return {};
    return std::wstring(buffer, length);
}

LONG g_objects = 0;

// Never destroyed: the unload line reads it after the C runtime may have run
// its destructors.
SRWLOCK g_stringsLock = SRWLOCK_INIT;
std::set<void*>* g_strings = new std::set<void*>;

}  // namespace

Edition CurrentEdition() {
    std::wstring name = Environment(L"VSSMODEL_EDITION");
    if (name == L"server") return Edition::Server;
    if (name == L"server2003") return Edition::Server2003;
    if (name == L"xp") return Edition::Xp;
    return Edition::Client;  // also for an unknown name: the common case
}

const char* EditionName(Edition edition) {
    switch (edition) {
        case Edition::Client: return "client";
        case Edition::Server: return "server";
        case Edition::Server2003: return "server2003";
        case Edition::Xp: return "xp";
    }
    return "?";
}

void LogLine(const std::string& line) {
    std::wstring path = Environment(L"VSSMODEL_LOG");
    if (!path.empty()) AppendLineToFile(path, line);
}

void LogCall(const char* method, HRESULT result) {
    LogLine(std::string("call ") + method + " " + Hex(static_cast<DWORD>(result)));
}

void LogViolation(const std::string& text) { LogLine("violation " + text); }

HRESULT Violation(HRESULT code, const std::string& text) {
    LogViolation(text + " (" + Hex(static_cast<DWORD>(code)) + ")");
    return code;
}

bool FaultRequested(const std::string& fault) {
    std::string list = Narrow(Environment(L"VSSMODEL_FAULT"));
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        if (entry == fault) return true;
        start = end + 1;
    }
    return false;
}

HRESULT CheckComInitialized(const char* method) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE) return S_OK;  // an apartment of the other kind: initialised
    if (FAILED(hr)) return Violation(hr, std::string(method) + ": CoInitializeEx failed on this thread");
    CoUninitialize();  // balance the probe in both S_OK and S_FALSE cases
    if (hr == S_OK)
        return Violation(CO_E_NOTINITIALIZED, std::string(method) + " called on a thread without COM");
    return S_OK;
}

void ObjectCreated() { InterlockedIncrement(&g_objects); }
void ObjectDestroyed() { InterlockedDecrement(&g_objects); }
LONG LiveObjects() { return InterlockedCompareExchange(&g_objects, 0, 0); }

wchar_t* AllocateString(const std::wstring& text) {
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) return nullptr;
    memcpy(copy, text.c_str(), bytes);
    AcquireSRWLockExclusive(&g_stringsLock);
    try {
        g_strings->insert(copy);
    } catch (...) {
        ReleaseSRWLockExclusive(&g_stringsLock);
        CoTaskMemFree(copy);
        return nullptr;
    }
    ReleaseSRWLockExclusive(&g_stringsLock);
    return copy;
}

bool FreeString(wchar_t* text) {
    AcquireSRWLockExclusive(&g_stringsLock);
    bool known = g_strings->erase(text) == 1;
    ReleaseSRWLockExclusive(&g_stringsLock);
    if (known) CoTaskMemFree(text);
    return known;
}

LONG LiveStrings() {
    AcquireSRWLockShared(&g_stringsLock);
    LONG count = static_cast<LONG>(g_strings->size());
    ReleaseSRWLockShared(&g_stringsLock);
    return count;
}

std::string GuidText(const GUID& id) {
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                  id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

}  // namespace vssmodel
