// The main window as the shipped program shows it: with the common controls
// its manifest asks for, sharp at the DPI of its monitor, every text inside
// its control at 96, 120, 144 and 192 dpi, and laid out again when Windows
// says the DPI changed.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/forwarding_progress.h"
#include "shell/main_window.h"
#include "shell/schedule_dialog.h"
#include "testing/paths.h"
#include "testing/processes.h"
#include "testing/ui.h"
#include "win32/child_window.h"
#include "win32/common_controls.h"
#include "win32/dpi.h"
#include "win32/handles.h"
#include "win32/ui_metrics.h"

namespace {

// The program's own manifest made active on this thread, as the system makes
// it active for the program's process.
class ProgramActivationContext {
public:
    // Builds the context from the manifest resource of the program's executable, the resource
    // number the loader reads when the program starts. If creating the context fails, context_
    // stays INVALID_HANDLE_VALUE and nothing is activated; if activating fails, cookie_ is set
    // back to 0. Active() then reports false in both cases, and the destructor skips the
    // deactivation.
    ProgramActivationContext() {
        const std::wstring program = WindowsPathOf(VANTOREL_EXE_PATH);
        ACTCTXW description{};
        description.cbSize = sizeof(description);
        description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        description.lpSource = program.c_str();
        description.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
        context_ = CreateActCtxW(&description);
        if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) cookie_ = 0;
    }
    // Deactivates before releasing, the reverse of the constructor's order; each step runs only if
    // its own step in the constructor succeeded.
    ~ProgramActivationContext() {
        if (cookie_) DeactivateActCtx(0, cookie_);
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    bool Active() const { return cookie_ != 0; }

private:
    // Both keep their defaults when their step fails, which is what the destructor and Active()
    // test.
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
};

// Casts each UTF-16 unit to a char, to put control and fragment texts into failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// GetWindowRect gives screen coordinates; MapWindowPoints reads the RECT's two corners as two
// POINTs and turns them into the parent's client coordinates, so the result can be compared with
// the parent's client rectangle.
RECT RectIn(HWND parent, HWND control) {
    RECT rc{};
    GetWindowRect(control, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Height of the control's current font in pixels: the font from WM_GETFONT is selected into the
// control's DC for GetTextMetricsW, and the old object is put back before the DC is released.
int FontHeight(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

// Each text measured against its control's rectangle, in the control's own
// font; and the controls of the job area apart from each other and inside
// the window. Returns what does not fit, one line each.
std::vector<std::string> FitProblems(MainWindow& form) {
    std::vector<std::string> problems;
    const int dpi = form.Dpi();
    // Records a failed check with the control's ID and text, so one run lists every problem
    // instead of stopping at the first.
    auto check = [&](bool fits, HWND control, const std::string& what) {
        if (!fits) problems.push_back("control " + std::to_string(GetDlgCtrlID(control)) + " \"" +
                                      Narrow(TextOf(control)) + "\": " + what);
    };
    // A client rectangle starts at 0,0, so right and bottom are the width and height the text must
    // fit in.
    for (const Label* label : {&form.sourceLabel, &form.maskLabel, &form.targetLabel, &form.optionsLabel}) {
        RECT rc{};
        GetClientRect(label->Handle(), &rc);
        const SIZE text = CaptionSizeInControl(label->Handle());
        check(text.cx <= rc.right && text.cy <= rc.bottom, label->Handle(), "the label is smaller than its text");
    }
    for (const CheckBox* box : {&form.subfoldersBox, &form.junctionsBox, &form.ignoreErrorsBox, &form.overwriteBox,
                                &form.overwriteReadOnlyBox, &form.updateBox}) {
        RECT rc{};
        GetClientRect(box->Handle(), &rc);
        const SIZE text = CaptionSizeInControl(box->Handle());
        // A check box's caption starts after the check mark at this DPI and a gap of 4 pixels
        // scaled to it, so all three widths together must fit the client width.
        const int mark = SystemMetricAtDpi(SM_CXMENUCHECK, dpi);
        check(mark + ScaleToDpi(4, dpi) + text.cx <= rc.right, box->Handle(), "the caption is cut off at the right");
        check(text.cy <= rc.bottom, box->Handle(), "the caption is taller than the box");
    }
    {
        RECT rc{};
        GetClientRect(form.copyButton.Handle(), &rc);
        const SIZE text = CaptionSizeInControl(form.copyButton.Handle());
        // The button needs 4 scaled pixels of margin on each side, across and down; its height
        // must hold the taller of the picture and the caption.
        const int edges = 2 * ScaleToDpi(4, dpi);
        check(form.copyButton.ContentWidth() + edges <= rc.right, form.copyButton.Handle(), "picture and caption too wide");
        check(std::max<int>(text.cy, form.copyButton.PictureSize()) + edges <= rc.bottom, form.copyButton.Handle(),
              "picture or caption too tall");
        // The picture must be exactly the 16-pixel size scaled to this DPI.
        check(form.copyButton.PictureSize() == ScaleToDpi(16, dpi), form.copyButton.Handle(), "picture not scaled");
    }
    {
        RECT rc{};
        GetClientRect(form.scheduleButton.Handle(), &rc);
        const SIZE text = CaptionSizeInControl(form.scheduleButton.Handle());
        check(text.cx + 2 * ScaleToDpi(4, dpi) <= rc.right && text.cy <= rc.bottom, form.scheduleButton.Handle(),
              "the caption does not fit the button");
    }
    for (const EditField* field : {&form.sourceField, &form.maskField, &form.targetField}) {
        RECT rc{};
        GetClientRect(field->Handle(), &rc);
        // Edit fields are checked by height only, since their text is typed in and has no fixed
        // width.
        check(FontHeight(field->Handle()) <= rc.bottom, field->Handle(), "the field is lower than its text");
    }
    {
        RECT rc{};
        GetClientRect(form.maskField.Handle(), &rc);
        // The mask field must show "*.*" whole. The width is taken from the status panel's
        // TextWidth, so it is measured in the status panel's font, and it must be strictly less
        // than the field's width.
        check(form.statusPanel.TextWidth(L"*.*") < rc.right, form.maskField.Handle(), "the mask is cut off");
        GetClientRect(form.statusPanel.Handle(), &rc);
        check(FontHeight(form.statusPanel.Handle()) <= rc.bottom, form.statusPanel.Handle(),
              "the status line is lower than its text");
    }
    for (const SpeedButton* button : {&form.browseSourceButton, &form.browseTargetButton}) {
        RECT rc{};
        GetClientRect(button->Handle(), &rc);
        // Each browse button's picture must fit inside the button and be the 16-pixel size scaled
        // to this DPI.
        check(button->PictureSize() <= rc.right && button->PictureSize() <= rc.bottom && button->PictureSize() ==
              ScaleToDpi(16, dpi), button->Handle(), "the picture does not fit the button");
    }
    for (const RichLabel* label : {&form.banner, &form.infoPanel}) {
        RECT rc{};
        GetClientRect(label->Handle(), &rc);
        // Every laid-out fragment of the rich labels must end inside the label's width; only the
        // right edge is checked here.
        for (const RichFragment& fragment : label->Layout().fragments)
            check(fragment.box.right <= rc.right, label->Handle(), "\"" + Narrow(fragment.text) + "\" sticks out");
    }
    {
        RECT rc{};
        GetClientRect(form.banner.Handle(), &rc);
        // The banner's laid-out height must fit as well, which the fragment loop above does not
        // check.
        check(form.banner.Layout().height <= rc.bottom, form.banner.Handle(), "the banner is cut off");
    }
    // The job area: every control inside the window and none on another.
    const std::vector<HWND> job = {form.sourceLabel.Handle(), form.sourceField.Handle(), form.browseSourceButton.Handle(),
                                   form.maskLabel.Handle(), form.maskField.Handle(), form.copyButton.Handle(),
                                   form.scheduleButton.Handle(),
                                   form.targetLabel.Handle(), form.targetField.Handle(), form.browseTargetButton.Handle(),
                                   form.optionsLabel.Handle(), form.subfoldersBox.Handle(), form.junctionsBox.Handle(),
                                   form.ignoreErrorsBox.Handle(), form.overwriteBox.Handle(),
                                   form.overwriteReadOnlyBox.Handle(), form.updateBox.Handle(),
                                   form.progressBar.Handle(), form.statusPanel.Handle()};
    RECT client{};
    GetClientRect(form.Handle(), &client);
    // Each pair is tested once, i before k, so the 19 job controls give 171 pairs. IntersectRect
    // reports only a shared area, so controls whose edges merely touch pass.
    for (size_t i = 0; i < job.size(); ++i) {
        const RECT a = RectIn(form.Handle(), job[i]);
        check(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom, job[i],
              "outside the window");
        for (size_t k = i + 1; k < job.size(); ++k) {
            RECT b = RectIn(form.Handle(), job[k]), both{};
            check(!IntersectRect(&both, &a, &b), job[i], "overlaps control " + std::to_string(GetDlgCtrlID(job[k])));
        }
    }
    return problems;
}

// Ends every line with a newline and gives "" when there are no problems, so one EXPECT_EQ against
// "" prints them all.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// ShowBox is replaced so that any message box answers at once with its default button, or Ok when
// it has none, and a test never waits on a click.
std::unique_ptr<MainWindow> MakeForm() {
    auto form = std::make_unique<MainWindow>(MainWindowArgs{false});
    form->ShowBox = [](const MessageBoxArgs& box) { return box.defaultButton.value_or(Answer::Ok); };
    return form;
}

// --- common controls 6 ---

TEST(CommonControlsTest, TheProgramsManifestBringsVersion6FromTheSystemsStore) {
    // This test program declares nothing: its controls stay the classic ones.
    EXPECT_FALSE(InitCurrentCommonControls());
    // Active on this thread until the test ends, so the controls made below come from the
    // program's manifest.
    ProgramActivationContext program;
    ASSERT_TRUE(program.Active()) << "cannot use the manifest of " << VANTOREL_EXE_PATH;
    // With the context active, the same call must now return true where it returned false before.
    ASSERT_TRUE(InitCurrentCommonControls());
    // The comctl32.dll now loaded must come from the side-by-side store; the path is compared in
    // lower case so the letter case of the folder does not matter.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    std::wstring lower = path;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << Narrow(path);
    // A push button made in the program's context answers what only version 6 knows.
    HWND button = CreateWindowExW(0, L"BUTTON", L"Copy", WS_POPUP | BS_PUSHBUTTON, 0, 0, 80, 24, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    SIZE ideal{};
    // BCM_GETIDEALSIZE must succeed and give a positive width.
    EXPECT_TRUE(SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_GT(ideal.cx, 0);
    // The button has no parent, so it must be destroyed here.
    DestroyWindow(button);
}

// --- the window at a DPI ---

// The window at this process's DPI, in the program's activation context:
// every text fits its control, and a picture of it goes to the artefacts.
// Run by itself at 96 dpi, and by the test below in fresh processes at the
// DPI it set (VANTOREL_EXPECTED_DPI).
TEST(WindowAtTheScreensDpi, EveryTextFitsItsControl) {
    ProgramActivationContext program;
    ASSERT_TRUE(program.Active());
    InitCurrentCommonControls();
    // Empty when this test is run directly; FourScalesInFreshProcesses sets it for each child
    // process.
    const std::wstring expected = EnvironmentValue(L"VANTOREL_EXPECTED_DPI");
    auto form = MakeForm();
    if (!expected.empty()) {
        // Checks the system DPI first, so a setting that did not reach the process fails here and
        // not as a layout problem.
        ASSERT_EQ(ScreenDpi(), std::stoi(expected)) << "the DPI setting did not reach this process";
        EXPECT_EQ(form->Dpi(), std::stoi(expected));
    }
    // Puts text in the status line so that the saved picture shows it.
    form->statusPanel.ShowText(L"Releasing shadow");
    form->Show();
    // Lets the shown window handle its pending messages before anything is measured.
    PumpMessages(10);
    EXPECT_EQ(Joined(FitProblems(*form)), "") << "at " << form->Dpi() << " dpi";
    // The window fits the screen's work area, however high the scale.
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const RECT work = WorkArea();
    // Only the height is compared with the work area.
    EXPECT_LE(window.bottom - window.top, work.bottom - work.top);
    const std::wstring picture =
        SaveWindowPicture(form->Handle(), L"main-window-" + std::to_wstring(form->Dpi()) + L"dpi.png");
    // SaveWindowPicture returns the saved file's path; an empty result means no picture was
    // written.
    EXPECT_FALSE(picture.empty());
}

// The schedule dialog at this process's DPI: every caption fits its
// control, no control stands on another or outside, and a picture of it,
// with two tasks listed, goes to the artefacts.
class TwoTasks final : public TaskScheduler {
public:
    bool TakesDefinitions() override { return true; }
    // Two fixed task names fill the dialog's list; Register and Delete return text without
    // touching any real scheduler, so no task is made.
    std::vector<std::wstring> TaskNames() override { return {L"Nightly copy", L"Weekend copy of the archive"}; }
    std::optional<std::wstring> Register(const std::wstring&, const std::wstring&) override { return L"not here"; }
    std::optional<std::wstring> Delete(const std::wstring&) override { return L"not here"; }
};

TEST(WindowAtTheScreensDpi, ScheduleDialogTextsFit) {
    ProgramActivationContext program;
    ASSERT_TRUE(program.Active());
    InitCurrentCommonControls();
    TwoTasks scheduler;
    ScheduleDialogArgs args;
    args.run.sourceFolder = L"D:\\Data";
    args.run.mask = L"*.*";
    args.run.targetFolder = L"\\\\backup\\share\\Data";
    args.program = L"C:\\Program Files\\Vantorel\\vantorel.exe";
    args.logFolder = L"C:\\ProgramData\\Vantorel\\Logs";
    args.firstDay = L"2026-12-14";
    args.computer = L"FILESERVER";
    ScheduleDialog dialog(args, scheduler);
    dialog.Create(nullptr);
    PumpMessages(10);
    HWND self = dialog.Handle();
    // The dialog's own DPI sets the allowances below.
    const int dpi = WindowDpi(self);
    std::vector<std::string> problems;
    RECT client{};
    GetClientRect(self, &client);
    std::vector<HWND> children;
    // Direct children only, in the order GetWindow walks them.
    for (HWND child = GetWindow(self, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
    // At least 25 controls, so a dialog that failed to build them does not pass with an empty
    // list.
    ASSERT_GE(children.size(), 25u);
    for (size_t i = 0; i < children.size(); ++i) {
        HWND child = children[i];
        const std::string name = std::to_string(GetDlgCtrlID(child)) + " \"" + Narrow(TextOf(child)) + "\"";
        const RECT a = RectIn(self, child);
        if (a.left < 0 || a.top < 0 || a.right > client.right || a.bottom > client.bottom)
            problems.push_back(name + ": outside the dialog");
        for (size_t k = i + 1; k < children.size(); ++k) {
            RECT b = RectIn(self, children[k]), both{};
            if (IntersectRect(&both, &a, &b)) problems.push_back(name + ": overlaps " + std::to_string(GetDlgCtrlID(children[k])));
        }
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        const bool button = lstrcmpiW(className, L"Button") == 0;
        // Check boxes and radio buttons need room for their mark; other buttons count as push
        // buttons below.
        const bool box = button && ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX || (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON);
        const bool label = lstrcmpiW(className, L"Static") == 0 && !(style & SS_NOPREFIX);  // one line, with an access key
        // Edits, lists and every other class have no caption to measure and are skipped.
        if (!box && !label && !button) continue;
        const SIZE text = CaptionSizeInControl(child);
        // Room besides the text: the mark plus a 4-pixel scaled gap for a box, 4 scaled pixels on
        // each side for other buttons, none for labels; the box test comes first because a box is
        // also of class Button.
        const int room = box ? SystemMetricAtDpi(SM_CXMENUCHECK, dpi) + ScaleToDpi(4, dpi)
                             : button ? 2 * ScaleToDpi(4, dpi) : 0;
        // Measured against the window rectangle from RectIn, not against the client area.
        if (text.cx + room > a.right - a.left || text.cy > a.bottom - a.top) problems.push_back(name + ": its text does not fit");
    }
    EXPECT_EQ(Joined(problems), "") << "at " << dpi << " dpi";
    RECT frame{};
    GetWindowRect(self, &frame);
    const RECT work = WorkArea();
    // Every edge of the dialog's frame must lie inside the work area.
    EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right && frame.bottom <= work.bottom)
        << "the dialog is not all on the screen at " << dpi << " dpi";
    EXPECT_FALSE(SaveWindowPicture(self, L"schedule-dialog-" + std::to_wstring(dpi) + L"dpi.png").empty());
}

// The window halfway through a real copy of a small tree, at this process's
// DPI: the bar half full, the status line with the totals and the time
// left, and a picture of it for the artefacts. The copy's clock is the
// test's: each file takes a quarter of a second of it.
uint64_t g_copyMicroseconds = 0;
// Handed to the job status as its clock; it moves only when HalfwayPicture advances it.
uint64_t CopyClock() { return g_copyMicroseconds; }

class HalfwayPicture final : public ForwardingProgress {
public:
    // Forwards every event to the form's job status, so the window updates as it does in a real
    // run, and adds the capture on top.
    HalfwayPicture(MainWindow& form, int64_t files) : ForwardingProgress(form.JobStatus()), form_(form), files_(files) {}
    void FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                      int64_t size) override {
        // The clock advances before forwarding, so the time left on the status line is worked out
        // from test time: after 20 files, 5 seconds have passed.
        g_copyMicroseconds += 250'000;
        ForwardingProgress::FileStarting(counters, folder, name, size);
        // Captures only when the counter equals half of files_, which is 20 for 40 files.
        if (counters.files != files_ / 2) return;
        // Lets the window handle the updates just forwarded, so the bar, the text and the picture
        // show them.
        PumpMessages(5);
        bar = form_.progressBar.Position();
        text = TextOf(form_.statusPanel.Handle());
        picture = SaveWindowPicture(form_.Handle(), L"main-window-copying-" + std::to_wstring(form_.Dpi()) + L"dpi.png");
    }
    int bar = -1;
    std::wstring text, picture;

private:
    // The form must outlive this object.
    MainWindow& form_;
    int64_t files_;
};

TEST(WindowAtTheScreensDpi, HalfwayThroughACopy) {
    ProgramActivationContext program;
    ASSERT_TRUE(program.Active());
    InitCurrentCommonControls();
    auto form = MakeForm();
    form->Show();
    PumpMessages(10);
    const std::wstring folder = FreshTempFolder(L"halfway");
    // The device path below is built from the first two characters, so the folder must start with
    // a drive letter and a colon.
    ASSERT_EQ(folder[1], L':');
    // 40 files of 300 KiB each, so the halfway point falls on the 20th file.
    constexpr int64_t kFiles = 40;
    CreateDirectoryW((folder + L"Quarterly reports").c_str(), nullptr);
    for (int64_t i = 0; i < kFiles; ++i) {
        wchar_t name[64];
        swprintf(name, 64, L"Quarterly reports\\statement %02d.pdf", static_cast<int>(i + 1));
        // CREATE_NEW fails if the file exists; the fresh folder keeps every name new.
        UniqueFileHandle file(CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.Valid());
        const std::string content(300 * 1024, 'x');
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    }
    // The clock is set before Restart, so the start time is read from the test clock at its
    // current value.
    form->JobStatus().SetClock(CopyClock);
    form->JobStatus().Restart();
    HalfwayPicture halfway(*form, kFiles);
    TreeCopyJob job;
    job.devicePath = L"\\\\?\\" + folder.substr(0, 2);  // the drive itself stands in for its snapshot
    job.options.subfolders = true;
    job.options.copyThreads = 1;
    // The progress object lives on this test's stack and must outlive CopyTree.
    job.collaborators.progress = &halfway;
    CopyTree(job, folder + L"Quarterly reports", folder + L"Backup");

    // All 40 files must have been copied, so the capture was taken during a full copy.
    EXPECT_EQ(job.outcome.counters.files, kFiles);
    // Half of the bar's steps, within a twentieth of them either way.
    EXPECT_NEAR(halfway.bar, ProgressBar::kSteps / 2, ProgressBar::kSteps / 20);
    // rfind from position 0 only matches at the start, so the status line must begin with the
    // counts.
    EXPECT_EQ(halfway.text.rfind(L"20 of 40 files, ", 0), 0u) << WideToUtf8(halfway.text);
    EXPECT_NE(halfway.text.find(L" left   Copying: "), std::wstring::npos) << WideToUtf8(halfway.text);
    EXPECT_FALSE(halfway.picture.empty());
}

// LogPixels under HKCU\Control Panel\Desktop, which a process reads as it starts.
class DpiSetting {
public:
    // Reads the current value as a DWORD, if there is one; whether it existed decides what the
    // destructor does.
    DpiSetting() {
        DWORD size = sizeof(saved_);
        hadValue_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &saved_, &size) ==
                    ERROR_SUCCESS;
    }
    // Puts back the saved value, or deletes the value the test wrote when there was none before,
    // so the user's setting is left as it was found.
    ~DpiSetting() {
        if (hadValue_) Set(saved_);
        else RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
    // Writes the value under the current user; the return tells whether the write succeeded.
    static bool Set(DWORD dpi) {
        return RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &dpi, sizeof(dpi)) == ERROR_SUCCESS;
    }

private:
    static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
    static constexpr const wchar_t* kValue = L"LogPixels";
    DWORD saved_ = 0;
    bool hadValue_ = false;
};

TEST(WindowAtTheScreensDpi, FourScalesInFreshProcesses) {
    wchar_t self[MAX_PATH] = {};
    // The test runs its own executable again, once for each DPI.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Made before any change, so the setting is put back even when an ASSERT below returns early.
    DpiSetting restore;
    for (int dpi : {96, 120, 144, 192}) {
        // Written before each child starts, since a process reads it as it starts.
        ASSERT_TRUE(DpiSetting::Set(static_cast<DWORD>(dpi)));
        // Inherited by the child, which then checks that it got this DPI; cleared once the child
        // ends so it affects nothing else in this process.
        SetEnvironmentVariableW(L"VANTOREL_EXPECTED_DPI", std::to_wstring(dpi).c_str());
        // The filter selects the three tests that run at the process's DPI.
        const ChildResult child =
            RunChild(self, L"--gtest_color=no --gtest_filter=WindowAtTheScreensDpi.EveryTextFitsItsControl:"
                           L"WindowAtTheScreensDpi.HalfwayThroughACopy:WindowAtTheScreensDpi.ScheduleDialogTextsFit");
        SetEnvironmentVariableW(L"VANTOREL_EXPECTED_DPI", nullptr);
        ASSERT_TRUE(child.started);
        EXPECT_EQ(child.exitCode, 0u) << dpi << " dpi:\n" << child.output;
        // All three must be reported as passed, because a filter that matched fewer tests would
        // still exit with 0.
        EXPECT_NE(child.output.find("[  PASSED  ] 3 tests"), std::string::npos) << dpi << " dpi:\n" << child.output;
    }
}

// --- WM_DPICHANGED: Wine never sends it, so the test does, with the DPI in the message ---

struct Placement {
    // The window in screen coordinates and each child in client coordinates, in the order
    // GetWindow walks them, so two placements can be compared child by child.
    RECT window;
    std::vector<RECT> controls;
};

Placement PlacementOf(const MainWindow& form) {
    Placement placement;
    GetWindowRect(form.Handle(), &placement.window);
    for (HWND child = GetWindow(form.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        placement.controls.push_back(RectIn(form.Handle(), child));
    return placement;
}

// Lets RECT values be compared with ==, through EqualRect.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Prints position and size, so {7, 9, 107, 59} reads "7,9 100x50".
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

TEST(WindowDpiChange, TakesTheSuggestedRectangleAndLaysOutAtTheNewDpi) {
    auto form = MakeForm();
    const int start = form->Dpi();
    EXPECT_EQ(start, WindowDpi(form->Handle()));
    const Placement before = PlacementOf(*form);
    // Twice the start DPI, so 96 becomes 192.
    const int dpi = start * 2;

    const DWORD style = static_cast<DWORD>(GetWindowLongW(form->Handle(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(form->Handle(), GWL_EXSTYLE));
    // Twice the scale, a little lower than designed: the test screen is not as high.
    const SIZE frame = FrameSizeForClient(ScaleToDpi(kDesignClientWidth, dpi), ScaleToDpi(474, dpi), style, true, exStyle, dpi);
    // A rectangle that differs from the current one, so it is visible whether the window takes it.
    const RECT suggested{7, 9, 7 + frame.cx, 9 + frame.cy};
    // The new DPI goes in both words of wParam and the suggested frame in lParam, the shape in
    // which Windows sends WM_DPICHANGED.
    SendMessageW(form->Handle(), kMessageDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

    EXPECT_EQ(form->Dpi(), dpi);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    // The window must take the suggested rectangle exactly.
    EXPECT_TRUE(window == suggested) << Text(window) << " suggested " << Text(suggested);
    // Fonts, pictures, the status line and the rich labels at the new DPI.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->sourceLabel.Handle(), WM_GETFONT, 0, 0)), sizeof(font), &font);
    // A negative height asks for that character height: 8 points at 192 dpi is MulDiv(8, 192, 72)
    // = 21 pixels, so -21.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, dpi, 72));
    // The source label's font must still be bold after the change.
    EXPECT_GE(font.lfWeight, FW_BOLD);
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->statusPanel.Handle(), WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    EXPECT_EQ(font.lfHeight, -MulDiv(8, dpi, 72));
    EXPECT_EQ(form->copyButton.PictureSize(), ScaleToDpi(16, dpi));
    EXPECT_EQ(form->browseSourceButton.PictureSize(), ScaleToDpi(16, dpi));
    EXPECT_EQ(form->infoPanel.Dpi(), dpi);
    EXPECT_EQ(form->banner.Dpi(), dpi);
    RECT status{};
    GetClientRect(form->statusPanel.Handle(), &status);
    // The status panel's height, taken in window coordinates, must be 18 pixels scaled to the new
    // DPI.
    EXPECT_EQ(RectIn(form->Handle(), form->statusPanel.Handle()).bottom -
                  RectIn(form->Handle(), form->statusPanel.Handle()).top,
              ScaleToDpi(18, dpi));
    const RECT mask = RectIn(form->Handle(), form->maskField.Handle());
    // The mask field's width follows the new DPI as well.
    EXPECT_EQ(mask.right - mask.left, ScaleToDpi(153, dpi));
    // The status line measures in its new font.
    EXPECT_EQ(form->statusPanel.TextWidth(L"Releasing shadow"),
              [&] {
                  // Measures the same text separately, in a new font of 8 at the new DPI selected
                  // into a memory DC; 16 is the length of "Releasing shadow".
                  HDC dc = CreateCompatibleDC(nullptr);
                  UniqueGdiObject scaled(CreateWindowFont(8, false, dpi));
                  HGDIOBJ old = SelectObject(dc, scaled.Get());
                  SIZE size{};
                  GetTextExtentPoint32W(dc, L"Releasing shadow", 16, &size);
                  SelectObject(dc, old);
                  DeleteDC(dc);
                  return static_cast<int>(size.cx);
              }());
    // Every fit check must hold after the change too.
    EXPECT_EQ(Joined(FitProblems(*form)), "") << "at " << dpi << " dpi";

    // Back on the first monitor: the same places as before.
    SendMessageW(form->Handle(), kMessageDpiChanged, MAKEWPARAM(start, start),
                 reinterpret_cast<LPARAM>(&before.window));
    // Back at the start DPI with the first frame, every child must return to its exact first
    // place, so scaling up and down leaves no drift.
    const Placement after = PlacementOf(*form);
    EXPECT_TRUE(after.window == before.window) << Text(after.window) << " was " << Text(before.window);
    // The number of children must match, so that the comparison below can go index by index.
    ASSERT_EQ(after.controls.size(), before.controls.size());
    for (size_t i = 0; i < before.controls.size(); ++i)
        EXPECT_TRUE(after.controls[i] == before.controls[i])
            << "child " << i << ": " << Text(after.controls[i]) << " was " << Text(before.controls[i]);
}

// The narrowest window follows the DPI too.
TEST(WindowDpiChange, NarrowestWidthFollowsTheNewDpi) {
    auto form = MakeForm();
    // Out parameters that ConstrainSize fills with the size limits at the current DPI.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    form->ConstrainSize(minWidth, minHeight, maxWidth, maxHeight);
    const int startWidth = minWidth;
    // One and a half times the DPI, so 96 becomes 144, with the window's size scaled the same way.
    const int dpi = form->Dpi() * 3 / 2;
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    RECT suggested{window.left, window.top, window.left + (window.right - window.left) * 3 / 2,
                   window.top + (window.bottom - window.top) * 3 / 2};
    SendMessageW(form->Handle(), kMessageDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    form->ConstrainSize(minWidth, minHeight, maxWidth, maxHeight);
    // The narrowest width must be at least 455 pixels scaled to the new DPI, and wider than it was
    // before.
    EXPECT_GE(minWidth, ScaleToDpi(455, dpi));
    EXPECT_GT(minWidth, startWidth);
}

}  // namespace
