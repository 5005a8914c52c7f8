#include "testing/program_driver.h"

#include "shell/main_window.h"
#include "win32/message_dialog.h"

namespace {

constexpr const wchar_t* kBoxClass = kMessageDialogClass;
constexpr int kBoxTextId = kMessageDialogTextId;
constexpr int kBoxCountdownId = kMessageDialogCountdownId;
constexpr int kBoxButtonIdBase = kMessageDialogButtonIdBase;

struct TopWindowSearch {
    DWORD processId;
    const wchar_t* className;
    bool visibleOnly;
    std::vector<HWND> found;
};

// A named function, not a lambda: the 32-bit build needs the callback's stdcall.
BOOL CALLBACK CollectTopWindow(HWND hwnd, LPARAM data) {
    auto* s = reinterpret_cast<TopWindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner != s->processId || (s->visibleOnly && !IsWindowVisible(hwnd))) return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (lstrcmpW(name, s->className) == 0) s->found.push_back(hwnd);
    return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD processId, const wchar_t* className, bool visibleOnly) {
    TopWindowSearch search{processId, className, visibleOnly, {}};
    EnumWindows(&CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

std::wstring WindowTextOf(HWND hwnd) {
    wchar_t buffer[2048] = {};
    GetWindowTextW(hwnd, buffer, ARRAYSIZE(buffer));
    return buffer;
}

bool WaitUntil(const std::function<bool()>& ready, DWORD limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        if (ready()) return true;
        if (GetTickCount64() > end) return false;
        Sleep(10);
    }
}

std::wstring ProgramBox::Text() const {
    std::wstring shown = WindowTextOf(GetDlgItem(hwnd, kBoxTextId));
    std::wstring text;
    for (wchar_t c : shown)
        if (c != L'\n') text += c;  // the box shows CR LF where the program wrote CR
    return text;
}

bool ProgramBox::CountdownShown() const {
    HWND line = GetDlgItem(hwnd, kBoxCountdownId);
    return line && IsWindowVisible(line);
}

bool ProgramBox::HasButton(Answer answer) const {
    return GetDlgItem(hwnd, kBoxButtonIdBase + static_cast<int>(answer)) != nullptr;
}

void ProgramBox::Press(Answer answer) const {
    const int id = kBoxButtonIdBase + static_cast<int>(answer);
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
}

StatusRecorder::StatusRecorder(HWND statusLine) : statusLine_(statusLine), thread_([this] { Run(); }) {}

StatusRecorder::~StatusRecorder() {
    stop_ = true;
    thread_.join();
}

void StatusRecorder::Run() {
    // As often as the machine allows: a text may stand for only a few milliseconds.
    std::wstring last;
    bool first = true;
    while (!stop_) {
        std::wstring text = WindowTextOf(statusLine_);
        if (!IsWindow(statusLine_)) break;  // the read of a window gone says ""
        if (first || text != last) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(text);
            last = text;
            first = false;
        }
        SwitchToThread();
    }
}

std::vector<std::wstring> StatusRecorder::Texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::wstring StatusRecorder::Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_.empty() ? std::wstring() : texts_.back();
}

bool StatusRecorder::Saw(const std::wstring& text) const {
    for (const std::wstring& seen : Texts())
        if (seen == text) return true;
    return false;
}

bool StatusRecorder::SawStartingWith(const std::wstring& start) const {
    for (const std::wstring& seen : Texts())
        if (seen.rfind(start, 0) == 0) return true;
    return false;
}

RunningProgram::RunningProgram(const std::wstring& programPath, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + programPath + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    std::wstring folder = programPath.substr(0, programPath.find_last_of(L'\\'));
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    // The environment is this process's: the stand-ins read their settings from it.
    started_ = CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &info) != FALSE;
    if (!started_) return;
    process_.Reset(info.hProcess);
    CloseHandle(info.hThread);
    processId_ = info.dwProcessId;
}

RunningProgram::~RunningProgram() {
    if (!started_ || Exited(0)) return;
    CloseBoxes();
    if (HWND window = MainWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
    if (!Exited(10000)) TerminateProcess(process_.Get(), 1);
    WaitForSingleObject(process_.Get(), 10000);
}

bool RunningProgram::Exited(DWORD waitMs) const {
    return WaitForSingleObject(process_.Get(), waitMs) == WAIT_OBJECT_0;
}

DWORD RunningProgram::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

HWND RunningProgram::MainWindow() const {
    std::vector<HWND> windows = TopWindowsOf(processId_, kMainWindowClass, false);
    return windows.empty() ? nullptr : windows.front();
}

HWND RunningProgram::WaitForMainWindow(DWORD limitMs) const {
    HWND window = nullptr;
    WaitUntil(
        [&] {
            window = MainWindow();
            return window != nullptr && GetDlgItem(window, kIdStatus) != nullptr;
        },
        limitMs);
    return window;
}

std::vector<ProgramBox> RunningProgram::Boxes() const {
    std::vector<ProgramBox> boxes;
    for (HWND hwnd : TopWindowsOf(processId_, kBoxClass, true)) boxes.push_back({hwnd});
    return boxes;
}

ProgramBox RunningProgram::WaitForBox(DWORD limitMs) const {
    ProgramBox found;
    WaitUntil(
        [&] {
            std::vector<ProgramBox> boxes = Boxes();
            // A box is ready once its buttons exist: they are made after the window.
            if (!boxes.empty() && GetWindow(boxes.front().hwnd, GW_CHILD)) found = boxes.front();
            return found.hwnd != nullptr || Exited(0);
        },
        limitMs);
    return found;
}

void RunningProgram::CloseBoxes() const {
    for (const ProgramBox& box : Boxes()) PostMessageW(box.hwnd, WM_CLOSE, 0, 0);
}

bool TypeKey(WORD virtualKey) {
    INPUT keys[2] = {};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = virtualKey;
    keys[1] = keys[0];
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, keys, sizeof(INPUT)) == 2;
}
