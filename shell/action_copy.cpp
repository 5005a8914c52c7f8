// The Copy command: one copy job from the window's fields and boxes, with the
// status line as its progress display.
#include <optional>

#include "common/abort.h"
#include "copy/copy_job.h"
#include "shell/shadowmain.h"
#include "win32/cancel.h"

class FormCopyJobHost : public CopyJobHost {
public:
    explicit FormCopyJobHost(TForm1& form) : form_(form) {}

    CopyProgress& Progress() override { return form_.statusLine_; }
    bool BatchMode() const override { return form_.BatchMode; }
    void SetBusyCursor(bool busy) override {
        if (busy)
            cursor_.emplace();
        else
            cursor_.reset();
    }
    void RequestClose() override { form_.closeRequested_ = true; }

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

    CopyJobInputs inputs;
    inputs.sourceFolder = TntEdit_FromDir.Text();
    inputs.mask = TntEdit_FromMask.Text();
    inputs.targetFolder = TntEdit_ToDir.Text();
    inputs.parseJunctions = CB_ParseJunctions.Checked();
    inputs.overwrite = CB_Overwrite.Checked();
    inputs.overwriteReadOnly = CB_OverwriteRO.Checked();
    inputs.ignoreErrors = CB_IgnoreErrors.Checked();
    inputs.subfolders = CB_CopySubs.Checked();
    inputs.unattended = BatchMode && unattended_;
    inputs.log = BatchMode ? batchLog_.get() : nullptr;
    // Unattended, Escape asks nothing: only closing the window cancels.
    statusLine_.SetEscapeAsks(!inputs.unattended);
    statusLine_.Restart();
    FormCopyJobHost host(*this);
    RunCopyJob(inputs, host, &result);
}
