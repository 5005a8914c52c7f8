#include "shell/main_window.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "copy/job_log.h"
#include "resources/resource_ids.h"
#include "shell/info_text.h"
#include "shell/run_event.h"
#include "win32/cancel.h"
#include "win32/child_window.h"
#include "win32/event_source_key.h"
#include "win32/guarded_call.h"
#include "win32/message_box.h"
#include "win32/picture.h"
#include "win32/special_folder.h"
#include "win32/ui_metrics.h"

namespace {
// Posted from WM_ACTIVATEAPP, so the first-activation work runs once the
// activation itself has finished.
constexpr UINT kMsgApplicationActivated = WM_APP + 1;
}  // namespace

MainWindow::MainWindow(const MainWindowArgs& args)
    : args_(args), openFolderPicture_(IDB_OPEN_FOLDER), diskettePicture_(IDB_DISKETTE) {
    OpenWebPage = [this](const std::string& address) {
        ShellExecuteA(Handle(), nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
    BrowseFolder = [](const FolderBrowserArgs& browse) { return BrowseForFolder(browse); };
    ShowBox = [](const MessageBoxArgs& box) { return ShowMessageBox(box); };
    ShowSchedule = [this](const ScheduleDialogArgs& schedule) { ShowScheduleDialog(Handle(), schedule); };
    ShowOnTaskbar = [this](ProgressState state, uint64_t done, uint64_t total) { taskbar_.Show(state, done, total); };
    WriteEvent = [](const EventEntry& event) { return WriteApplicationEvent(kEventSource, event); };
    RegisterAsEventSource = [] { return RegisterProgramAsEventSource(kEventSource); };
    exitAction = Action{L"Exit", [this] { CloseProgram(); }};
    copyAction = Action{L"Copy", [this] { RunCopy(); }};
    aboutAction = Action{L"About", [this] { ShowAbout(); }};

    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VANTOREL));
    RegisterWindowClass(kMainWindowClass, icon, nullptr);
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, kIdMenuExit, exitAction.caption.c_str());
    AppendMenuW(menu, MF_STRING, kIdMenuCopy, copyAction.caption.c_str());
    AppendMenuW(menu, MF_STRING, kIdMenuAbout, aboutAction.caption.c_str());

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    CreateWindowFor(kMainWindowClass, kApplicationTitle, style, exStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    Scale(511), Scale(532), nullptr, menu);
    TaskbarProgress::AllowButtonCreatedMessage(Handle());
    CreateControls();
    // Sized for the DPI of the monitor it is on, which may not be the system's.
    ApplyDpi(WindowDpi(Handle()));
    SIZE frame = FrameSizeForClient(Px(kDesignClientWidth), Px(kDesignClientHeight), style, true, exStyle, dpi_);
    // Never taller or wider than the screen at a high scale: the info panel scrolls.
    const RECT work = WorkArea();
    frame.cx = std::min<LONG>(frame.cx, work.right - work.left);
    frame.cy = std::min<LONG>(frame.cy, work.bottom - work.top);
    SetWindowPos(Handle(), nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FillDefaultFolders();
    Layout();
}

MainWindow::~MainWindow() = default;

void MainWindow::Show() {
    CentreOnWorkArea(Handle());
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
    SetFocus(sourceField.Handle());
    SetActiveForm(Handle());
}

void MainWindow::ShowUnattended() {
    CentreOnWorkArea(Handle());  // where it stands once restored
    ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
    SetActiveForm(Handle());  // keys typed in other programs are theirs
    // Without an activation there is no first activation: the batch run starts here.
    PostMessageW(Handle(), kMsgApplicationActivated, 0, 0);
}

void MainWindow::ApplyDpi(int dpi) {
    dpi_ = dpi;
    // The old fonts go once every control has the new ones.
    std::unique_ptr<WindowFonts> old = std::move(fonts_);
    fonts_ = std::make_unique<WindowFonts>(dpi);
    auto setFont = [](HWND control, HFONT font) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    };
    for (HWND bold : {sourceLabel.Handle(), maskLabel.Handle(), targetLabel.Handle(), optionsLabel.Handle(), copyButton.Handle()})
        setFont(bold, fonts_->Bold());
    for (HWND plain : {sourceField.Handle(), maskField.Handle(), targetField.Handle(),
                       subfoldersBox.Handle(), junctionsBox.Handle(), ignoreErrorsBox.Handle(),
                       overwriteBox.Handle(), overwriteReadOnlyBox.Handle(), updateBox.Handle(), scheduleButton.Handle()})
        setFont(plain, fonts_->Plain());
    statusPanel.SetFont(fonts_->Plain());
    infoPanel.SetDpi(dpi);
    banner.SetDpi(dpi);
    copyButton.SetDpi(dpi);
    browseSourceButton.SetDpi(dpi);
    browseTargetButton.SetDpi(dpi);
    SetWindowIcons();
}

void MainWindow::SetWindowIcons() {
    // The icon's own image for each size, not one stretched by the system.
    auto load = [this](int metric) {
        const int size = SystemMetricAtDpi(metric, dpi_);
        return static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VANTOREL), IMAGE_ICON, size, size, 0));
    };
    UniqueIcon small(load(SM_CXSMICON)), big(load(SM_CXICON));
    if (small) SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
    if (big) SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    // The window holds the new ones now; the old ones may go.
    smallIcon_ = std::move(small);
    bigIcon_ = std::move(big);
}

void MainWindow::OnDpiChanged(int dpi, const RECT& suggested) {
    ApplyDpi(dpi);
    // First at the size it has: the narrowest width the new size may have
    // comes from where the option boxes stand at the new DPI.
    Layout();
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();  // also when the suggested size is the size it had
}

void MainWindow::FillDefaultFolders() {
    sourceField.SetText(SpecialFolderPath(CSIDL_PERSONAL));
    targetField.SetText(SpecialFolderPath(CSIDL_DESKTOP));
}

void MainWindow::BrowseInto(EditField& field, const wchar_t* title) {
    FolderBrowserArgs browse;
    browse.owner = Handle();
    browse.title = title;
    browse.root = SpecialFolderPath(CSIDL_DESKTOP);
    browse.startFolder = field.Text();
    if (std::optional<std::wstring> chosen = BrowseFolder(browse)) field.SetText(*chosen);
}

void MainWindow::BrowseSource() {
    BrowseInto(sourceField, L"Select the directory where you want to copy from:");
}

void MainWindow::BrowseTarget() { BrowseInto(targetField, L"Select the directory where you want to copy to:"); }

void MainWindow::OpenInfoLink(const std::string& anchor) {
    if (std::optional<std::string> address = AnchorAddress(anchor)) OpenWebPage(*address);
}

void MainWindow::CloseProgram() { PostMessageW(Handle(), WM_CLOSE, 0, 0); }

void MainWindow::ShowAbout() { ShowBox(OkBoxArgs(MessageKind::Information, kAboutText)); }

void MainWindow::ReportHandlerError(std::exception_ptr error) noexcept {
    try {
        if (std::optional<std::wstring> message = ExceptionMessage(error))
            ShowBox(OkBoxArgs(MessageKind::Error, *message));
    } catch (...) {
        MessageBeep(MB_ICONERROR);
    }
}

void MainWindow::OnCommand(int id) {
    switch (id) {
        case kIdMenuExit: exitAction.Execute(); break;
        case kIdMenuCopy:
        case kIdCopyButton: copyAction.Execute(); break;
        case kIdSchedule: OpenSchedule(); break;
        case kIdMenuAbout: aboutAction.Execute(); break;
        case kIdBrowseSource: BrowseSource(); break;
        case kIdBrowseTarget: BrowseTarget(); break;
    }
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TaskbarProgress::ButtonCreatedMessage()) {
        taskbar_.ButtonCreated(Handle());
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) Layout();  // minimized, the controls keep their places
            return 0;
        case kMessageDpiChanged:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_THEMECHANGED:
            copyButton.SetDpi(dpi_);  // opens the button's style again
            browseSourceButton.SetDpi(dpi_);
            browseTargetButton.SetDpi(dpi_);
            break;
        case WM_ACTIVATE:
            // The focus goes back to the control that had it, as in a dialog.
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (HWND focus = GetFocus(); focus && IsChild(Handle(), focus)) focusWhenInactive_ = focus;
            } else if (!HIWORD(wParam) && IsWindowEnabled(Handle())) {
                SetFocus(focusWhenInactive_ && IsWindow(focusWhenInactive_) ? focusWhenInactive_
                                                                            : sourceField.Handle());
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            PaintBackground(reinterpret_cast<HDC>(wParam));
            return 1;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.hwndItem == copyButton.Handle()) {
                copyButton.Draw(item);
                return TRUE;
            }
            break;
        }
        case WM_GETMINMAXINFO: {
            int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
            ConstrainSize(minWidth, minHeight, maxWidth, maxHeight);
            const SIZE frame = FrameSizeForClient(minWidth, 0, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)),
                                                  true, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)), dpi_);
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, frame.cx);
            return 0;
        }
        case WM_NEXTDLGCTL:
            MoveDialogFocus(Handle(), wParam, lParam);
            return 0;
        case WM_ACTIVATEAPP:
            if (wParam) PostMessageW(Handle(), kMsgApplicationActivated, 0, 0);
            else NoteProgramLeftFront();
            break;
        case kMsgApplicationActivated:
            OnActivated();
            return 0;
        case WM_SYSCOMMAND:
            // A batch run keeps the window disabled, and a disabled window
            // ignores the Close of its taskbar button: that Close still
            // cancels the run, as closing the window does.
            if (batchMode && (wParam & 0xFFF0) == SC_CLOSE) {
                PostMessageW(Handle(), WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case WM_CLOSE:
            // A running job is cancelled first; the window closes once the
            // job has released its shadow copy.
            if (jobRunning_) {
                closeRequested_ = true;
                return 0;
            }
            break;
        case WM_DESTROY:
            if (args_.endProgramOnClose) PostQuitMessage(0);
            return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}
