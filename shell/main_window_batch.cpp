// Batch mode: the window shows the run its command line asks for, runs it
// with the window disabled, and puts itself back afterwards.
#include <windows.h>

#include <optional>

#include "common/text.h"
#include "copy/copy_job.h"
#include "copy/job_log.h"
#include "shell/read_batch_request.h"
#include "shell/main_window.h"
#include "shell/run_event.h"
#include "win32/guarded_call.h"
#include "win32/message_box.h"
#include "win32/message_loop.h"

namespace {
// The window shows what the batch run copies; the job takes it from the
// request, never back from the window.
void ShowRequest(MainWindow& window, const BatchRequest& request) {
    const CopyOptions& options = request.options;
    window.sourceField.SetText(request.sourceFolder);
    window.maskField.SetText(options.mask);
    window.targetField.SetText(request.targetFolder);
    window.subfoldersBox.SetChecked(options.subfolders);
    window.junctionsBox.SetChecked(options.parseJunctions);
    window.ignoreErrorsBox.SetChecked(options.ignoreErrors);
    window.overwriteBox.SetChecked(options.overwrite);
    window.overwriteReadOnlyBox.SetChecked(options.overwriteReadOnly);
    window.updateBox.SetChecked(options.Updates());
}
}  // namespace

void MainWindow::OnActivated() {
    if (activatedBefore_) return;
    activatedBefore_ = true;  // first, so activations during the batch copy do nothing
    // Any argument starts batch mode, also one that turns out not to be a path.
    if (batchRequestTaken_) RunBatchMode();
}

void MainWindow::RunBatchMode() { RunTakenBatchRequest(); }

void MainWindow::RunBatchModeFrom(const std::vector<std::wstring>& parameters) {
    batchRequest_ = ReadBatchRequest(parameters);
    RunTakenBatchRequest();
}

void MainWindow::RunTakenBatchRequest() {
    // Disabled before the fields are filled: the queued messages handled
    // below must not let a person's input into the window of the batch run.
    EnableWindow(Handle(), FALSE);
    ShowRequest(*this, batchRequest_);
    ProcessPendingMessages();

    // Put the window back however the copy ends, set the exit code and write
    // the run's event; an exception goes on to the caller.
    struct Restore {
        MainWindow& window;
        bool& jobStarted;
        ~Restore() {
            if (jobStarted) window.exitCode_ = static_cast<int>(window.lastJob_.exit);
            window.batchMode = false;
            SetWindowTextW(window.Handle(), kApplicationTitle);
            EnableWindow(window.Handle(), TRUE);
            // Every end is written, also one by an exception on its way to
            // the caller: nothing may leave here.
            try {
                window.WriteBatchRunEvent(jobStarted);
            } catch (...) {
            }
            if (window.batchLog_) window.batchLog_->Line(L"Exit code " + std::to_wstring(window.exitCode_));
            window.batchLog_.reset();
            // Unattended, or with nothing to run: the program ends with its code.
            if (window.batchRequest_.quiet || window.exitCode_ == static_cast<int>(JobExit::kCommandLine))
                PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
        }
    };
    bool jobStarted = false;
    Restore restore{*this, jobStarted};
    batchMode = true;
    SetWindowTextW(Handle(), kBatchModeCaption);
    exitCode_ = static_cast<int>(JobExit::kCommandLine);
    batchError_.clear();

    if (!OpenBatchLog()) return;
    if (batchRequest_.refusal) {
        BatchError(*batchRequest_.refusal);
        return;
    }
    // The job's result is there also when it ends by an exception (a cancel).
    jobStarted = true;
    try {
        copyAction.Execute();
    } catch (...) {
        // Quiet, an unforeseen error ends in the log, not in a box that waits.
        if (!batchRequest_.quiet) throw;
        std::optional<std::wstring> message = ExceptionMessage(std::current_exception());
        if (message && batchLog_) batchLog_->Line(L"Error: " + *message);
    }
}

bool MainWindow::OpenBatchLog() {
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

void MainWindow::BatchError(const std::wstring& text) {
    batchError_ = text;
    if (batchLog_) batchLog_->Line(text);
    // Nobody may be there to close a box: a scheduled task would wait for good.
    if (!batchRequest_.quiet) ShowBox(OkBoxArgs(MessageKind::Error, text));
}

void MainWindow::WriteBatchRunEvent(bool jobStarted) {
    // A registration or an event that fails never stops the run, and is
    // noted once, in its log.
    auto note = [this](const std::wstring& text, DWORD error) {
        if (error != 0 && batchLog_) batchLog_->Line(text + L" Error code: " + ErrorCodeText(error));
    };
    if (RegisterAsEventSource)
        note(L"Cannot register Vantorel as a source of the Application event log: Event Viewer may not show "
             L"the texts of its events.",
             RegisterAsEventSource());
    if (!WriteEvent) return;
    const EventEntry event = BatchRunEvent(batchRequest_, static_cast<JobExit>(exitCode_),
                                           jobStarted ? &lastJob_ : nullptr, batchError_);
    note(L"Cannot write event " + std::to_wstring(event.id) + L" to the Application event log.", WriteEvent(event));
}
