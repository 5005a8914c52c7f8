// The Copy command: one copy job from the window's fields and boxes (or, in
// batch mode, from the command line's request), with the status line as its
// progress display and the window's boxes as its questions.
#include <optional>

#include "common/abort.h"
#include "copy/copy_job.h"
#include "shell/batch_job.h"
#include "shell/shadowmain.h"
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
CopyJobInputs InputsFromFields(const TForm1& form) {
    CopyJobInputs inputs;
    inputs.sourceFolder = form.TntEdit_FromDir.Text();
    inputs.targetFolder = form.TntEdit_ToDir.Text();
    inputs.options.mask = form.TntEdit_FromMask.Text();
    inputs.options.parseJunctions = form.CB_ParseJunctions.Checked();
    inputs.options.overwrite = form.CB_Overwrite.Checked();
    inputs.options.overwriteReadOnly = form.CB_OverwriteRO.Checked();
    inputs.options.ignoreErrors = form.CB_IgnoreErrors.Checked();
    inputs.options.subfolders = form.CB_CopySubs.Checked();
    inputs.options.update = form.CB_Update.Checked();
    return inputs;
}
}  // namespace

// The window asks the person: each question and message is a box.
class FormCopyJobHost : public CopyJobHost {
public:
    explicit FormCopyJobHost(TForm1& form) : form_(form) {}

    Answer AskOverwrite(const std::wstring& question) override {
        return form_.ShowBox(OverwriteQuestionBox(question));
    }
    Answer AskOverwriteReadOnly(const std::wstring& question) override {
        return form_.ShowBox(OverwriteQuestionBox(question));
    }
    Answer AskAfterCopyError(const std::wstring& question) override {
        return form_.ShowBox(CopyErrorQuestionBox(question));
    }
    CopyProgress& Progress() override { return form_.statusLine_; }
    void SetBusyCursor(bool busy) override {
        if (busy)
            cursor_.emplace();
        else
            cursor_.reset();
    }
    void WarnNoSnapshot(const std::wstring& warning) override {
        form_.ShowBox(OkBoxArgs(MessageKind::Warning, warning));
    }
    void ShowError(const std::wstring& error) override { form_.ShowBox(OkBoxArgs(MessageKind::Error, error)); }
    void ShowReport(const std::wstring& report, bool problem) override {
        const bool batch = form_.BatchMode;
        // In batch mode OK (or the countdown) closes the window once the job has ended.
        if (form_.ShowBox(ReportBox(report, problem, batch)) == Answer::Ok && batch) form_.closeRequested_ = true;
    }

private:
    TForm1& form_;
    std::optional<WaitCursor> cursor_;
};

void TForm1::Action_CopyExecute() {
    // Copy given again while a job runs (its status updates let the window
    // take input) does not start a second job inside the first.
    if (jobRunning_) return;
    jobRunning_ = true;
    closeRequested_ = false;
    CopyJobResult result;
    struct JobEnd {
        TForm1& form;
        const CopyJobResult& result;
        ~JobEnd() {
            form.jobRunning_ = false;
            form.lastJob_ = result;
            if (form.closeRequested_) PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        }
    } jobEnd{*this, result};

    // A batch run copies what its command line asks for; the window's fields
    // and boxes only show it.
    const CopyJobInputs inputs = BatchMode ? BatchJobInputs(batchRequest_, batchLog_.get()) : InputsFromFields(*this);
    const bool unattended = BatchMode && batchRequest_.quiet;
    // Unattended, Escape asks nothing: only closing the window cancels.
    statusLine_.SetEscapeAsks(!unattended);
    statusLine_.Restart();
    FormCopyJobHost window(*this);
    UnattendedHost nobody(window, inputs.log);
    RunCopyJob(inputs, unattended ? static_cast<CopyJobHost&>(nobody) : window, &result);
}
