#include "copy/job_log.h"

#include <cwchar>

#include "common/text.h"

DWORD JobLog::Open(const std::wstring& path, std::unique_ptr<JobLog>* log) {
    // Appending only: lines of other runs are never overwritten, and other
    // programs may read the log meanwhile.
    UniqueFileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    log->reset(new JobLog(std::move(file)));
    return 0;
}

void JobLog::Line(const std::wstring& text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    std::wstring line = stamp;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            line += L" | ";
        } else {
            line += text[i];
        }
    }
    line += L"\r\n";
    const std::string utf8 = WideToUtf8(line);
    DWORD written = 0;
    // One write per line: lines of several writers never interleave.
    WriteFile(file_.Get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}
