#include <gtest/gtest.h>
#include <shlobj.h>
#include <commctrl.h>

#include <deque>
#include <stdexcept>

#include "common/abort.h"
#include "resources/resource_ids.h"
#include "common/text.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/schedule_dialog.h"
#include "win32/cancel.h"
#include "win32/message_box.h"
#include "win32/special_folder.h"
#include "testing/paths.h"
#include "testing/ui.h"
#include "win32/ui_metrics.h"

namespace {

// Every test gets a fresh window that does not end the test program when closed,
// and message boxes that are recorded instead of shown.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        MakeForm();
    }
    void TearDown() override { form.reset(); }
    // A fresh window whose boxes are recorded and answered with their default button.
    void MakeForm() {
        form = std::make_unique<MainWindow>(MainWindowArgs{false});
        form->ShowBox = [this](const MessageBoxArgs& args) {
            boxes.push_back(args);
            return args.defaultButton.value_or(Answer::Ok);
        };
        form->ShowSchedule = [this](const ScheduleDialogArgs& args) { schedules.push_back(args); };
        // The batch runs here leave the machine's event log and its sources
        // alone; batch_event_test.cpp checks what reaches them.
        form->RegisterAsEventSource = [] { return DWORD{0}; };
        form->WriteEvent = [](const EventEntry&) { return DWORD{0}; };
    }
    RECT ClientRect() const {
        RECT rc{};
        GetClientRect(form->Handle(), &rc);
        return rc;
    }
    RECT RectInClient(HWND control) const {
        RECT rc{};
        GetWindowRect(control, &rc);
        MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    void Command(int id) { SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    std::unique_ptr<MainWindow> form;
    std::vector<MessageBoxArgs> boxes;
    std::vector<ScheduleDialogArgs> schedules;
};

TEST_F(MainWindowTest, StartsWithTheDefaults) {
    EXPECT_EQ(form->sourceField.Text(), SpecialFolderPath(CSIDL_PERSONAL));
    EXPECT_EQ(form->targetField.Text(), SpecialFolderPath(CSIDL_DESKTOP));
    EXPECT_FALSE(form->sourceField.Text().empty());
    EXPECT_FALSE(form->targetField.Text().empty());
    EXPECT_EQ(form->maskField.Text(), L"*.*");
    EXPECT_TRUE(form->subfoldersBox.Checked());
    EXPECT_FALSE(form->junctionsBox.Checked());
    EXPECT_FALSE(form->ignoreErrorsBox.Checked());
    EXPECT_FALSE(form->overwriteBox.Checked());
    EXPECT_FALSE(form->overwriteReadOnlyBox.Checked());
    EXPECT_FALSE(form->updateBox.Checked());
    EXPECT_EQ(form->statusPanel.Text(), L"");
    EXPECT_EQ(TextOf(form->Handle()), L"Vantorel");
    EXPECT_FALSE(form->batchMode);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

// The window's texts, each with its access key marked by "&" (none for the
// options group's label, which names no one control). The texts shown are
// the design's, unchanged: the mark only underlines a letter of them.
struct CaptionCase {
    int id;
    const wchar_t* marked;
    const wchar_t* shown;
};
const CaptionCase kCaptions[] = {
    {kIdLabelFrom, L"Copy &from:", L"Copy from:"},
    {kIdLabelMask, L"File &mask:", L"File mask:"},
    {kIdLabelTo, L"Copy &to:", L"Copy to:"},
    {kIdLabelOptions, L"Options:", L"Options:"},
    {kIdCopyButton, L"&Copy", L"Copy"},
    {kIdSchedule, L"Sc&hedule...", L"Schedule..."},
    {kIdSubfolders, L"Copy &subdirectories (/s)", L"Copy subdirectories (/s)"},
    {kIdJunctions, L"Parse &Junctions (/j)", L"Parse Junctions (/j)"},
    {kIdIgnoreErrors, L"&Ignore errors (/i)", L"Ignore errors (/i)"},
    {kIdOverwrite, L"Overwrite existing files (/&y)", L"Overwrite existing files (/y)"},
    {kIdOverwriteReadOnly, L"Overwrite &read-only files (/r)", L"Overwrite read-only files (/r)"},
    {kIdUpdate, L"&Update (/u)", L"Update (/u)"},
};

// The text as a control shows it: "&" marks the next letter.
std::wstring ShownText(const std::wstring& marked) {
    std::wstring shown;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == L'&' && i + 1 < marked.size()) ++i;
        shown += marked[i];
    }
    return shown;
}

TEST_F(MainWindowTest, CaptionsOfLabelsBoxesAndButton) {
    for (const CaptionCase& c : kCaptions) {
        HWND control = GetDlgItem(form->Handle(), c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(TextOf(control), c.marked);
        EXPECT_EQ(ShownText(TextOf(control)), c.shown);
    }
    // Labels without an access key show "&" as itself; those with one mark it.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(form->Handle(), kIdLabelOptions), GWL_STYLE) & SS_NOPREFIX);
    EXPECT_FALSE(GetWindowLongW(GetDlgItem(form->Handle(), kIdLabelFrom), GWL_STYLE) & SS_NOPREFIX);
}

// Every field, button and option in reading order: left to right, top to
// bottom, the browse buttons beside their fields.
const int kTabOrder[] = {kIdSourceFolder,  kIdBrowseSource,         kIdMask,      kIdCopyButton, kIdSchedule, kIdTargetFolder,
                         kIdBrowseTarget,     kIdSubfolders,       kIdJunctions, kIdIgnoreErrors, kIdOverwrite,
                         kIdOverwriteReadOnly, kIdUpdate};

TEST_F(MainWindowTest, TabReachesEveryFieldButtonAndOptionInReadingOrder) {
    form->Show();
    PumpMessages(3);
    SetFocus(GetDlgItem(form->Handle(), kTabOrder[0]));
    for (size_t i = 1; i <= std::size(kTabOrder); ++i) {
        MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0};
        ASSERT_TRUE(IsDialogMessageW(form->Handle(), &tab));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), kTabOrder[i % std::size(kTabOrder)]) << "Tab " << i;
    }
    // Shift+Tab goes back the same way.
    SetFocus(GetDlgItem(form->Handle(), kIdBrowseTarget));
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(form->Handle(), GetFocus(), TRUE)), kIdTargetFolder);
    // Reading order also for the controls' places: each is right of or below the one before.
    RECT before = RectInClient(GetDlgItem(form->Handle(), kTabOrder[0]));
    for (size_t i = 1; i < std::size(kTabOrder); ++i) {
        const RECT next = RectInClient(GetDlgItem(form->Handle(), kTabOrder[i]));
        EXPECT_TRUE(next.left >= before.right || next.top >= before.top + (before.bottom - before.top) / 2)
            << "control " << kTabOrder[i] << " stands before the one Tab left";
        before = next;
    }
}

struct AccessKeyCase {
    wchar_t key;
    int focused;     // where the focus goes
    int toggles;     // the option box it ticks, or 0
    bool copies;     // runs the Copy command
};
const AccessKeyCase kAccessKeys[] = {
    {L'f', kIdSourceFolder, 0, false},       {L'm', kIdMask, 0, false},      {L't', kIdTargetFolder, 0, false},
    {L'c', kIdCopyButton, 0, true},     {L's', kIdSubfolders, kIdSubfolders, false},
    {L'j', kIdJunctions, kIdJunctions, false}, {L'i', kIdIgnoreErrors, kIdIgnoreErrors, false},
    {L'y', kIdOverwrite, kIdOverwrite, false},           {L'r', kIdOverwriteReadOnly, kIdOverwriteReadOnly, false},
    {L'u', kIdUpdate, kIdUpdate, false},         {L'h', kIdSchedule, 0, false},
};

TEST_F(MainWindowTest, AltAndTheUnderlinedLetterReachEachControl) {
    int copies = 0;
    form->copyAction.onExecute = [&] { ++copies; };
    form->Show();
    PumpMessages(3);
    for (const AccessKeyCase& c : kAccessKeys) {
        SetFocus(form->maskField.Handle());
        if (c.focused == kIdMask) SetFocus(form->targetField.Handle());
        const int copiesBefore = copies;
        const bool checkedBefore = c.toggles && IsDlgButtonChecked(form->Handle(), c.toggles) == BST_CHECKED;
        MSG alt{GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(c.key), 1 << 29};
        ASSERT_TRUE(IsDialogMessageW(form->Handle(), &alt)) << static_cast<char>(c.key);
        PumpMessages(2);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focused) << "Alt+" << static_cast<char>(c.key);
        if (c.toggles) {
            EXPECT_NE(IsDlgButtonChecked(form->Handle(), c.toggles) == BST_CHECKED, checkedBefore)
                << "Alt+" << static_cast<char>(c.key);
        }
        EXPECT_EQ(copies - copiesBefore, c.copies ? 1 : 0) << "Alt+" << static_cast<char>(c.key);
    }
    // Each letter is taken once in the window.
    for (size_t i = 0; i < std::size(kAccessKeys); ++i)
        for (size_t k = i + 1; k < std::size(kAccessKeys); ++k) EXPECT_NE(kAccessKeys[i].key, kAccessKeys[k].key);
}

TEST_F(MainWindowTest, BrowseButtonsTakeTheFocusAndSpacePressesThem) {
    std::vector<std::wstring> titles;
    form->BrowseFolder = [&](const FolderBrowserArgs& browse) -> std::optional<std::wstring> {
        titles.push_back(browse.title);
        return std::nullopt;
    };
    form->Show();
    PumpMessages(3);
    for (HWND button : {form->browseSourceButton.Handle(), form->browseTargetButton.Handle()}) {
        EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);
        SetFocus(button);
        EXPECT_EQ(GetFocus(), button);
        const size_t before = titles.size();
        SendMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
        EXPECT_EQ(titles.size(), before) << "pressed before the key came up";
        SendMessageW(button, WM_KEYUP, VK_SPACE, 0);
        EXPECT_EQ(titles.size(), before + 1);
    }
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], L"Select the directory where you want to copy from:");
    EXPECT_EQ(titles[1], L"Select the directory where you want to copy to:");
}

TEST_F(MainWindowTest, MenuBarHasThreeEntriesWithoutDropDowns) {
    HMENU menu = GetMenu(form->Handle());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    const wchar_t* captions[] = {L"Exit", L"Copy", L"About"};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[32] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
        EXPECT_STREQ(text, captions[i]);
        EXPECT_EQ(GetSubMenu(menu, i), nullptr);
    }
}

// Schedule... takes the job as the window holds it; the dialog adds the
// options of a run at night.
TEST_F(MainWindowTest, ScheduleOpensTheDialogWithTheWindowsJob) {
    form->sourceField.SetText(L"D:\\Data");
    form->maskField.SetText(L"*.docx");
    form->targetField.SetText(L"\\\\backup\\share");
    form->junctionsBox.SetChecked(true);
    form->overwriteBox.SetChecked(true);
    form->updateBox.SetChecked(true);
    SendMessageW(form->scheduleButton.Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(schedules.size(), 1u);
    const ScheduleDialogArgs& args = schedules[0];
    EXPECT_EQ(args.run.sourceFolder, L"D:\\Data");
    EXPECT_EQ(args.run.mask, L"*.docx");
    EXPECT_EQ(args.run.targetFolder, L"\\\\backup\\share");
    EXPECT_TRUE(args.run.subfolders);
    EXPECT_TRUE(args.run.parseJunctions);
    EXPECT_FALSE(args.run.ignoreErrors);
    EXPECT_TRUE(args.run.overwrite);
    EXPECT_TRUE(args.run.update);
    // The program that runs this test stands in for the program.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(args.program, self);
    EXPECT_EQ(args.logFolder, SpecialFolderPath(CSIDL_COMMON_APPDATA) + L"\\Vantorel\\Logs");
    EXPECT_EQ(args.firstDay.size(), 10u);
    EXPECT_FALSE(args.computer.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, NoButtonIsTheDefault) {
    LONG style = GetWindowLongW(form->copyButton.Handle(), GWL_STYLE);
    EXPECT_NE(style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

TEST_F(MainWindowTest, ClientAreaHasTheDesignedSizeAndRegions) {
    RECT client = ClientRect();
    EXPECT_EQ(client.right, Scale(495));
    EXPECT_EQ(client.bottom, Scale(474 + 18));  // and the progress bar's row

    RECT status = RectInClient(form->statusPanel.Handle());
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.bottom - status.top, Scale(18));
    EXPECT_EQ(status.right - status.left, client.right);
    EXPECT_EQ(form->statusPanel.Width(), client.right);
    EXPECT_TRUE(GetWindowLongW(form->statusPanel.Handle(), GWL_STYLE) & SS_SUNKEN);

    RECT banner = RectInClient(form->banner.Handle());
    RECT info = RectInClient(form->infoPanel.Handle());
    EXPECT_EQ(banner.top, 0);
    EXPECT_EQ(info.top, banner.bottom);
    // Between the groups and the status line, the progress bar's row: the
    // bar as wide as the groups, empty, its range ready.
    RECT bar = RectInClient(form->progressBar.Handle());
    EXPECT_EQ(bar.left, Scale(4));
    EXPECT_EQ(bar.right, client.right - Scale(4));
    EXPECT_EQ(bar.bottom - bar.top, Scale(12));
    EXPECT_GE(bar.top, status.top - Scale(18));
    EXPECT_LE(bar.bottom, status.top);
    EXPECT_EQ(form->progressBar.Position(), 0);
    EXPECT_EQ(form->progressBar.Maximum(), ProgressBar::kSteps);
    const int jobBottom = status.top - Scale(18);
    // Options group ends 4 pixels of white frame above the bar's row.
    RECT lastBox = RectInClient(form->overwriteReadOnlyBox.Handle());
    EXPECT_EQ(lastBox.top, jobBottom - Scale(4) - Scale(61) + Scale(40));
    // The sixth box stands below Ignore errors, in the same row.
    RECT update = RectInClient(form->updateBox.Handle());
    EXPECT_EQ(update.top, lastBox.top);
    EXPECT_GE(update.left, lastBox.right);
    EXPECT_EQ(update.left, std::max(RectInClient(form->ignoreErrorsBox.Handle()).left, lastBox.right + Scale(4)));
    EXPECT_LE(update.right, client.right - Scale(4));
    // The job area is 199 pixels high at 96 dpi: the info panel takes the
    // rest, and shows its whole text.
    EXPECT_EQ(info.bottom, jobBottom - Scale(199));
    EXPECT_LE(form->infoPanel.Layout().height, info.bottom - info.top);
}

TEST_F(MainWindowTest, WideningStretchesTheFoldersAndKeepsBrowseButtonsRight) {
    RECT before = RectInClient(form->sourceField.Handle());
    RECT buttonBefore = RectInClient(form->browseSourceButton.Handle());
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    SetWindowPos(form->Handle(), nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT after = RectInClient(form->sourceField.Handle());
    RECT buttonAfter = RectInClient(form->browseSourceButton.Handle());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right - before.right, 100);
    EXPECT_EQ(buttonAfter.left - buttonBefore.left, 100);
    EXPECT_EQ(ClientRect().right - buttonAfter.right, ClientRect().right - 100 - buttonBefore.right);
    EXPECT_EQ(RectInClient(form->targetField.Handle()).right - after.right, 0);
    EXPECT_EQ(RectInClient(form->maskField.Handle()).right - RectInClient(form->maskField.Handle()).left,
              Scale(153));
}

TEST_F(MainWindowTest, NarrowingStopsWhereTheLastColumnStillFits) {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    form->ConstrainSize(minWidth, minHeight, maxWidth, maxHeight);
    RECT box = RectInClient(form->ignoreErrorsBox.Handle());
    const RECT update = RectInClient(form->updateBox.Handle());
    if (update.right > box.right) box = update;
    // 340 + 105 + 10 at 96 dpi, or more when the font widened the boxes.
    EXPECT_EQ(minWidth, std::max<int>(Scale(445), box.right - Scale(4)) + Scale(10));
    EXPECT_GE(minWidth, Scale(455));
    EXPECT_EQ(minHeight, 0);
    EXPECT_EQ(maxWidth, 0);
    EXPECT_EQ(maxHeight, 0);

    RECT window{};
    GetWindowRect(form->Handle(), &window);
    SetWindowPos(form->Handle(), nullptr, 0, 0, 120, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ClientRect().right, minWidth);
    for (HWND last : {form->ignoreErrorsBox.Handle(), form->updateBox.Handle()})
        EXPECT_LE(RectInClient(last).right + Scale(10) - Scale(4), ClientRect().right);
}

TEST_F(MainWindowTest, ShortWindowLetsTheInfoPanelScroll) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    SetWindowPos(form->Handle(), nullptr, 0, 0, window.right - window.left, Scale(420), SWP_NOMOVE | SWP_NOZORDER);
    SCROLLINFO info{sizeof(info), SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(form->infoPanel.Handle(), SB_VERT, &info));
    EXPECT_GT(info.nMax + 1, static_cast<int>(info.nPage));
    SendMessageW(form->infoPanel.Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_GT(form->infoPanel.ScrollPosition(), 0);
    SendMessageW(form->infoPanel.Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(form->infoPanel.ScrollPosition(), 0);
}

TEST_F(MainWindowTest, AboutShowsNameVersionAndCopyright) {
    Command(kIdMenuAbout);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Information);
    EXPECT_EQ(boxes[0].text.rfind(L"Vantorel V2.02 ", 0), 0u) << std::string(boxes[0].text.begin(), boxes[0].text.end());
    EXPECT_NE(boxes[0].text.find(L"Copyright"), std::wstring::npos);
    EXPECT_EQ(boxes[0].text.find(L'\r'), std::wstring::npos);
    EXPECT_EQ(boxes[0].buttons, std::vector<Answer>{Answer::Ok});
    EXPECT_EQ(boxes[0].defaultButton, Answer::Ok);
    EXPECT_EQ(boxes[0].cancelButton, Answer::Ok);
    EXPECT_EQ(boxes[0].timeoutSeconds, 0);
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
    HWND hwnd = form->Handle();
    Command(kIdMenuExit);
    PumpMessages(3);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MainWindowTest, CopyButtonAndMenuRunTheCopyAction) {
    int runs = 0;
    form->copyAction.onExecute = [&] { ++runs; };
    Command(kIdMenuCopy);
    SendMessageW(form->copyButton.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainWindowTest, ExceptionInAHandlerIsShownAndTheWindowStays) {
    form->copyAction.onExecute = [] { throw std::runtime_error("ERROR disk on fire"); };
    Command(kIdMenuCopy);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes[0].text, L"ERROR disk on fire");
    EXPECT_TRUE(IsWindow(form->Handle()));

    form->copyAction.onExecute = [] { throw EAbort(); };
    Command(kIdMenuCopy);
    EXPECT_EQ(boxes.size(), 1u);  // the silent abort shows nothing
    EXPECT_TRUE(IsWindow(form->Handle()));
}

TEST_F(MainWindowTest, BrowseButtonsAskForAFolderAndKeepTheFieldOnCancel) {
    struct Case {
        int button;
        EditField MainWindow::*field;
        const wchar_t* title;
    } const cases[] = {
        {kIdBrowseSource, &MainWindow::sourceField, L"Select the directory where you want to copy from:"},
        {kIdBrowseTarget, &MainWindow::targetField, L"Select the directory where you want to copy to:"},
    };
    for (const Case& c : cases) {
        EditField& field = (*form).*c.field;
        field.SetText(L"C:\\windows");
        std::vector<FolderBrowserArgs> asked;
        std::optional<std::wstring> answer;
        form->BrowseFolder = [&](const FolderBrowserArgs& args) {
            asked.push_back(args);
            return answer;
        };
        Command(c.button);  // cancelled
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, c.title);
        EXPECT_EQ(asked[0].root, SpecialFolderPath(CSIDL_DESKTOP));
        EXPECT_EQ(asked[0].startFolder, L"C:\\windows");
        EXPECT_EQ(asked[0].owner, form->Handle());
        EXPECT_EQ(field.Text(), L"C:\\windows");

        answer = L"C:\\users";
        // A real click on the flat button: down and up inside it.
        HWND button = GetDlgItem(form->Handle(), c.button);
        SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(field.Text(), L"C:\\users");
    }
}

TEST_F(MainWindowTest, BrowseButtonReleasedOutsideDoesNothing) {
    int asked = 0;
    form->BrowseFolder = [&](const FolderBrowserArgs&) -> std::optional<std::wstring> {
        ++asked;
        return std::nullopt;
    };
    HWND button = form->browseSourceButton.Handle();
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_EQ(asked, 0);
}

TEST_F(MainWindowTest, ClickingALinkOpensItsPage) {
    std::vector<std::string> opened;
    form->OpenWebPage = [&](const std::string& address) { opened.push_back(address); };
    form->Show();
    PumpMessages(3);
    const RichLayout& layout = form->infoPanel.Layout();
    int clicked = 0;
    for (const RichFragment& fragment : layout.fragments) {
        if (fragment.link.empty()) continue;
        int x = (fragment.box.left + fragment.box.right) / 2;
        int y = (fragment.box.top + fragment.box.bottom) / 2 - form->infoPanel.ScrollPosition();
        SendMessageW(form->infoPanel.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ++clicked;
    }
    ASSERT_EQ(clicked, 7);
    ASSERT_EQ(opened.size(), 7u);
    EXPECT_EQ(opened[0], "https://orrindale.example/vantorel/help/");  // "batch"
    EXPECT_EQ(opened[1], "https://orrindale.example/vantorel/help/");  // "help"
    // A click on plain text opens nothing.
    SendMessageW(form->infoPanel.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Scale(5), Scale(6)));
    EXPECT_EQ(opened.size(), 7u);
}

TEST_F(MainWindowTest, AnchorClickOpensOnlyKnownKeys) {
    std::vector<std::string> opened;
    form->OpenWebPage = [&](const std::string& address) { opened.push_back(address); };
    form->OpenInfoLink("HeLp");
    form->OpenInfoLink("unknown");
    form->OpenInfoLink("");
    form->OpenInfoLink("DriftSync");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://orrindale.example/vantorel/help/");
    EXPECT_EQ(opened[1], "https://orrindale.example/driftsync/");
}

TEST_F(MainWindowTest, StatusLineTakesUnicodeAndMeasuresText) {
    form->statusPanel.ShowText(L"Копирование: 日本語 & more");
    EXPECT_EQ(form->statusPanel.Text(), L"Копирование: 日本語 & more");
    int shortWidth = form->statusPanel.TextWidth(L"abc");
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(form->statusPanel.TextWidth(L"abcabcabc"), shortWidth);
    EXPECT_EQ(form->statusPanel.TextWidth(L""), 0);
}

// --- batch mode, in process: the Copy action records what it saw ---

struct Seen {
    std::wstring caption;
    bool enabled = true;
    bool batchMode = false;
};

// What the window shows for a copy job's questions and its report.
TEST(CopyJobBoxes, QuestionsAndReportHaveTheirButtons) {
    const MessageBoxArgs overwrite = OverwriteQuestionBox(L"Do you want to overwrite:\r   D:\\x\\a.txt");
    EXPECT_EQ(overwrite.kind, MessageKind::Confirmation);
    EXPECT_EQ(overwrite.text, L"Do you want to overwrite:\r   D:\\x\\a.txt");
    EXPECT_EQ(overwrite.buttons,
              (std::vector<Answer>{Answer::Yes, Answer::No, Answer::Cancel, Answer::NoToAll, Answer::YesToAll}));
    EXPECT_EQ(overwrite.defaultButton, Answer::Yes);
    EXPECT_EQ(overwrite.cancelButton, Answer::Cancel);

    const MessageBoxArgs error = CopyErrorQuestionBox(L"Could not copy");
    EXPECT_EQ(error.kind, MessageKind::Error);
    EXPECT_EQ(error.buttons, (std::vector<Answer>{Answer::Cancel, Answer::Ignore, Answer::All}));
    EXPECT_FALSE(error.defaultButton.has_value());
    EXPECT_EQ(error.cancelButton, Answer::Cancel);

    const MessageBoxArgs report = ReportBox(L"Copied 2 files, 1 dirs, 10.00 B.", false, false);
    EXPECT_EQ(report.kind, MessageKind::Information);
    EXPECT_EQ(report.text, L"Copied 2 files, 1 dirs, 10.00 B.");
    EXPECT_EQ(report.buttons, std::vector<Answer>{Answer::Ok});
    EXPECT_EQ(report.defaultButton, Answer::Ok);
    EXPECT_EQ(report.timeoutSeconds, 5);
    EXPECT_EQ(ReportBox(L"x", true, false).kind, MessageKind::Warning);

    // In batch mode the report offers to close the program, which is what
    // happens when nobody answers.
    const MessageBoxArgs batch = ReportBox(L"Copied 2 files, 1 dirs, 10.00 B.", false, true);
    EXPECT_EQ(batch.text, L"Copied 2 files, 1 dirs, 10.00 B.\rClosing program... (CANCEL to stop)");
    EXPECT_EQ(batch.buttons, (std::vector<Answer>{Answer::Ok, Answer::Cancel}));
    EXPECT_EQ(batch.defaultButton, Answer::Ok);
    EXPECT_EQ(batch.cancelButton, Answer::Cancel);
    EXPECT_EQ(batch.timeoutSeconds, 5);
}

class BatchModeTest : public MainWindowTest {
protected:
    void RecordCopy(std::function<void()> then = {}) {
        form->copyAction.onExecute = [this, then] {
            seen.push_back(Seen{TextOf(form->Handle()), IsWindowEnabled(form->Handle()) != FALSE, form->batchMode});
            if (then) then();
        };
    }
    void ExpectRestored() {
        EXPECT_EQ(TextOf(form->Handle()), L"Vantorel");
        EXPECT_TRUE(IsWindowEnabled(form->Handle()));
        EXPECT_FALSE(form->batchMode);
    }
    std::vector<Seen> seen;
};

struct BatchCase {
    std::vector<std::wstring> parameters;  // after the program
    const wchar_t* fromDir;
    const wchar_t* fromMask;
    const wchar_t* toDir;
    bool s, j, i, y, r, u;
};

const BatchCase kBatchCases[] = {
    {{L"c:\\*.*", L"d:\\", L"/s"}, L"c:\\", L"*.*", L"d:\\", true, false, false, false, false, false},
    {{L"c:\\*.*", L"d:\\"}, L"c:\\", L"*.*", L"d:\\", false, false, false, false, false, false},
    {{L"c:\\my files\\*.*", L"d:\\back up", L"/s", L"/u"}, L"c:\\my files\\", L"*.*", L"d:\\back up", true, false,
     false, false, false, true},
    {{L"c:\\data", L"e:\\x", L"/J", L"/i", L"/y-", L"/R", L"/U-"}, L"c:\\", L"data", L"e:\\x", false, true, true, false,
     true, false},
};

TEST_F(BatchModeTest, FillsFieldsAndRunsCopyWithTheWindowDisabled) {
    for (const BatchCase& c : kBatchCases) {
        seen.clear();
        RecordCopy();
        std::vector<std::wstring> parameters{L"vantorel.exe"};
        parameters.insert(parameters.end(), c.parameters.begin(), c.parameters.end());
        form->RunBatchModeFrom(parameters);

        SCOPED_TRACE(testing::Message() << "case with " << c.parameters.size() << " parameters");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, L"Vantorel (Batch Mode)");
        EXPECT_FALSE(seen[0].enabled);
        EXPECT_TRUE(seen[0].batchMode);
        ExpectRestored();
        EXPECT_EQ(form->sourceField.Text(), c.fromDir);
        EXPECT_EQ(form->maskField.Text(), c.fromMask);
        EXPECT_EQ(form->targetField.Text(), c.toDir);
        EXPECT_EQ(form->subfoldersBox.Checked(), c.s);
        EXPECT_EQ(form->junctionsBox.Checked(), c.j);
        EXPECT_EQ(form->ignoreErrorsBox.Checked(), c.i);
        EXPECT_EQ(form->overwriteBox.Checked(), c.y);
        EXPECT_EQ(form->overwriteReadOnlyBox.Checked(), c.r);
        EXPECT_EQ(form->updateBox.Checked(), c.u);
    }
}

// Wrong input stops the run before the job, and the box names what was wrong.
TEST_F(BatchModeTest, CommandLineThatCannotBeUsedCopiesNothing) {
    struct Case {
        std::vector<std::wstring> parameters;
        const wchar_t* said;
    } cases[] = {{{L"vantorel.exe", L"/s"}, L"no source folder."},
                 {{L"vantorel.exe", L"c:\\*.*", L"/s"}, L"no target folder."},
                 {{L"vantorel.exe", L"/s", L"c:\\*.*", L"d:\\"}, L"no source folder."},
                 {{L"vantorel.exe", L"", L"t:\\out", L"x"}, L"no source folder."},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\back", L"up", L"/s"}, L"\"up\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/s", L"up"}, L"\"up\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/x:*.tmp", L"/s", L"up"}, L"\"up\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/t:0"}, L"/t \"0\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/t:65"}, L"/t \"65\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/t:abc", L"/s"}, L"/t \"abc\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/t:"}, L"/t \"\""},
                 {{L"vantorel.exe", L"s:\\data\\*.*", L"t:\\out", L"/t", L"/s"}, L"/t \"\""}};
    for (const Case& c : cases) {
        MakeForm();  // the last case closed its window
        boxes.clear();
        seen.clear();
        RecordCopy();
        std::wstring commandLine;
        for (const std::wstring& parameter : c.parameters) commandLine += L"[" + parameter + L"]";
        SCOPED_TRACE(WideToUtf8(commandLine));
        form->RunBatchModeFrom(c.parameters);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(form->ExitCode(), static_cast<int>(JobExit::kCommandLine));
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty()) {
            EXPECT_NE(boxes[0].text.find(c.said), std::wstring::npos) << WideToUtf8(boxes[0].text);
        }
        ExpectRestored();
        // With nothing to run, the program ends.
        const HWND window = form->Handle();
        PumpMessages(3);
        EXPECT_FALSE(IsWindow(window));
    }
}

// /b and /x have no boxes in the window: batch mode keeps them for the job.
TEST_F(BatchModeTest, LeaveOutSwitchesAreKeptForTheJob) {
    struct Case {
        std::vector<std::wstring> switches;
        bool systemList;
        std::vector<std::wstring> names;
    } const cases[] = {
        {{L"/s"}, false, {}},
        {{L"/s", L"/b"}, true, {}},
        {{L"/B", L"/x:*.tmp;~$*;node_modules"}, true, {L"*.tmp", L"~$*", L"node_modules"}},
        {{L"/x", L"My", L"Folder;", L"*.bak", L"/b-"}, false, {L"My Folder", L"*.bak"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        RecordCopy();
        std::vector<std::wstring> parameters{L"vantorel.exe", L"c:\\*.*", L"d:\\"};
        parameters.insert(parameters.end(), c.switches.begin(), c.switches.end());
        form->RunBatchModeFrom(parameters);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(form->LastBatchRequest().options.leaveOutSystemList, c.systemList);
        EXPECT_EQ(form->LastBatchRequest().options.leaveOutNames, c.names);
    }
}

TEST_F(BatchModeTest, NamesToLeaveOutThatCannotBeUsedCopyNothing) {
    for (const wchar_t* exclude : {L"/x", L"/x:;", L"/x:docs\\old"}) {
        MakeForm();  // the last case closed its window
        boxes.clear();
        seen.clear();
        RecordCopy();
        std::vector<std::wstring> parameters{L"vantorel.exe", L"c:\\*.*", L"d:\\", L"/s", exclude};
        form->RunBatchModeFrom(parameters);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(form->ExitCode(), static_cast<int>(JobExit::kCommandLine));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(L"Cannot use /x ", 0), 0u) << WideToUtf8(boxes[0].text);
        ExpectRestored();
    }
}

TEST_F(BatchModeTest, RestoresTheWindowWhenTheCopyThrows) {
    std::vector<std::wstring> parameters{L"vantorel.exe", L"c:\\*.*", L"d:\\"};

    RecordCopy([] { throw std::runtime_error("ERROR copy failed"); });
    EXPECT_THROW(form->RunBatchModeFrom(parameters), std::runtime_error);
    ExpectRestored();

    RecordCopy([] { throw EAbort(); });
    EXPECT_THROW(form->RunBatchModeFrom(parameters), EAbort);
    ExpectRestored();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].batchMode);
}

// What a message queued before a batch run found when the run handled it.
struct QueuedLook {
    bool handled = false;
    bool enabled = false;
    std::wstring fromDir;
};
QueuedLook g_queuedLook;
MainWindow* g_lookedAt = nullptr;

void CALLBACK LookAtTheWindow(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_queuedLook = {true, IsWindowEnabled(g_lookedAt->Handle()) != FALSE, g_lookedAt->sourceField.Text()};
}

// A person's clicks and keys queued before the batch run are handled while
// it fills the window (its message pass before the job): by then the window
// takes no input. A thread timer, due before the run, stands for them.
TEST_F(BatchModeTest, QueuedMessagesFindTheFilledWindowDisabled) {
    RecordCopy();
    g_lookedAt = form.get();
    g_queuedLook = {};
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, LookAtTheWindow);
    ASSERT_NE(timer, 0u);
    Sleep(50);  // due from now on
    std::vector<std::wstring> parameters{L"vantorel.exe", L"c:\\data\\*.*", L"d:\\"};
    form->RunBatchModeFrom(parameters);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(g_queuedLook.handled) << "the batch run handled no queued message before the job";
    EXPECT_EQ(g_queuedLook.fromDir, L"c:\\data\\");
    EXPECT_FALSE(g_queuedLook.enabled) << "the filled window took input before the batch run disabled it";
    ASSERT_EQ(seen.size(), 1u);
    ExpectRestored();
}

TEST_F(MainWindowTest, ScreenshotOfTheMainWindow) {
    form->statusPanel.ShowText(L"Ready");
    form->Show();
    PumpMessages(10);
    std::wstring path = SaveWindowPicture(form->Handle(), L"main-window.png");
    EXPECT_FALSE(path.empty());
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// --- the status line during a copy: texts of quick copies wait for the frame ---

// The progress text: counters, then the path, shortened to the room left.
TEST(ProgressTextTest, CountersThenThePathShortenedToTheRoom) {
    const std::wstring point = UserNumberSeparators().decimal;
    EXPECT_EQ(ProgressText(CountersText({}), L"Z:\\src\\a.txt", nullptr, 0), L"0 files, 0 dirs, 0" + point + L"000 B   Copying: Z:\\src\\a.txt");
    EXPECT_EQ(ProgressText(CountersText({1, 1, 10}), L"Z:\\src\\sub\\b.txt", nullptr, 0),
              L"1 files, 1 dirs, 10" + point + L"00 B   Copying: Z:\\src\\sub\\b.txt");

    std::vector<std::wstring> measured;
    const TextWidthFunction sixEach = [&](const std::wstring& text) {
        measured.push_back(text);
        return static_cast<int>(text.size()) * 6;
    };
    const std::wstring prefix = L"0 files, 2 dirs, 0" + point + L"000 B   Copying: ";
    // Room for "Z:\src\..\summary.txt" (21 characters) but not for the whole path.
    const int width = static_cast<int>(prefix.size()) * 6 + 10 + 21 * 6;
    EXPECT_EQ(ProgressText(CountersText({0, 2, 0}), L"Z:\\src\\Reports\\2012\\summary.txt", sixEach, width),
              prefix + L"Z:\\src\\..\\summary.txt");
    EXPECT_EQ(measured.front(), prefix);
}

// Once the job knows its totals: what it has done of them, one unit where
// done and all share it, and the time left once there is a figure.
TEST(ProgressTextTest, TotalsAndTimeLeft) {
    const NumberSeparators& user = UserNumberSeparators();
    const std::wstring point = user.decimal, thousands = user.thousands;
    constexpr int64_t kMb = int64_t{1} << 20, kGb = int64_t{1} << 30;
    struct Case {
        CopyCounters done;
        CopyTotals totals;
        std::optional<double> secondsLeft;
        std::wstring text;
    } const cases[] = {
        {{1234, 7, kGb * 12 / 10}, {30000, kGb * 45 / 10}, 180.0,
         L"1" + thousands + L"234 of 30" + thousands + L"000 files, 1" + point + L"2 of 4" + point +
             L"5 GB, about 3 min left"},
        {{5, 1, 500 * 1024}, {10, 2 * kMb}, std::nullopt,
         L"5 of 10 files, 500 KB of 2" + point + L"0 MB"},
        {{0, 0, 0}, {3, 1536}, 4.0, L"0 of 3 files, 0" + point + L"0 B of 1" + point + L"5 KB, a few seconds left"},
        {{3, 0, 1536}, {3, 1536}, 0.0, L"3 of 3 files, 1" + point + L"5 of 1" + point + L"5 KB, a few seconds left"},
    };
    for (const Case& c : cases) EXPECT_EQ(TotalsText(c.done, c.totals, c.secondsLeft), c.text);
}

uint64_t g_fakeMicroseconds = 0;
uint64_t FakeClock() { return g_fakeMicroseconds; }

class StatusLineTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->Show();
        PumpMessages(5);
        g_fakeMicroseconds = 5000000;
        status().SetClock(FakeClock);
        status().Restart();
    }
    StatusLine& status() { return form->JobStatus(); }
    HWND Panel() const { return form->statusPanel.Handle(); }
    // What the screen shows: the control's own text, with nothing left to
    // paint; of a file's text only the file's name.
    std::wstring OnScreen() const {
        EXPECT_FALSE(GetUpdateRect(Panel(), nullptr, FALSE));
        const std::wstring text = TextOf(Panel());
        const size_t copying = text.find(L"Copying: ");
        return copying == std::wstring::npos ? text : text.substr(text.rfind(L'\\') + 1);
    }
    void File(const std::wstring& name, int64_t size, int64_t filesBefore = 0) {
        status().FileStarting({filesBefore, 0, 0}, L"C:\\data\\", name, size);
    }
    void NextFrame() { g_fakeMicroseconds += StatusLine::kFrameMicroseconds; }
};

TEST_F(StatusLineTest, QuickTextsWaitForTheFrameOthersArePaintedAtOnce) {
    status().Step(L"Trying to create a shadow for: C:");
    EXPECT_EQ(OnScreen(), L"Trying to create a shadow for: C:");

    File(L"file 1", 1);  // within the frame of the last paint
    File(L"file 2", kQuickCopyBytes - 1);
    EXPECT_EQ(OnScreen(), L"Trying to create a shadow for: C:");

    NextFrame();
    File(L"file 3", 0);
    EXPECT_EQ(OnScreen(), L"file 3");
    File(L"file 4", 1);
    EXPECT_EQ(OnScreen(), L"file 3");
    // A larger file's text is on screen before its copy starts.
    File(L"large file", kQuickCopyBytes);
    EXPECT_EQ(OnScreen(), L"large file");
    status().FileCopying({0, 0, 5}, L"C:\\data\\", L"large file, half");
    EXPECT_EQ(OnScreen(), L"large file, half");
    status().Step(L"a step");
    EXPECT_EQ(OnScreen(), L"a step");
}

// Files a..d, each text with the count of files before it: texts are built
// and painted only when a frame has passed; the catch-up shows the latest
// one held back, with its own counters.
struct FrameCase {
    const char* name;
    std::vector<bool> nextFrame;          // a frame passes before the file
    std::vector<std::wstring> onScreen;   // after each file
};

TEST_F(StatusLineTest, QuickTextsAreBuiltWhenAFrameIsDueAndTheLatestCatchesUp) {
    const FrameCase cases[] = {
        {"every frame due", {true, true, true, true}, {L"a", L"b", L"c", L"d"}},
        {"none due", {false, false, false, false}, {L"start", L"start", L"start", L"start"}},
        {"every other", {true, false, true, false}, {L"a", L"a", L"c", L"c"}},
        {"only the last", {false, false, false, true}, {L"start", L"start", L"start", L"d"}},
    };
    const std::wstring names[] = {L"a", L"b", L"c", L"d"};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        NextFrame();
        status().Step(L"start");
        std::vector<std::wstring> seen;
        for (int i = 0; i < 4; ++i) {
            if (c.nextFrame[i]) NextFrame();
            File(names[i], 100, i);
            seen.push_back(OnScreen());
        }
        EXPECT_EQ(seen, c.onScreen);
        status().CatchUp();
        EXPECT_EQ(OnScreen(), L"d");
        EXPECT_EQ(TextOf(Panel()).substr(0, 8), L"3 files,");
    }
}

// The queue and the Escape key are looked at once per frame, whatever the
// texts; a press between two looks is taken by the next one.
TEST_F(StatusLineTest, MessagesAndEscapeAreLookedAtOncePerFrame) {
    CancelPlatform saved = CurrentCancelPlatform();
    struct Restore {
        CancelPlatform& platform;
        CancelPlatform saved;
        ~Restore() { platform = saved; }
    } restore{CurrentCancelPlatform(), saved};
    ForgetEscapePolls();
    int looks = 0;
    std::deque<SHORT> keys;
    std::vector<std::wstring> asked;
    CancelPlatform& p = CurrentCancelPlatform();
    p.activeForm = [&] { return form->Handle(); };
    p.foregroundWindow = [&] { return form->Handle(); };
    p.processMessages = [&] { ++looks; };
    p.escapeKeyState = [&]() -> SHORT {
        if (keys.empty()) return 0;
        SHORT state = keys.front();
        keys.pop_front();
        return state;
    };
    p.escapeTyped = nullptr;
    p.beep = [] {};
    p.bringToFront = [] {};
    ProgressState taskbarState = ProgressState::kNone;
    form->ShowOnTaskbar = [&](ProgressState state, uint64_t, uint64_t) { taskbarState = state; };
    std::vector<ProgressState> whileAsked;
    form->ShowBox = [&](const MessageBoxArgs& args) {
        asked.push_back(args.text);
        whileAsked.push_back(taskbarState);
        return Answer::Yes;
    };

    status().Step(L"Trying to create a shadow for: C:");
    EXPECT_EQ(looks, 1);
    for (int i = 0; i < 5; ++i) File(L"file " + std::to_wstring(i), 1);
    File(L"large file", kQuickCopyBytes);
    EXPECT_EQ(OnScreen(), L"large file");  // painted at once all the same
    EXPECT_EQ(looks, 1);

    keys = {1};  // a tap between two looks: only its pressed-since bit is left
    File(L"file 5", 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(looks, 1);
    NextFrame();
    EXPECT_THROW(File(L"file 6", 1), EAbort);
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"Do you want to cancel?"}));
    EXPECT_EQ(whileAsked, std::vector<ProgressState>{ProgressState::kPaused});
    EXPECT_EQ(taskbarState, ProgressState::kNormal);

    // Unattended, Escape asks nothing.
    status().SetEscapeAsks(false);
    keys = {1};
    NextFrame();
    File(L"file 7", 1);
    EXPECT_EQ(asked.size(), 1u);
}

// --- how far the copy is: the bar, the taskbar button and the time left ---

struct TaskbarShown {
    ProgressState state;
    uint64_t done, total;
};

class JobMeterTest : public StatusLineTest {
protected:
    static constexpr int64_t kMb = int64_t{1} << 20;
    void SetUp() override {
        StatusLineTest::SetUp();
        // Wine's bar keeps no state (its PBM_GETSTATE answers "normal"):
        // what the bar is told is read on its way in.
        barStatesTold.clear();
        HWND bar = form->progressBar.Handle();
        barProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordBarState)));
        form->ShowOnTaskbar = [this](ProgressState state, uint64_t done, uint64_t total) {
            taskbar.push_back({state, done, total});
        };
    }
    int Bar() const { return form->progressBar.Position(); }
    // What the status line shows before "Copying: ".
    std::wstring Counts() const {
        const std::wstring text = TextOf(Panel());
        return text.substr(0, text.find(L"   "));
    }
    // Ten files of 1 MB copied in each second after the first `seconds`.
    void CopiedAt(double seconds, int64_t files) {
        g_fakeMicroseconds = start + static_cast<uint64_t>(seconds * 1e6);
        status().FileStarting({files, 0, files * kMb}, L"C:\\data\\", L"f" + std::to_wstring(files), kMb);
    }
    // The state the bar was last told: PBST_NORMAL, PBST_PAUSED or PBST_ERROR.
    static WPARAM BarState() { return barStatesTold.empty() ? PBST_NORMAL : barStatesTold.back(); }
    static LRESULT CALLBACK RecordBarState(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == PBM_SETSTATE) barStatesTold.push_back(wParam);
        return CallWindowProcW(barProcedure, bar, message, wParam, lParam);
    }
    static inline WNDPROC barProcedure = nullptr;
    static inline std::vector<WPARAM> barStatesTold;
    std::vector<TaskbarShown> taskbar;
    uint64_t start = 0;
};

// Counting first, the bar empty; then, told the totals, the bar follows what
// is done, on the taskbar button too, the status line shows the totals and,
// after the first seconds, the time left; the bar never moves back.
TEST_F(JobMeterTest, TheBarFollowsTheCopyAndNeverMovesBack) {
    const std::wstring point = UserNumberSeparators().decimal;
    status().Restart();
    status().FileDeciding({3, 1, 0}, L"C:\\data\\", L"a.txt");
    EXPECT_EQ(TextOf(Panel()), L"3 files, 1 dirs, 0" + point + L"000 B   Counting: C:\\data\\a.txt");
    EXPECT_EQ(Bar(), 0);

    start = g_fakeMicroseconds;
    status().Totals({1000, 1000 * kMb});
    const std::wstring thousand = L"1" + UserNumberSeparators().thousands + L"000";
    CopiedAt(1, 10);
    EXPECT_NEAR(Bar(), 10, 1);
    EXPECT_EQ(Counts(), L"10 of " + thousand + L" files, 10 of " + thousand + L" MB")
        << "a time left in the first seconds";
    CopiedAt(2, 20);
    CopiedAt(3, 30);
    CopiedAt(4, 40);
    EXPECT_NEAR(Bar(), 40, 1);
    EXPECT_EQ(Counts(), L"40 of " + thousand + L" files, 40 of " + thousand + L" MB, about 2 min left");
    ASSERT_FALSE(taskbar.empty());
    EXPECT_EQ(taskbar.back().state, ProgressState::kNormal);
    EXPECT_EQ(taskbar.back().done, static_cast<uint64_t>(Bar()));
    EXPECT_EQ(taskbar.back().total, static_cast<uint64_t>(ProgressBar::kSteps));

    // Fewer than before (a text held back shown late): the bar stays.
    const int reached = Bar();
    CopiedAt(4.5, 35);
    EXPECT_EQ(Bar(), reached);
    // A large file's bytes as they come move it on.
    g_fakeMicroseconds = start + 5'000'000;
    status().FileCopying({40, 0, 60 * kMb}, L"C:\\data\\", L"large");
    EXPECT_GT(Bar(), reached);
    // The bar moves at most ten times a second: a text between stays off it.
    const int moved = Bar();
    g_fakeMicroseconds += JobMeter::kMoveMicroseconds / 2;
    status().FileCopying({40, 0, 80 * kMb}, L"C:\\data\\", L"large");
    EXPECT_EQ(Bar(), moved);
    g_fakeMicroseconds += JobMeter::kMoveMicroseconds / 2;
    status().FileCopying({40, 0, 90 * kMb}, L"C:\\data\\", L"large");
    EXPECT_GT(Bar(), moved);
}

// A question waiting shows as paused and its time is no copy's: the time
// left goes on from where it was. A job that ends badly shows stopped until
// its report closes; one that ends well fills the bar.
TEST_F(JobMeterTest, AQuestionPausesAndABadEndStopsUntilTheReportCloses) {
    const std::wstring thousands = UserNumberSeparators().thousands;
    status().Restart();
    start = g_fakeMicroseconds;
    status().Totals({1000, 1000 * kMb});
    for (int second = 1; second <= 5; ++second) CopiedAt(second, second * 10);
    WPARAM barWhileAsked = 0;
    ProgressState buttonWhileAsked = ProgressState::kNone;
    form->ShowBox = [&](const MessageBoxArgs&) {
        barWhileAsked = BarState();
        buttonWhileAsked = taskbar.back().state;
        g_fakeMicroseconds += 600'000'000;  // ten minutes before the answer
        return Answer::Yes;
    };
    EXPECT_EQ(form->AskDuringJob(OverwriteQuestionBox(L"Do you want to overwrite:\r   D:\\a.txt")), Answer::Yes);
    EXPECT_EQ(barWhileAsked, WPARAM{PBST_PAUSED});
    EXPECT_EQ(buttonWhileAsked, ProgressState::kPaused);
    EXPECT_EQ(BarState(), WPARAM{PBST_NORMAL});
    EXPECT_EQ(taskbar.back().state, ProgressState::kNormal);
    g_fakeMicroseconds += 1'000'000;
    status().FileStarting({60, 0, 60 * kMb}, L"C:\\data\\", L"f60", kMb);
    EXPECT_EQ(Counts(), L"60 of 1" + thousands + L"000 files, 60 of 1" + thousands + L"000 MB, about 2 min left");


    const int reached = Bar();
    form->Meter().Ended(true);
    EXPECT_EQ(BarState(), WPARAM{PBST_ERROR});
    EXPECT_EQ(taskbar.back().state, ProgressState::kError);
    EXPECT_EQ(Bar(), reached);
    form->Meter().Clear();
    EXPECT_EQ(BarState(), WPARAM{PBST_NORMAL});
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(taskbar.back().state, ProgressState::kNone);

    status().Restart();
    status().Totals({100, 100 * kMb});
    form->Meter().Ended(false);
    EXPECT_EQ(Bar(), ProgressBar::kSteps);
    EXPECT_EQ(BarState(), WPARAM{PBST_NORMAL});
}

// A job that cannot copy shows stopped while its box says why, and nothing
// once the box has closed.
TEST_F(JobMeterTest, AJobThatEndsBadlyShowsStoppedWhileItsBoxIsOpen) {
    form->sourceField.SetText(L"Q:\\no such drive");
    form->targetField.SetText(FreshTempFolder(L"meter-target"));
    std::vector<std::pair<WPARAM, ProgressState>> whileShown;
    form->ShowBox = [&](const MessageBoxArgs&) {
        whileShown.push_back({BarState(), taskbar.back().state});
        return Answer::Ok;
    };
    form->RunCopy();
    ASSERT_FALSE(whileShown.empty());
    for (const auto& [bar, button] : whileShown) {
        EXPECT_EQ(bar, WPARAM{PBST_ERROR});
        EXPECT_EQ(button, ProgressState::kError);
    }
    EXPECT_NE(form->LastJob().exit, JobExit::kCopied);
    EXPECT_EQ(BarState(), WPARAM{PBST_NORMAL});
    EXPECT_EQ(taskbar.back().state, ProgressState::kNone);
    EXPECT_EQ(Bar(), 0);
}

TEST_F(StatusLineTest, ClosingTextReplacesAHeldText) {
    File(L"file 1", 1);  // the first text is painted
    EXPECT_EQ(OnScreen(), L"file 1");
    File(L"file 2", 1);
    status().ClosingStep(L"Releasing shadow");
    EXPECT_EQ(OnScreen(), L"Releasing shadow");
    status().CatchUp();
    EXPECT_EQ(OnScreen(), L"Releasing shadow");
}

}  // namespace
