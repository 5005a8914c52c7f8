#include <windows.h>

#include <optional>

#include "common/text.h"
#include "copy/copy_job.h"
#include "copy/job_log.h"
#include "shell/batch_request.h"
#include "shell/shadowmain.h"
#include "win32/guarded_call.h"
#include "win32/message_box.h"
#include "win32/message_loop.h"

namespace {
// True until the application has been activated the first time.
bool FirstActivation = true;

// The window shows what the batch run copies; the job takes it from the
// request, never back from the window.
void ShowRequest(TForm1& form, const BatchRequest& request) {
    const CopyOptions& options = request.options;
    form.TntEdit_FromDir.SetText(request.sourceFolder);
    form.TntEdit_FromMask.SetText(options.mask);
    form.TntEdit_ToDir.SetText(request.targetFolder);
    form.CB_CopySubs.SetChecked(options.subfolders);
    form.CB_ParseJunctions.SetChecked(options.parseJunctions);
    form.CB_IgnoreErrors.SetChecked(options.ignoreErrors);
    form.CB_Overwrite.SetChecked(options.overwrite);
    form.CB_OverwriteRO.SetChecked(options.overwriteReadOnly);
    form.CB_Update.SetChecked(options.Updates());
}
}  // namespace

void TForm1::ApplicationEvents1Activate() {
    if (!FirstActivation) return;
    FirstActivation = false;  // first, so activations during the batch copy do nothing
    // Any argument starts batch mode, also one that turns out not to be a path.
    if (batchRequestTaken_) RunBatchMode();
}

void TForm1::RunBatchMode() { RunTakenBatchRequest(); }

void TForm1::RunBatchModeFrom(const std::vector<std::wstring>& parameters) {
    batchRequest_ = ReadBatchRequest(parameters);
    RunTakenBatchRequest();
}

void TForm1::RunTakenBatchRequest() {
    // Disabled before the fields are filled: the queued messages handled
    // below must not let a person's input into the window of the batch run.
    EnableWindow(Handle(), FALSE);
    ShowRequest(*this, batchRequest_);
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
            if (form.batchRequest_.quiet || form.exitCode_ == static_cast<int>(JobExit::kCommandLine))
                PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        }
    };
    bool jobStarted = false;
    Restore restore{*this, jobStarted};
    BatchMode = true;
    SetWindowTextW(Handle(), kBatchModeCaption);
    exitCode_ = static_cast<int>(JobExit::kCommandLine);

    if (!OpenBatchLog()) return;
    if (batchRequest_.refusal) {
        BatchError(*batchRequest_.refusal);
        return;
    }
    // The job's result is there also when it ends by an exception (a cancel).
    jobStarted = true;
    try {
        Action_Copy.Execute();
    } catch (...) {
        // Quiet, an unforeseen error ends in the log, not in a box that waits.
        if (!batchRequest_.quiet) throw;
        std::optional<std::wstring> message = ExceptionMessage(std::current_exception());
        if (message && batchLog_) batchLog_->Line(L"Error: " + *message);
    }
}

bool TForm1::OpenBatchLog() {
    // An unusable log is an error before anything is copied. The path is
    // taken whole, in the form that also reaches past 260 characters.
    const std::optional<std::wstring>& logPath = batchRequest_.logPath;
    if (!logPath) return true;
    DWORD logError = ERROR_INVALID_NAME;
    if (!logPath->empty()) logError = JobLog::Open(LongPathTarget(*logPath), &batchLog_);
    if (!batchLog_) {
        BatchError(L"Cannot write the log file \"" + *logPath + L"\".\rError code: " + ErrorCodeText(logError));
        return false;
    }
    batchLog_->Line(L"Start: " + std::wstring(GetCommandLineW()));
    return true;
}

void TForm1::BatchError(const std::wstring& text) {
    if (batchLog_) batchLog_->Line(text);
    // Nobody may be there to close a box: a scheduled task would wait for good.
    if (!batchRequest_.quiet) ShowBox(OkBoxArgs(MessageKind::Error, text));
}
