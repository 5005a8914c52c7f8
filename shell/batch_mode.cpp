#include <windows.h>

#include <optional>

#include "common/text.h"
#include "copy/exclusions.h"
#include "copy/job_log.h"
#include "shell/command_line.h"
#include "shell/run_parameter.h"
#include "shell/shadowmain.h"
#include "copy/copy_job.h"
#include "win32/guarded_call.h"
#include "win32/message_box.h"
#include "win32/message_loop.h"

namespace {
// True until the application has been activated the first time.
bool FirstActivation = true;
}  // namespace

void TForm1::ApplicationEvents1Activate() {
    if (!FirstActivation) return;
    FirstActivation = false;  // first, so activations during the batch copy do nothing
    // Any argument starts batch mode, also one that turns out not to be a path.
    if (RunParameter && ProgramParameters().size() > 1) RunBatchMode();
}

void TForm1::RunBatchMode() { RunBatchModeFrom(ProgramParameters(), *RunParameter); }

void TForm1::RunBatchModeFrom(const std::vector<std::wstring>& parameters, const TRunParameter& switches) {
    const BatchFields fields = BatchFieldsFromParameters(parameters);
    // Disabled before the fields are filled: the queued messages handled
    // below must not let a person's input into the window of the batch run.
    EnableWindow(Handle(), FALSE);
    TntEdit_FromDir.SetText(fields.fromDir);
    TntEdit_FromMask.SetText(fields.fromMask);
    TntEdit_ToDir.SetText(fields.toDir);
    CB_CopySubs.SetChecked(switches.SwitchFlag(L's', false));
    CB_ParseJunctions.SetChecked(switches.SwitchFlag(L'j', false));
    CB_IgnoreErrors.SetChecked(switches.SwitchFlag(L'i', false));
    CB_Overwrite.SetChecked(switches.SwitchFlag(L'y', false));
    CB_OverwriteRO.SetChecked(switches.SwitchFlag(L'r', false));
    CB_Update.SetChecked(switches.SwitchFlag(L'u', false));
    copyThreads_ = CopyThreadsSwitch(switches);
    unattended_ = switches.SwitchFlag(L'q', false) || QuietRequested(parameters);
    batchLeaveOut_ = {switches.SwitchFlag(L'b', false), {}};
    ProcessPendingMessages();

    // Put the window back however the copy ends and set the exit code; an
    // exception goes on to the caller.
    struct Restore {
        TForm1& form;
        bool& jobStarted;
        ~Restore() {
            if (jobStarted) form.exitCode_ = static_cast<int>(form.lastJob_.exit);
            form.BatchMode = false;
            SetWindowTextW(form.Handle(), kApplicationTitle);
            EnableWindow(form.Handle(), TRUE);
            if (form.batchLog_) form.batchLog_->Line(L"Exit code " + std::to_wstring(form.exitCode_));
            form.batchLog_.reset();
            // Unattended, or with nothing to run: the program ends with its code.
            if (form.unattended_ || form.exitCode_ == static_cast<int>(JobExit::kCommandLine))
                PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        }
    };
    bool jobStarted = false;
    Restore restore{*this, jobStarted};
    BatchMode = true;
    SetWindowTextW(Handle(), kBatchModeCaption);
    exitCode_ = static_cast<int>(JobExit::kCommandLine);

    // An unusable log is an error before anything is copied. The path is
    // taken whole, in the form that also reaches past 260 characters.
    const std::optional<std::wstring> logPath = LogSwitchPath(parameters);
    DWORD logError = ERROR_INVALID_NAME;
    if (logPath && !logPath->empty()) logError = JobLog::Open(LongPathTarget(*logPath), &batchLog_);
    if (logPath && !batchLog_) {
        BatchError(L"Cannot write the log file \"" + *logPath + L"\".\rError code: " + ErrorCodeText(logError));
        return;
    }
    if (batchLog_) batchLog_->Line(L"Start: " + std::wstring(GetCommandLineW()));
    // Names to leave out that cannot be used would copy what the user meant to leave out.
    if (const std::optional<std::wstring> excludeText = ExcludeSwitchText(parameters)) {
        std::wstring why;
        std::vector<std::wstring> names;
        if (!ParseNamePatterns(*excludeText, &names, &why)) {
            BatchError(L"Cannot use /x \"" + *excludeText + L"\": " + why +
                       L"\rGive file or folder names with wildcards, separated by \";\": /x:*.tmp;~$*;node_modules");
            return;
        }
        batchLeaveOut_.names = std::move(names);
    }
    if (fields.sourceMissing || fields.targetMissing) {
        BatchError(std::wstring(L"The command line names no ") +
                   (fields.sourceMissing ? L"source folder." : L"target folder.") +
                   L"\rUsage: vantorel <source folder\\mask> <target folder> [switches]");
        return;
    }
    // The job's result is there also when it ends by an exception (a cancel).
    jobStarted = true;
    try {
        Action_Copy.Execute();
    } catch (...) {
        // Quiet, an unforeseen error ends in the log, not in a box that waits.
        if (!unattended_) throw;
        std::optional<std::wstring> message = ExceptionMessage(std::current_exception());
        if (message && batchLog_) batchLog_->Line(L"Error: " + *message);
    }
}

void TForm1::BatchError(const std::wstring& text) {
    if (batchLog_) batchLog_->Line(text);
    // Nobody may be there to close a box: a scheduled task would wait for good.
    if (!unattended_) ShowBox(OkBoxArgs(MessageKind::Error, text));
}
