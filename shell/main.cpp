// Start-up: the command line read before any window, then the main window and
// the message loop until it closes.
#include <windows.h>

#include <memory>

#include "shell/read_batch_request.h"
#include "shell/command_line.h"
#include "snapshot/edition.h"
#include "shell/main_window.h"
#include "win32/common_controls.h"
#include "win32/guarded_call.h"
#include "win32/process_guard.h"
#include "win32/system_library.h"

namespace {

// A quiet run (a scheduled task, read as batch mode reads /q) starts
// minimized and leaves the keyboard focus with whatever the person at the
// screen is doing.
void ShowMainWindow(MainWindow& window) {
    if (window.LastBatchRequest().quiet)
        window.ShowUnattended();
    else
        window.Show();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    GuardProcessAtStart();
    LoadDrawingLibraries();
    InitCurrentCommonControls();
    InitVersionRecord();

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
        // The command line is read once, here: the window's start and the
        // batch run both go by that request.
        const std::vector<std::wstring> parameters = ProgramParameters();
        if (parameters.size() > 1) window->TakeBatchRequest(ReadBatchRequest(parameters));
        ShowMainWindow(*window);
    } catch (...) {
        ReportException(std::current_exception());
        return 0;
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab moves between the controls of the main window.
        if (IsWindow(window->Handle()) && IsDialogMessageW(window->Handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A batch run tells its caller how it ended; the window ends with 0.
    return window->ExitCode();
}
