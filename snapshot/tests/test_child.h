#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "testing/paths.h"
#include "win32/handles.h"

// Where the runner tests find their child program: beside the test program.
inline std::wstring ChildProgramPath() { return TestProgramFolder() + L"runner_child.exe"; }

inline std::wstring ChildCommand(const std::wstring& arguments) {
    return L"\"" + ChildProgramPath() + L"\" " + arguments;
}

// Ids of this process's children started from runner_child.exe that still run.
inline std::vector<DWORD> RunningChildren() {
    std::vector<DWORD> ids;
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId()) continue;
        if (lstrcmpiW(entry.szExeFile, L"runner_child.exe") != 0) continue;
        UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

// Ends the children a test left running on purpose.
inline void EndRunningChildren() {
    for (DWORD id : RunningChildren()) {
        UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (!process) continue;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 10000);
    }
}
