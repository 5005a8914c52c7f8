// The Schedule... button: the window's job as a nightly task.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "shell/main_window.h"
#include "shell/schedule_dialog.h"
#include "win32/program_file.h"
#include "win32/special_folder.h"

namespace {

// Local date as a four-digit year, then two-digit month and day; its ten characters and the
// terminator fit in the 16-character buffer.
std::wstring Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[16];
    swprintf(text, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// The buffer and size leave room for the terminator. If GetComputerNameW fails, this yields an
// empty name rather than failing.
std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? name : L"";
}

}  // namespace

// Only the window's own fields are copied into the run, so every NightlyRun field not set here
// keeps the value ScheduleDialogArgs gives it.
ScheduleDialogArgs MainWindow::ScheduleArgs() const {
    ScheduleDialogArgs args;
    NightlyRun& run = args.run;
    run.sourceFolder = sourceField.Text();
    run.mask = maskField.Text();
    run.targetFolder = targetField.Text();
    run.subfolders = subfoldersBox.Checked();
    run.parseJunctions = junctionsBox.Checked();
    run.ignoreErrors = ignoreErrorsBox.Checked();
    run.overwrite = overwriteBox.Checked();
    run.overwriteReadOnly = overwriteReadOnlyBox.Checked();
    run.update = updateBox.Checked();
    args.program = ProgramFilePath();
    args.logFolder = SpecialFolderPath(CSIDL_COMMON_APPDATA) + L"\\Vantorel\\Logs";
    args.firstDay = Today();
    args.computer = ComputerName();
    return args;
}

void MainWindow::OpenSchedule() { ShowSchedule(ScheduleArgs()); }

// The scheduler is bound to the program's task folder and lasts only as long as the dialog's Run
// call.
void ShowScheduleDialog(HWND owner, const ScheduleDialogArgs& args) {
    SystemTaskScheduler scheduler(kTaskFolder);
    ScheduleDialog dialog(args, scheduler);
    dialog.Run(owner);
}
