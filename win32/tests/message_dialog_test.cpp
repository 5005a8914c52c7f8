/*
 * Drives the message dialog through RunMessageDialog while a ModalStep callback runs during its
 * modal loop. The callback finds the dialog window of this thread by class, then reads its
 * controls or presses a button and posts keys or mouse messages. It returns false while it still
 * needs another turn and true once it has ended the dialog. Each test then checks the returned
 * Answer against what the callback recorded. Most tests also check that no window of the class is
 * left.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "win32/message_dialog.h"
#include "testing/ui.h"

namespace {

constexpr const wchar_t* kDialogClass = kMessageDialogClass;

// What the open dialog showed, read from its controls.
struct Shown {
    std::wstring caption;
    std::wstring text;
    std::vector<std::wstring> buttons;
    std::vector<bool> isDefault;
    bool centred = false;
};

Shown ReadDialog(HWND dialog) {
    Shown shown;
    shown.caption = TextOf(dialog);
    // The message is taken from the static control with ID 20. Other STATIC children, such as the
    // countdown line, are skipped.
    for (HWND label : ChildrenOfClass(dialog, L"STATIC")) {
        if (GetDlgCtrlID(label) == 20) shown.text = TextOf(label);
    }
    for (HWND button : ChildrenOfClass(dialog, L"BUTTON")) {
        shown.buttons.push_back(TextOf(button));
        // BS_TYPEMASK isolates the button type, so only a BS_DEFPUSHBUTTON counts as the default.
        shown.isDefault.push_back((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    }
    RECT rc{}, work{};
    GetWindowRect(dialog, &rc);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // dx is the left gap minus the right gap inside the work area, and dy does the same
    // vertically. A difference of up to one pixel allows for an odd leftover. Work area 0..1920
    // with a box at 700..1219 gives 700 - 701 = -1, which still counts as centred.
    int dx = (rc.left - work.left) - (work.right - rc.right);
    int dy = (rc.top - work.top) - (work.bottom - rc.bottom);
    shown.centred = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
    return shown;
}

// Returns nullptr when no button caption matches exactly.
HWND ButtonWithText(HWND dialog, const std::wstring& text) {
    for (HWND button : ChildrenOfClass(dialog, L"BUTTON")) {
        if (TextOf(button) == text) return button;
    }
    return nullptr;
}

struct DialogCase {
    MessageKind kind;
    std::vector<Answer> buttons;
    std::optional<Answer> defaultButton;
    const wchar_t* caption;
    std::vector<std::wstring> captions;
    const wchar_t* press;  // caption of the button the test presses
    Answer expected;
};

class MessageDialogTest : public testing::TestWithParam<DialogCase> {};

TEST_P(MessageDialogTest, ShowsButtonsInOrderAndAnswersThePressedOne) {
    const DialogCase& c = GetParam();
    MessageBoxArgs args;
    args.kind = c.kind;
    args.text = L"Файл «отчёт.txt» существует.\rReplace it?";
    args.buttons = c.buttons;
    args.defaultButton = c.defaultButton;
    Shown shown;
    ModalStep step([&] {
        HWND dialog = FindThreadWindow(kDialogClass);
        if (!dialog) return false;
        shown = ReadDialog(dialog);
        // Only the five-button Warning case takes this branch.
        if (c.buttons.size() == 5) {  // the widest box, kept as a picture for people to look at
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveWindowPicture(dialog, L"message-dialog.png");
        }
        SendMessageW(ButtonWithText(dialog, c.press), BM_CLICK, 0, 0);
        return true;
    });
    Answer answer = RunMessageDialog(args);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(shown.caption, c.caption);
    EXPECT_EQ(shown.text, L"Файл «отчёт.txt» существует.\r\nReplace it?");
    EXPECT_EQ(shown.buttons, c.captions);
    EXPECT_TRUE(shown.centred);
    // The loop is bounded by both sizes, so a missing button cannot index past isDefault. An empty
    // defaultButton never equals a button, so in the Error case without a default no button may be
    // the default.
    for (size_t i = 0; i < c.buttons.size() && i < shown.isDefault.size(); ++i) {
        EXPECT_EQ(shown.isDefault[i], c.defaultButton == c.buttons[i]) << i;
    }
    EXPECT_EQ(FindThreadWindow(kDialogClass), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageDialogTest,
    testing::Values(
        DialogCase{MessageKind::Information, {Answer::Ok}, Answer::Ok, L"Information", {L"OK"}, L"OK", Answer::Ok},
        DialogCase{MessageKind::Confirmation, {Answer::Yes, Answer::No}, Answer::Yes, L"Confirmation",
                   {L"Yes", L"No"}, L"No", Answer::No},
        DialogCase{MessageKind::Warning,
                   {Answer::Yes, Answer::No, Answer::YesToAll, Answer::NoToAll, Answer::Cancel},
                   Answer::No, L"Warning", {L"Yes", L"No", L"Yes to All", L"No to All", L"Cancel"}, L"No to All",
                   Answer::NoToAll},
        DialogCase{MessageKind::Error, {Answer::Cancel, Answer::Ignore, Answer::All}, std::nullopt, L"Error",
                   {L"Cancel", L"Ignore", L"All"}, L"Ignore", Answer::Ignore},
        DialogCase{MessageKind::Error, {Answer::Ok, Answer::Cancel}, Answer::Cancel, L"Error", {L"OK", L"Cancel"},
                   L"Cancel", Answer::Cancel}));

// Escape and the close box answer the cancel button; without one they do nothing.
TEST(MessageDialogCancel, EscapeAndCloseBoxAnswerTheCancelButton) {
    // cancelButton is what Escape or the close box should answer. expected is Yes when they do
    // nothing, because the second round then presses Yes.
    struct Case {
        std::optional<Answer> cancelButton;
        bool viaEscape;
        Answer expected;
    } const cases[] = {
        {Answer::No, true, Answer::No},
        {Answer::No, false, Answer::No},
        {Answer::Ok, true, Answer::Ok},
        {std::nullopt, true, Answer::Yes},   // nothing happens; the test then presses Yes
        {std::nullopt, false, Answer::Yes},
    };
    for (const Case& c : cases) {
        MessageBoxArgs args;
        args.kind = MessageKind::Confirmation;
        args.text = L"Do you want to cancel?";
        args.buttons = {Answer::Yes, Answer::No};
        args.defaultButton = Answer::Yes;
        args.cancelButton = c.cancelButton;
        int round = 0;
        bool stillOpenAfterCancel = false;
        ModalStep step([&] {
            HWND dialog = FindThreadWindow(kDialogClass);
            if (!dialog) return false;
            // Round 0 only posts the cancel request and returns false. If that closes the dialog,
            // later calls find no window, and stillOpenAfterCancel stays false.
            if (round++ == 0) {
                if (c.viaEscape) {
                    HWND focus = GetFocus();
                    // Keys go to the focused control, so the Escape is posted there, or to the
                    // dialog when nothing has focus.
                    PostMessageW(focus ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
                } else {
                    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
                return false;
            }
            stillOpenAfterCancel = true;
            // Reached only when the cancel request left the box open, that is, when it has no
            // cancel button.
            SendMessageW(ButtonWithText(dialog, L"Yes"), BM_CLICK, 0, 0);
            return true;
        });
        EXPECT_EQ(RunMessageDialog(args), c.expected);
        EXPECT_EQ(stillOpenAfterCancel, !c.cancelButton.has_value());
    }
}

TEST(MessageDialogKeys, EnterPressesTheFocusedButtonWhichStartsAtTheDefault) {
    MessageBoxArgs args;
    args.kind = MessageKind::Confirmation;
    args.text = L"Overwrite?";
    args.buttons = {Answer::Yes, Answer::No, Answer::Cancel};
    args.defaultButton = Answer::No;
    ModalStep step([&] {
        HWND dialog = FindThreadWindow(kDialogClass);
        if (!dialog) return false;
        // Focus starts on the default No, so Enter answers No rather than the first button, Yes.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
        return true;
    });
    EXPECT_EQ(RunMessageDialog(args), Answer::No);
}

// The timed report box: a countdown line below the message, OK at the time-out,
// and a user who touches the box takes the decision back.
constexpr int kCountdownId = kMessageDialogCountdownId;
using Clock = std::chrono::steady_clock;

// OK is the default, and Cancel answers Escape and the close box. A timeoutSeconds of 0 gives no
// countdown line, as the test at 493 checks.
MessageBoxArgs TimedReport(int timeoutSeconds) {
    MessageBoxArgs args;
    args.kind = MessageKind::Information;
    args.text = L"Copied 12 files, 3 dirs, 1.50 MB.\rClosing program... (CANCEL to stop)";
    args.buttons = {Answer::Ok, Answer::Cancel};
    args.defaultButton = Answer::Ok;
    args.cancelButton = Answer::Cancel;
    args.timeoutSeconds = timeoutSeconds;
    return args;
}

HWND CountdownLine(HWND dialog) { return GetDlgItem(dialog, kCountdownId); }

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(MessageDialogCountdown, CountsDownOnceASecondAndAnswersOkAtZero) {
    std::vector<std::wstring> lines;  // each text the line showed, in order
    std::wstring caption;
    bool visible = false;
    const auto start = Clock::now();
    ModalStep step(
        [&] {
            HWND dialog = FindThreadWindow(kDialogClass);
            if (!dialog) return false;
            HWND line = CountdownLine(dialog);
            std::wstring text = line ? TextOf(line) : L"(no countdown line)";
            // The caption, the line's visibility and the picture are taken once, in the first
            // round that finds the dialog.
            if (lines.empty()) {
                caption = TextOf(dialog);
                visible = line && IsWindowVisible(line);
                RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                SaveWindowPicture(dialog, L"message-dialog-countdown.png");
            }
            // A text is added only when it changes, so frequent polling still yields one entry per
            // displayed text. A 2-second time-out shows "2 seconds", then "1 second", then answers
            // OK without showing 0.
            if (lines.empty() || lines.back() != text) lines.push_back(text);
            if (SecondsSince(start) > 10) {  // it never closed by itself: end the test instead of hanging
                SendMessageW(ButtonWithText(dialog, L"Cancel"), BM_CLICK, 0, 0);
                return true;
            }
            return false;
        },
        1000000);
    Answer answer = RunMessageDialog(TimedReport(2));
    const double took = SecondsSince(start);
    EXPECT_EQ(answer, Answer::Ok);
    // With a 2-second time-out, at least 1.5 s allows for timer slack. Under 6 s rules out a
    // countdown that ticks slower than once a second.
    EXPECT_GE(took, 1.5);
    EXPECT_LT(took, 6.0);
    EXPECT_EQ(caption, L"Information");
    EXPECT_TRUE(visible);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"This dialog is closing in 2 seconds.",
                                                L"This dialog is closing in 1 second."}));
    EXPECT_EQ(FindThreadWindow(kDialogClass), nullptr);
}

TEST(MessageDialogCountdown, NoTimeOutShowsNoCountdownLine) {
    MessageBoxArgs args = TimedReport(0);
    bool hasLine = true;
    ModalStep step([&] {
        HWND dialog = FindThreadWindow(kDialogClass);
        if (!dialog) return false;
        hasLine = CountdownLine(dialog) != nullptr;
        SendMessageW(ButtonWithText(dialog, L"OK"), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(RunMessageDialog(args), Answer::Ok);
    EXPECT_FALSE(hasLine);
}

// A key or a mouse button on the box stops the countdown: the line goes and
// the box waits, past the time-out, for a button.
TEST(MessageDialogCountdown, KeyOrMouseOnTheBoxStopsTheCountdown) {
    // Target picks the window that receives the posted input: the focused control, the dialog
    // surface, or the message label.
    enum class Target { Focus, Dialog, Message };
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        Target target;
        const wchar_t* press;
        Answer expected;
    } const cases[] = {
        {"letter key", WM_KEYDOWN, 'A', Target::Focus, L"Cancel", Answer::Cancel},
        {"left button on the surface", WM_LBUTTONDOWN, MK_LBUTTON, Target::Dialog, L"OK", Answer::Ok},
        {"right button on the message", WM_RBUTTONDOWN, MK_RBUTTON, Target::Message, L"Cancel", Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int round = 0;
        bool shownBefore = false, hiddenAfter = false, openPastTimeOut = false;
        Clock::time_point stoppedAt{};
        ModalStep step(
            [&] {
                HWND dialog = FindThreadWindow(kDialogClass);
                if (!dialog) return false;
                HWND line = CountdownLine(dialog);
                if (round++ == 0) {
                    shownBefore = line && IsWindowVisible(line);
                    // Message resolves to the static control with ID 20, the same one ReadDialog
                    // reads as the text.
                    HWND target = c.target == Target::Dialog ? dialog
                                  : c.target == Target::Message ? GetDlgItem(dialog, 20)
                                                                : GetFocus();
                    // Mouse messages take the client point (5, 5) from lParam.
                    PostMessageW(target, c.message, c.wParam, MAKELPARAM(5, 5));
                    stoppedAt = Clock::now();
                    return false;
                }
                // Updated on every later round, so the value kept is the last one read before the
                // click.
                hiddenAfter = line && !IsWindowVisible(line);
                // Waits until 1.5 s after the input, past the 1 s time-out. A box still open then
                // shows the countdown stopped.
                if (SecondsSince(stoppedAt) < 1.5) return false;  // the time-out was 1 s
                openPastTimeOut = true;
                SendMessageW(ButtonWithText(dialog, c.press), BM_CLICK, 0, 0);
                return true;
            },
            1000000);
        EXPECT_EQ(RunMessageDialog(TimedReport(1)), c.expected);
        EXPECT_TRUE(shownBefore);
        EXPECT_TRUE(hiddenAfter);
        EXPECT_TRUE(openPastTimeOut);
    }
}

// In the batch report Escape and the close box answer Cancel, countdown or not.
TEST(MessageDialogCountdown, EscapeAndCloseBoxAnswerCancelInTheBatchReport) {
    for (bool viaEscape : {true, false}) {
        SCOPED_TRACE(viaEscape ? "Escape" : "close box");
        ModalStep step([&] {
            HWND dialog = FindThreadWindow(kDialogClass);
            if (!dialog) return false;
            if (viaEscape) {
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
            } else {
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return true;
        });
        // A 5-second time-out would answer OK only later, so Cancel shows that Escape and the
        // close box were routed to cancelButton.
        EXPECT_EQ(RunMessageDialog(TimedReport(5)), Answer::Cancel);  // the time-out would answer OK
    }
}

// Long paths and long texts never make a box larger than the screen: paths
// lose their middle, and lines in the middle of the text make way for "...".
// A long sentence only wraps.
TEST(MessageDialogSize, ALongSentenceWrapsWhole) {
    std::wstring sentence = L"Not only administrators may change the program (also: VM\\root).";
    // Forty repeats make a sentence far wider than the box. It should wrap rather than be cut.
    for (int i = 0; i < 40; ++i) sentence += L" A few more words";
    sentence += L" at the end.";
    MessageBoxArgs args = OkBoxArgs(MessageKind::Error, sentence);
    std::wstring shown;
    ModalStep step([&] {
        HWND dialog = FindThreadWindow(kDialogClass);
        if (!dialog) return false;
        shown = ReadDialog(dialog).text;
        SendMessageW(ButtonWithText(dialog, L"OK"), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(RunMessageDialog(args), Answer::Ok);
    // Equality shows that nothing was dropped or replaced by "...". Wrapping changes only the
    // display, not the control's text.
    EXPECT_EQ(shown, sentence);
}

TEST(MessageDialogSize, BoxStaysInsideTheWorkAreaWithTheStartAndEndOfLongTexts) {
    std::wstring deepPath = L"C:\\start";
    // Three hundred folder levels make a path far wider than any work area.
    for (int i = 0; i < 300; ++i) deepPath += L"\\folder" + std::to_wstring(i);
    deepPath += L"\\end.txt";
    std::wstring manyLines = L"first line";
    // Four hundred lines make the text taller than any work area.
    for (int i = 0; i < 400; ++i) manyLines += L"\rline " + std::to_wstring(i);
    manyLines += L"\rlast line";
    for (const std::wstring& text : {L"Could not copy\r" + deepPath + L"\rError code: 5", manyLines}) {
        MessageBoxArgs args;
        args.kind = MessageKind::Error;
        args.text = text;
        RECT box{}, work{};
        std::wstring shown;
        ModalStep step([&] {
            HWND dialog = FindThreadWindow(kDialogClass);
            if (!dialog) return false;
            GetWindowRect(dialog, &box);
            shown = ReadDialog(dialog).text;
            SendMessageW(ButtonWithText(dialog, L"OK"), BM_CLICK, 0, 0);
            return true;
        });
        EXPECT_EQ(RunMessageDialog(args), Answer::Ok);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_GE(box.left, work.left);
        EXPECT_GE(box.top, work.top);
        EXPECT_LE(box.right, work.right);
        EXPECT_LE(box.bottom, work.bottom);
        EXPECT_NE(shown.find(L"..."), std::wstring::npos);
        EXPECT_LT(shown.size(), text.size());
        if (text == manyLines) {
            // rfind with position 0 tests only the start, so this checks that the shown text
            // begins with the first line.
            EXPECT_EQ(shown.rfind(L"first line\r\n", 0), 0u);
            // The last 11 characters are "\r\n" (2) plus "last line" (9).
            EXPECT_EQ(shown.substr(shown.size() - 11), L"\r\nlast line");
        } else {
            // The path keeps its start and its end; its middle is what gives way.
            EXPECT_NE(shown.find(L"C:\\start\\folder0"), std::wstring::npos);
            EXPECT_NE(shown.find(L"\\end.txt\r\nError code: 5"), std::wstring::npos);
        }
    }
}

}  // namespace
