// Starts the real program with a command line and reads its window from here.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "shell/main_window.h"
#include "testing/paths.h"
#include "testing/program_driver.h"
#include "testing/ui.h"
#include "win32/special_folder.h"

namespace {

// The real program, which the tests start with arguments (RunningProgram).
std::wstring ProgramPath() { return WindowsPathOf(VANTOREL_EXE_PATH); }

// Waits (up to a generous limit) until the main window is shown and `ready`
// holds. The copy job's boxes are closed on the way: here the shadow copy
// cannot be made, and its warning would wait for an answer.
HWND WaitForWindow(const RunningProgram& program, const std::function<bool(HWND)>& ready) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            HWND window = program.MainWindow();
            if (window && IsWindowVisible(window) && ready(window)) found = window;
            else program.CloseBoxes();
            return found != nullptr;
        },
        40000);
    return found;
}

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
    RunningProgram program(ProgramPath(), c.arguments);
    ASSERT_TRUE(program.Started()) << GetLastError();
    // Only after the run: the window is back ("Vantorel", enabled) and its
    // status line says how the job ended: no shadow copy (empty before the
    // run; the fields alone are filled before it, while the title is still
    // "Vantorel").
    HWND window = WaitForWindow(program, [&](HWND w) {
        return TextOf(w) == L"Vantorel" && IsWindowEnabled(w) &&
               FieldText(w, kIdStatus).rfind(L"No shadow copy of ", 0) == 0;
    });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(window), L"Vantorel");
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(FieldText(window, kIdSourceFolder), c.fromDir);
    EXPECT_EQ(FieldText(window, kIdMask), c.fromMask);
    EXPECT_EQ(FieldText(window, kIdTargetFolder), c.toDir);
    EXPECT_EQ(BoxChecked(window, kIdSubfolders), c.s);
    EXPECT_EQ(BoxChecked(window, kIdJunctions), c.j);
    EXPECT_EQ(BoxChecked(window, kIdIgnoreErrors), c.i);
    EXPECT_EQ(BoxChecked(window, kIdOverwrite), c.y);
    EXPECT_EQ(BoxChecked(window, kIdOverwriteReadOnly), c.r);

    // A later activation starts no second batch run: a changed field stays.
    SendMessageW(GetDlgItem(window, kIdMask), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
    SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    Sleep(200);
    SendMessageW(window, WM_NULL, 0, 0);  // the posted activation work has run once this returns
    EXPECT_EQ(FieldText(window, kIdMask), L"changed");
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
    RunningProgram program(ProgramPath(), L"");
    ASSERT_TRUE(program.Started());
    HWND window = WaitForWindow(program, [](HWND w) { return IsWindowEnabled(w) != FALSE; });
    ASSERT_NE(window, nullptr);
    Sleep(200);
    SendMessageW(window, WM_NULL, 0, 0);
    EXPECT_EQ(TextOf(window), L"Vantorel");
    EXPECT_EQ(FieldText(window, kIdSourceFolder), SpecialFolderPath(CSIDL_PERSONAL));
    EXPECT_EQ(FieldText(window, kIdTargetFolder), SpecialFolderPath(CSIDL_DESKTOP));
    EXPECT_EQ(FieldText(window, kIdMask), L"*.*");
    EXPECT_TRUE(BoxChecked(window, kIdSubfolders));
    for (int id : {kIdJunctions, kIdIgnoreErrors, kIdOverwrite, kIdOverwriteReadOnly}) {
        EXPECT_FALSE(BoxChecked(window, id)) << id;
    }
    EXPECT_EQ(FieldText(window, kIdStatus), L"");

    // Exit in the menu ends the program.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kIdMenuExit, 0), 0);
    EXPECT_TRUE(program.Exited(20000));
}

}  // namespace
