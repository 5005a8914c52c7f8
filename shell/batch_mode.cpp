#include "shell/command_line.h"
#include "shell/run_parameter.h"
#include "shell/shadowmain.h"
#include "win32/message_loop.h"

namespace {
// True until the application has been activated the first time.
bool FirstActivation = true;
}  // namespace

void TForm1::ApplicationEvents1Activate() {
    if (!FirstActivation) return;
    FirstActivation = false;  // first, so activations during the batch copy do nothing
    if (RunParameter && RunParameter->Count() != 0) RunBatchMode();
}

void TForm1::RunBatchMode() { RunBatchModeFrom(ProgramParameters(), *RunParameter); }

void TForm1::RunBatchModeFrom(const std::vector<std::wstring>& parameters, const TRunParameter& switches) {
    const BatchFields fields = BatchFieldsFromParameters(parameters);
    TntEdit_FromDir.SetText(fields.fromDir);
    TntEdit_FromMask.SetText(fields.fromMask);
    TntEdit_ToDir.SetText(fields.toDir);
    CB_CopySubs.SetChecked(switches.SwitchFlag('s', false));
    CB_ParseJunctions.SetChecked(switches.SwitchFlag('j', false));
    CB_IgnoreErrors.SetChecked(switches.SwitchFlag('i', false));
    CB_Overwrite.SetChecked(switches.SwitchFlag('y', false));
    CB_OverwriteRO.SetChecked(switches.SwitchFlag('r', false));
    ProcessPendingMessages();

    // Put the window back however the copy ends; an exception goes on to the caller.
    struct Restore {
        TForm1& form;
        ~Restore() {
            form.BatchMode = false;
            SetWindowTextW(form.Handle(), kApplicationTitle);
            EnableWindow(form.Handle(), TRUE);
        }
    };
    EnableWindow(Handle(), FALSE);
    Restore restore{*this};
    BatchMode = true;
    SetWindowTextW(Handle(), kBatchModeCaption);
    Action_Copy.Execute();
}
