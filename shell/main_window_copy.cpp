// The Copy command: one copy job from the window's fields and boxes (or, in
// batch mode, from the command line's request), with the status line as its
// progress display and the window's boxes as its questions.
#include <optional>

#include "common/abort.h"
#include "copy/copy_job.h"
#include "shell/batch_job.h"
#include "shell/main_window.h"
#include "win32/cancel.h"

namespace {
constexpr int kReportTimeoutSeconds = 5;
}  // namespace

MessageBoxArgs OverwriteQuestionBox(const std::wstring& question) {
    MessageBoxArgs box;
    box.kind = MessageKind::Confirmation;
    box.text = question;
    box.buttons = {Answer::Yes, Answer::No, Answer::Cancel, Answer::NoToAll, Answer::YesToAll};
    box.defaultButton = Answer::Yes;
    box.cancelButton = Answer::Cancel;
    return box;
}

MessageBoxArgs CopyErrorQuestionBox(const std::wstring& question) {
    MessageBoxArgs box;
    box.kind = MessageKind::Error;
    box.text = question;
    box.buttons = {Answer::Cancel, Answer::Ignore, Answer::All};
    box.cancelButton = Answer::Cancel;
    return box;
}

MessageBoxArgs ReportBox(const std::wstring& report, bool problem, bool batchMode) {
    MessageBoxArgs box = OkBoxArgs(problem ? MessageKind::Warning : MessageKind::Information, report,
                                   kReportTimeoutSeconds);
    if (batchMode) {
        // Closing the program is what happens when nobody answers.
        box.text += L"\rClosing program... (CANCEL to stop)";
        box.buttons = {Answer::Ok, Answer::Cancel};
        box.cancelButton = Answer::Cancel;
    }
    return box;
}

namespace {
// The job the person set up in the window's fields and boxes.
CopyJobInputs InputsFromFields(const MainWindow& window) {
    CopyJobInputs inputs;
    inputs.sourceFolder = window.sourceField.Text();
    inputs.targetFolder = window.targetField.Text();
    inputs.options.mask = window.maskField.Text();
    inputs.options.parseJunctions = window.junctionsBox.Checked();
    inputs.options.overwrite = window.overwriteBox.Checked();
    inputs.options.overwriteReadOnly = window.overwriteReadOnlyBox.Checked();
    inputs.options.ignoreErrors = window.ignoreErrorsBox.Checked();
    inputs.options.subfolders = window.subfoldersBox.Checked();
    inputs.options.update = window.updateBox.Checked();
    return inputs;
}
}  // namespace

// The window asks the person: each question and message is a box. The bar
// shows a question waiting as paused, and an error or a report of a job that
// did not end well as stopped.
class WindowCopyJobHost : public CopyJobHost {
public:
    // result: the job's, filled before its report.
    WindowCopyJobHost(MainWindow& window, const CopyJobResult& result) : window_(window), result_(result) {}

    Answer AskOverwrite(const std::wstring& question) override {
        return window_.AskDuringJob(OverwriteQuestionBox(question));
    }
    Answer AskOverwriteReadOnly(const std::wstring& question) override {
        return window_.AskDuringJob(OverwriteQuestionBox(question));
    }
    Answer AskAfterCopyError(const std::wstring& question) override {
        return window_.AskDuringJob(CopyErrorQuestionBox(question));
    }
    CopyProgress& Progress() override { return window_.statusLine_; }
    void SetBusyCursor(bool busy) override {
        if (busy)
            cursor_.emplace();
        else
            cursor_.reset();
    }
    void WarnNoSnapshot(const std::wstring& warning) override {
        window_.Meter().Ended(true);  // the job ends here
        window_.ShowBox(OkBoxArgs(MessageKind::Warning, warning));
    }
    void ShowError(const std::wstring& error) override {
        window_.Meter().Ended(true);
        window_.ShowBox(OkBoxArgs(MessageKind::Error, error));
    }
    void ShowReport(const std::wstring& report, bool problem) override {
        window_.Meter().Ended(problem || result_.exit != JobExit::kCopied);
        const bool batch = window_.batchMode;
        // In batch mode OK (or the countdown) closes the window once the job has ended.
        if (window_.ShowBox(ReportBox(report, problem, batch)) == Answer::Ok && batch) window_.closeRequested_ = true;
    }

private:
    MainWindow& window_;
    const CopyJobResult& result_;
    std::optional<WaitCursor> cursor_;
};

Answer MainWindow::AskDuringJob(const MessageBoxArgs& box) {
    jobMeter_.Pause();
    struct Resumed {
        JobMeter& meter;
        ~Resumed() { meter.Resume(); }
    } resumed{jobMeter_};
    return ShowBox(box);
}

void MainWindow::RunCopy() {
    // Copy given again while a job runs (its status updates let the window
    // take input) does not start a second job inside the first.
    if (jobRunning_) return;
    jobRunning_ = true;
    closeRequested_ = false;
    CopyJobResult result;
    struct JobEnd {
        MainWindow& window;
        const CopyJobResult& result;
        ~JobEnd() {
            window.jobRunning_ = false;
            window.lastJob_ = result;
            // The report has closed: the bar and the taskbar button have nothing to show.
            window.jobMeter_.Clear();
            if (window.closeRequested_) PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
        }
    } jobEnd{*this, result};

    // A batch run copies what its command line asks for; the window's fields
    // and boxes only show it.
    const CopyJobInputs inputs = batchMode ? BatchJobInputs(batchRequest_, batchLog_.get()) : InputsFromFields(*this);
    const bool unattended = batchMode && batchRequest_.quiet;
    // Unattended, Escape asks nothing: only closing the window cancels.
    statusLine_.SetEscapeAsks(!unattended);
    statusLine_.Restart();
    WindowCopyJobHost window(*this, result);
    UnattendedHost nobody(window, inputs.log);
    RunCopyJob(inputs, unattended ? static_cast<CopyJobHost&>(nobody) : window, &result);
}
