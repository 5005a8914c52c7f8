#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "win32/handles.h"

// The log of a batch run: one line per event, appended to a file in UTF-8,
// each with the local time in front: "2026-12-13 14:05:09 Copied 3 files...".
class JobLog {
public:
    // Opens the file for appending, creating it when needed, into *log; the
    // system's error code when it cannot be written (*log then stays null).
    static DWORD Open(const std::wstring& path, std::unique_ptr<JobLog>* log);

    // Line breaks inside the text become " | ", so that each event stays one line.
    void Line(const std::wstring& text);

private:
    explicit JobLog(UniqueFileHandle file) : file_(std::move(file)) {}
    UniqueFileHandle file_;
};
