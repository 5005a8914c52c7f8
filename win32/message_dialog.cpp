#include "win32/message_dialog.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/child_window.h"
#include "win32/dpi.h"
#include "win32/handles.h"
#include "win32/task_windows.h"
#include "win32/ui_metrics.h"
#include "win32/window.h"

namespace {

constexpr const wchar_t* kClassName = kMessageDialogClass;
constexpr int kTextId = kMessageDialogTextId;
constexpr int kIconId = 21;
constexpr int kCountdownId = kMessageDialogCountdownId;
constexpr UINT_PTR kCountdownTimer = 1;
constexpr int kButtonIdBase = kMessageDialogButtonIdBase;

const wchar_t* ButtonCaption(Answer answer) {
    switch (answer) {
        case Answer::Ok: return L"OK";
        case Answer::Cancel: return L"Cancel";
        case Answer::Ignore: return L"Ignore";
        case Answer::Yes: return L"Yes";
        case Answer::No: return L"No";
        case Answer::All: return L"All";
        case Answer::NoToAll: return L"No to All";
        case Answer::YesToAll: return L"Yes to All";
    }
    return L"?";
}

const wchar_t* Caption(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return L"Information";
        case MessageKind::Confirmation: return L"Confirmation";
        case MessageKind::Warning: return L"Warning";
        case MessageKind::Error: return L"Error";
    }
    return L"";
}

const wchar_t* IconName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return IDI_INFORMATION;
        case MessageKind::Confirmation: return IDI_QUESTION;
        case MessageKind::Warning: return IDI_WARNING;
        case MessageKind::Error: return IDI_ERROR;
    }
    return IDI_INFORMATION;
}

// The program breaks lines with a carriage return alone; the static control
// wants CR LF.
std::wstring WithWindowsLineBreaks(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (text[i] == L'\n') {
            out += L"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// A word wider than maxWidth keeps its start and its end and loses its middle
// ("C:\Data\...\report.txt"), so a long path never makes the box wider
// than the screen.
std::wstring FitWordToWidth(HDC dc, const std::wstring& line, int maxWidth) {
    if (TextWidth(dc, line) <= maxWidth) return line;
    auto shortened = [&](size_t keep) {
        return line.substr(0, keep - keep / 2) + L"..." + line.substr(line.size() - keep / 2);
    };
    size_t low = 0, high = line.size();  // the most characters kept that still fit
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (TextWidth(dc, shortened(middle)) <= maxWidth) low = middle;
        else high = middle - 1;
    }
    return shortened(low);
}

// A line wraps at its blanks: only a word that is wider than maxWidth by
// itself is shortened, never a sentence.
std::wstring FitLineToWidth(HDC dc, const std::wstring& line, int maxWidth) {
    std::wstring fitted;
    for (size_t start = 0;;) {
        const size_t blank = line.find(L' ', start);
        fitted += FitWordToWidth(dc, line.substr(start, blank - start), maxWidth);
        if (blank == std::wstring::npos) break;
        fitted += L' ';
        start = blank + 1;
    }
    return fitted;
}

// Fits the text (lines broken by CR LF) into maxWidth and, after word
// wrapping at wrapWidth, into maxHeight: over-long lines lose their middle,
// and too many lines make way for one "..." in the middle of the text.
std::wstring FitTextToScreen(HDC dc, const std::wstring& text, int wrapWidth, int maxWidth, int maxHeight) {
    std::vector<std::wstring> lines;
    for (size_t start = 0;;) {
        size_t end = text.find(L"\r\n", start);
        lines.push_back(FitLineToWidth(dc, text.substr(start, end - start), maxWidth));
        if (end == std::wstring::npos) break;
        start = end + 2;
    }
    // The first and last lines, `keep` in all, with "..." between them.
    auto kept = [&lines](size_t keep) {
        std::wstring all;
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool head = i < (keep + 1) / 2, tail = i >= lines.size() - keep / 2;
            if (i > 0 && (head || tail || i == (keep + 1) / 2)) all += L"\r\n";
            if (head || tail) all += lines[i];
            else if (i == (keep + 1) / 2) all += L"...";
        }
        return all;
    };
    auto height = [&](const std::wstring& all) {
        RECT rect{0, 0, wrapWidth, 0};
        DrawTextW(dc, all.c_str(), static_cast<int>(all.size()), &rect,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
        return static_cast<int>(rect.bottom);
    };
    if (lines.size() <= 2 || height(kept(lines.size())) <= maxHeight) return kept(lines.size());
    size_t low = 2, high = lines.size() - 1;  // the most lines kept that still fit
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (height(kept(middle)) <= maxHeight) low = middle;
        else high = middle - 1;
    }
    return kept(low);
}

std::wstring CountdownText(int secondsLeft) {
    wchar_t buffer[80];
    wsprintfW(buffer, L"This dialog is closing in %d %s.", secondsLeft, secondsLeft == 1 ? L"second" : L"seconds");
    return buffer;
}

// A key or mouse button going down: the user has taken over the box.
bool IsUserInputStart(UINT message) {
    switch (message) {
        case WM_KEYDOWN: case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_XBUTTONDOWN:
        case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_NCXBUTTONDOWN:
            return true;
    }
    return false;
}

// One modal message box: icon, text, and a row of buttons centred below.
// With a time-out, a countdown line under the text counts the seconds down
// and the box presses its default button at 0, unless the user touches the
// box first.
class MessageDialog : public Window {
public:
    explicit MessageDialog(const MessageBoxArgs& args) : args_(args) {}
    Answer Run();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void Finish(Answer answer) { answer_ = answer; }
    std::optional<Answer> ButtonAnswer(HWND control) const;
    void StartCountdown();
    void CountdownTick();
    void StopCountdown();
    bool OnThisBox(HWND hwnd) const { return hwnd == Handle() || IsChild(Handle(), hwnd); }

    MessageBoxArgs args_;
    std::vector<HWND> buttons_;
    std::optional<Answer> answer_;
    HWND countdown_ = nullptr;
    std::unique_ptr<WindowFonts> fonts_;  // the box's font at its DPI
    UniqueIcon icon_;
    int secondsLeft_ = 0;
    bool counting_ = false;
};

Answer MessageDialog::Run() {
    std::optional<DisabledTaskWindows> disabled;
    disabled.emplace();
    HWND owner = GetActiveWindow();
    RegisterWindowClass(kClassName);
    CreateWindowFor(kClassName, Caption(args_.kind), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                    WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 0, 0, 0, 0, owner);
    CreateControls();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(Handle());
    StartCountdown();

    MSG msg;
    while (!answer_) {
        int got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: pass the quit on and leave as if cancelled.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            answer_ = args_.cancelButton.value_or(Answer::Cancel);
            break;
        }
        // Checked before dispatch: the buttons and the dialog manager eat keys and clicks.
        if (counting_ && IsUserInputStart(msg.message) && OnThisBox(msg.hwnd)) StopCountdown();
        if (!IsWindow(Handle()) || !IsDialogMessageW(Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!IsWindow(Handle()) && !answer_) answer_ = args_.cancelButton.value_or(Answer::Cancel);
    }
    // Enable the other windows before this one goes, so the owner gets the activation back.
    disabled.reset();
    if (Handle()) DestroyWindow(Handle());
    return *answer_;
}

void MessageDialog::CreateControls() {
    HWND self = Handle();
    // Laid out at the DPI of the monitor the box is on, which may not be the
    // system's: the scale may have changed since the user signed in.
    const int dpi = WindowDpi(self);
    const auto Px = [dpi](int designPixels) { return ScaleToDpi(designPixels, dpi); };
    fonts_ = std::make_unique<WindowFonts>(dpi);
    const HFONT font = fonts_->Plain();
    const int margin = Px(12);
    const int iconSize = SystemMetricAtDpi(SM_CXICON, dpi);
    const int buttonHeight = Px(23);
    const int buttonGap = Px(6);

    // Measure the text, wrapped at a comfortable width and fitted to the
    // screen's work area with room for the frame, the icon and the buttons.
    const RECT work = WorkArea();
    const int maxTextWidth = std::max(Px(420), static_cast<int>(work.right - work.left) - iconSize - Px(80));
    const int maxTextHeight = std::max(Px(100), static_cast<int>(work.bottom - work.top) - buttonHeight - Px(120));
    HDC dc = GetDC(self);
    HGDIOBJ oldFont = SelectObject(dc, font);
    std::wstring text =
        FitTextToScreen(dc, WithWindowsLineBreaks(args_.text), Px(420), maxTextWidth, maxTextHeight);
    RECT textRect{0, 0, Px(420), 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
    std::vector<int> widths;
    for (Answer answer : args_.buttons) {
        SIZE size{};
        const wchar_t* caption = ButtonCaption(answer);
        GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
        widths.push_back(std::max(Px(75), static_cast<int>(size.cx) + Px(16)));
    }
    // The countdown line is widest at its start; it stands below the message.
    const std::wstring countdownText = args_.timeoutSeconds > 0 ? CountdownText(args_.timeoutSeconds) : L"";
    SIZE countdownSize{};
    if (!countdownText.empty()) {
        GetTextExtentPoint32W(dc, countdownText.c_str(), static_cast<int>(countdownText.size()), &countdownSize);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(self, dc);

    int rowWidth = 0;
    for (int w : widths) rowWidth += w;
    if (!widths.empty()) rowWidth += buttonGap * static_cast<int>(widths.size() - 1);
    const int countdownGap = countdownText.empty() ? 0 : Px(8);
    const int textWidth = std::max(static_cast<int>(textRect.right), static_cast<int>(countdownSize.cx));
    const int blockHeight = static_cast<int>(textRect.bottom) + countdownGap + static_cast<int>(countdownSize.cy);
    const int textHeight = std::max(blockHeight, iconSize);
    const int clientWidth = std::max(margin + iconSize + margin + textWidth + margin, margin + rowWidth + margin);
    const int clientHeight = margin + textHeight + margin + buttonHeight + margin;

    HWND icon = CreateChildControl(self, L"STATIC", L"", SS_ICON, 0, kIconId, font);
    icon_.Reset(static_cast<HICON>(LoadImageW(nullptr, IconName(args_.kind), IMAGE_ICON, iconSize, iconSize, 0)));
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(icon_ ? icon_.Get() : LoadIconW(nullptr, IconName(args_.kind))),
                 0);
    MoveWindow(icon, margin, margin, iconSize, iconSize, FALSE);
    HWND label = CreateChildControl(self, L"STATIC", text, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, kTextId,
                                    font);
    const int textLeft = margin + iconSize + margin;
    const int textTop = margin + (textHeight - blockHeight) / 2;
    MoveWindow(label, textLeft, textTop, textWidth, textRect.bottom, FALSE);
    if (!countdownText.empty()) {
        countdown_ = CreateChildControl(self, L"STATIC", countdownText, SS_LEFT | SS_NOPREFIX, 0, kCountdownId,
                                        font);
        MoveWindow(countdown_, textLeft, textTop + textRect.bottom + countdownGap, textWidth, countdownSize.cy,
                   FALSE);
    }

    int x = (clientWidth - rowWidth) / 2;
    const int y = margin + textHeight + margin;
    for (size_t i = 0; i < args_.buttons.size(); ++i) {
        Answer answer = args_.buttons[i];
        bool isDefault = args_.defaultButton == answer;
        HWND button = CreateChildControl(self, L"BUTTON", ButtonCaption(answer),
                                         WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                                         kButtonIdBase + static_cast<int>(answer), font);
        MoveWindow(button, x, y, widths[i], buttonHeight, FALSE);
        buttons_.push_back(button);
        x += widths[i] + buttonGap;
    }

    // Size the frame around the client area and centre it on the screen.
    const SIZE frame = FrameSizeForClient(clientWidth, clientHeight, static_cast<DWORD>(GetWindowLongW(self, GWL_STYLE)),
                                          false, static_cast<DWORD>(GetWindowLongW(self, GWL_EXSTYLE)), dpi);
    CentreOnWorkArea(self, frame.cx, frame.cy);

    HWND focus = nullptr;
    for (HWND button : buttons_) {
        if (args_.defaultButton && ButtonAnswer(button) == args_.defaultButton) focus = button;
    }
    if (!focus && !buttons_.empty()) focus = buttons_.front();
    if (focus) SetFocus(focus);
}

void MessageDialog::StartCountdown() {
    if (!countdown_) return;
    secondsLeft_ = args_.timeoutSeconds;
    counting_ = SetTimer(Handle(), kCountdownTimer, 1000, nullptr) != 0;
    if (!counting_) ShowWindow(countdown_, SW_HIDE);  // no timer: a plain box rather than a frozen count
}

void MessageDialog::CountdownTick() {
    if (!counting_) return;
    if (--secondsLeft_ > 0) {
        SetWindowTextW(countdown_, CountdownText(secondsLeft_).c_str());
        return;
    }
    KillTimer(Handle(), kCountdownTimer);
    counting_ = false;
    // Time is up: the box presses its default button.
    if (args_.defaultButton) Finish(*args_.defaultButton);
    else if (!args_.buttons.empty()) Finish(args_.buttons.front());
    else Finish(Answer::Ok);
}

void MessageDialog::StopCountdown() {
    KillTimer(Handle(), kCountdownTimer);
    counting_ = false;
    if (countdown_) ShowWindow(countdown_, SW_HIDE);
}

std::optional<Answer> MessageDialog::ButtonAnswer(HWND control) const {
    for (HWND button : buttons_) {
        if (button == control) return static_cast<Answer>(GetDlgCtrlID(button) - kButtonIdBase);
    }
    return std::nullopt;
}

LRESULT MessageDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id > kButtonIdBase && id <= kButtonIdBase + static_cast<int>(Answer::YesToAll)) {
                Finish(static_cast<Answer>(id - kButtonIdBase));
            } else if (id == IDCANCEL) {
                if (args_.cancelButton) Finish(*args_.cancelButton);  // no cancel button: Escape does nothing
            } else if (id == IDOK) {
                if (auto focused = ButtonAnswer(GetFocus())) Finish(*focused);
                else if (args_.defaultButton) Finish(*args_.defaultButton);
            }
            return 0;
        }
        case DM_GETDEFID:
            if (args_.defaultButton) {
                return MAKELRESULT(kButtonIdBase + static_cast<int>(*args_.defaultButton), DC_HASDEFID);
            }
            return 0;
        case WM_NEXTDLGCTL:
            MoveDialogFocus(Handle(), wParam, lParam);
            return 0;
        case WM_TIMER:
            if (wParam == kCountdownTimer) {
                CountdownTick();
                return 0;
            }
            break;
        case WM_CLOSE:
            if (args_.cancelButton) Finish(*args_.cancelButton);
            return 0;
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace

Answer RunMessageDialog(const MessageBoxArgs& args) {
    MessageDialog dialog(args);
    return dialog.Run();
}
