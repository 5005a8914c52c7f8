// Stands in for the snapshot tool where a test needs a report of its own
// choosing: prints VANTOREL_FAKE_OUTPUT and writes its own command line to the
// file named by VANTOREL_FAKE_COMMAND_LINE.
#include <windows.h>

#include <string>

namespace {
std::wstring Env(const wchar_t* name) {
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return length && length < 32768 ? std::wstring(value, length) : std::wstring();
}
}  // namespace

int main() {
    std::wstring commandLineLog = Env(L"VANTOREL_FAKE_COMMAND_LINE");
    if (!commandLineLog.empty()) {
        HANDLE file = CreateFileW(commandLineLog.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const wchar_t* commandLine = GetCommandLineW();
            DWORD written = 0;
            WriteFile(file, commandLine, static_cast<DWORD>(wcslen(commandLine) * sizeof(wchar_t)), &written, nullptr);
            CloseHandle(file);
        }
    }
    std::wstring output = Env(L"VANTOREL_FAKE_OUTPUT");
    std::string bytes(output.begin(), output.end());  // the tests print ASCII only
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return 0;
}
