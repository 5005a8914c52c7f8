#pragma once
// Drives the real program from another process: starts it, finds its main
// window and its message boxes, reads texts, presses buttons and keys.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/answers.h"
#include "win32/handles.h"

// The text of a window of another process. Under Wine this reads the text the
// window manager keeps and sends no message, so it does not wait for a
// program that is busy copying.
std::wstring WindowTextOf(HWND hwnd);

// Polls `ready` every few milliseconds until it holds or `limitMs` passed.
bool WaitUntil(const std::function<bool()>& ready, DWORD limitMs);

// One of the program's message boxes.
struct ProgramBox {
    HWND hwnd = nullptr;
    std::wstring Caption() const { return WindowTextOf(hwnd); }
    // The message, with the program's own line breaks (a CR alone).
    std::wstring Text() const;
    bool CountdownShown() const;
    bool HasButton(Answer answer) const;
    void Press(Answer answer) const;
};

// Remembers every text the status line showed, in order, read from a thread
// of the test while the program runs.
class StatusRecorder {
public:
    explicit StatusRecorder(HWND statusLine);
    ~StatusRecorder();
    std::vector<std::wstring> Texts() const;
    std::wstring Last() const;
    bool Saw(const std::wstring& text) const;
    bool SawStartingWith(const std::wstring& start) const;

private:
    void Run();
    HWND statusLine_;
    mutable std::mutex mutex_;
    std::vector<std::wstring> texts_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The program (vantorel.exe), started from `programPath` (a Windows path) with
// `arguments` in the program's folder; ended at the latest when this object
// goes: its boxes and main window are closed, and it is killed if that does
// not end it.
class RunningProgram {
public:
    RunningProgram(const std::wstring& programPath, const std::wstring& arguments);
    ~RunningProgram();
    bool Started() const { return started_; }
    DWORD ProcessId() const { return processId_; }
    bool Exited(DWORD waitMs) const;
    // The exit code once it exited; STILL_ACTIVE before.
    DWORD ExitCode() const;

    // The main window once it exists (not necessarily shown yet), or nullptr.
    HWND WaitForMainWindow(DWORD limitMs = 20000) const;
    HWND MainWindow() const;
    // The program's visible message boxes.
    std::vector<ProgramBox> Boxes() const;
    // Waits for a visible message box; an empty box (hwnd nullptr) if none came.
    ProgramBox WaitForBox(DWORD limitMs = 30000) const;
    // Closes the program's visible message boxes, as their close button does.
    void CloseBoxes() const;

private:
    bool started_ = false;
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
};

// Presses and releases a key as if typed on the keyboard: it goes to the
// foreground window, and the program's key-state polls see it.
bool TypeKey(WORD virtualKey);
