// Starts the real program with a command line and reads its window from here.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "shell/shadowmain.h"
#include "win32/handles.h"
#include "win32/special_folder.h"
#include "win32/tests/ui_test_support.h"

namespace {

std::wstring ProgramPath() {
    std::string unixPath = VANTOREL_EXE_PATH;
    std::wstring path(unixPath.begin(), unixPath.end());
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // under Wine
    for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
    return path;
}

struct WindowOfProcess {
    DWORD processId;
    HWND found;
};

HWND MainWindowOf(DWORD processId) {
    WindowOfProcess search{processId, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<WindowOfProcess*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (owner == s->processId && lstrcmpW(name, kMainWindowClass) == 0 && IsWindowVisible(hwnd)) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Closes the visible top-level windows of the process other than the main window.
void CloseBoxesOf(DWORD processId) {
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (owner == static_cast<DWORD>(data) && IsWindowVisible(hwnd) && lstrcmpW(name, kMainWindowClass) != 0)
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return TRUE;
        },
        static_cast<LPARAM>(processId));
}

// The program, started with arguments, closed again at the end of the test.
class RunningProgram {
public:
    explicit RunningProgram(const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + ProgramPath() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION info{};
        started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &info) != FALSE;
        if (!started_) return;
        process_.Reset(info.hProcess);
        CloseHandle(info.hThread);
        processId_ = info.dwProcessId;
        WaitForInputIdle(info.hProcess, 20000);
    }
    ~RunningProgram() {
        if (!started_) return;
        if (HWND window = MainWindowOf(processId_)) PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.Get(), 20000) != WAIT_OBJECT_0) TerminateProcess(process_.Get(), 1);
    }
    bool Started() const { return started_; }
    bool Exited(DWORD waitMs) const { return WaitForSingleObject(process_.Get(), waitMs) == WAIT_OBJECT_0; }

    // Waits (up to a generous limit) until the window exists and `ready` holds.
    // The copy job's boxes are closed on the way: here the shadow copy cannot
    // be made, and its warning would wait for an answer.
    HWND WaitForWindow(const std::function<bool(HWND)>& ready) const {
        for (int i = 0; i < 400; ++i) {
            HWND window = MainWindowOf(processId_);
            if (window && ready(window)) return window;
            CloseBoxesOf(processId_);
            Sleep(50);
        }
        return MainWindowOf(processId_);
    }

private:
    bool started_ = false;
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
};

std::wstring FieldText(HWND window, int id) { return TextOf(GetDlgItem(window, id)); }
bool BoxChecked(HWND window, int id) {
    return SendMessageW(GetDlgItem(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

struct ProgramCase {
    const wchar_t* arguments;
    const wchar_t* fromDir;
    const wchar_t* fromMask;
    const wchar_t* toDir;
    bool s, j, i, y, r;
};

class BatchProcessTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(BatchProcessTest, FillsTheWindowFromTheCommandLineAndRestoresIt) {
    const ProgramCase& c = GetParam();
    RunningProgram program(c.arguments);
    ASSERT_TRUE(program.Started()) << GetLastError();
    HWND window = program.WaitForWindow([&](HWND w) {
        return FieldText(w, kIdFromMask) == c.fromMask && TextOf(w) == L"Vantorel" && IsWindowEnabled(w);
    });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(window), L"Vantorel");
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(FieldText(window, kIdFromDir), c.fromDir);
    EXPECT_EQ(FieldText(window, kIdFromMask), c.fromMask);
    EXPECT_EQ(FieldText(window, kIdToDir), c.toDir);
    EXPECT_EQ(BoxChecked(window, kIdCopySubs), c.s);
    EXPECT_EQ(BoxChecked(window, kIdParseJunctions), c.j);
    EXPECT_EQ(BoxChecked(window, kIdIgnoreErrors), c.i);
    EXPECT_EQ(BoxChecked(window, kIdOverwrite), c.y);
    EXPECT_EQ(BoxChecked(window, kIdOverwriteRO), c.r);

    // A later activation starts no second batch run: a changed field stays.
    SendMessageW(GetDlgItem(window, kIdFromMask), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
    SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    Sleep(200);
    SendMessageW(window, WM_NULL, 0, 0);  // the posted activation work has run once this returns
    EXPECT_EQ(FieldText(window, kIdFromMask), L"changed");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, BatchProcessTest,
    testing::Values(
        ProgramCase{L"c:\\*.* d:\\ /s", L"c:\\", L"*.*", L"d:\\", true, false, false, false, false},
        ProgramCase{L"c:\\*.* d:\\", L"c:\\", L"*.*", L"d:\\", false, false, false, false, false},
        ProgramCase{L"\"c:\\my files\\*.*\" \"d:\\back up\" /s", L"c:\\my files\\", L"*.*", L"d:\\back up", true,
                    false, false, false, false},
        ProgramCase{L"\"c:\\Документы\\отчёт*.txt\" d:\\Архив /S /r /j-", L"c:\\Документы\\", L"отчёт*.txt",
                    L"d:\\Архив", true, false, false, false, true},
        ProgramCase{L"c:\\data e:\\x /i /yes", L"c:\\", L"data", L"e:\\x", false, false, true, true, false}));

TEST(ProgramWithoutArguments, ShowsTheDefaultsAndClosesOnExit) {
    RunningProgram program(L"");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow([](HWND w) { return IsWindowEnabled(w) != FALSE; });
    ASSERT_NE(window, nullptr);
    Sleep(200);
    SendMessageW(window, WM_NULL, 0, 0);
    EXPECT_EQ(TextOf(window), L"Vantorel");
    EXPECT_EQ(FieldText(window, kIdFromDir), SpecialFolderPath(CSIDL_PERSONAL));
    EXPECT_EQ(FieldText(window, kIdToDir), SpecialFolderPath(CSIDL_DESKTOP));
    EXPECT_EQ(FieldText(window, kIdFromMask), L"*.*");
    EXPECT_TRUE(BoxChecked(window, kIdCopySubs));
    for (int id : {kIdParseJunctions, kIdIgnoreErrors, kIdOverwrite, kIdOverwriteRO}) {
        EXPECT_FALSE(BoxChecked(window, id)) << id;
    }
    EXPECT_EQ(FieldText(window, kIdStatus), L"");

    // Exit in the menu ends the program.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kIdMenuExit, 0), 0);
    EXPECT_TRUE(program.Exited(20000));
}

}  // namespace
