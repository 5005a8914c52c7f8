#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "win32/handles.h"

// The log of a batch run: one line per event, appended to a file in UTF-8,
// each with the local time in front: "2026-12-13 14:05:09 Copied 3 files...".
class JobLog {
public:
    // Opens the file for appending, creating it when needed; null with the
    // system's error code in *error when it cannot be written.
    static std::unique_ptr<JobLog> Open(const std::wstring& path, DWORD* error);

    // Line breaks inside the text become " | ", so that each event stays one line.
    void Line(const std::wstring& text);

private:
    explicit JobLog(UniqueFileHandle file) : file_(std::move(file)) {}
    UniqueFileHandle file_;
};
