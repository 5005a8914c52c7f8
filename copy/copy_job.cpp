#include "copy/copy_job.h"

#include <windows.h>

#include <exception>

#include "common/progress_text.h"
#include "snapshot/snapshot_service.h"
#include "win32/message_box.h"

namespace {

constexpr int kReportTimeoutSeconds = 5;

std::wstring WithTrailingBackslash(std::wstring path) {
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

void ReportNoLocalDrive(const std::wstring& source) {
    MessageBoxArgs box;
    box.kind = MessageKind::Error;
    box.text = L"Cannot copy from \"" + source + L"\".\r"
               L"Only folders on local drives that are ready can be copied from a shadow copy.";
    box.buttons = {Answer::Ok};
    box.defaultButton = Answer::Ok;
    box.cancelButton = Answer::Ok;
    ShowMessageBox(box);
}

// The report box: in batch mode it offers to close the program, and closing
// is what happens when nobody answers.
void ShowReport(const std::wstring& report, CopyJobHost& host) {
    MessageBoxArgs box;
    box.kind = MessageKind::Information;
    box.defaultButton = Answer::Ok;
    box.timeoutSeconds = kReportTimeoutSeconds;
    if (host.BatchMode()) {
        box.text = report + L"\rClosing program... (CANCEL to stop)";
        box.buttons = {Answer::Ok, Answer::Cancel};
        box.cancelButton = Answer::Cancel;
        if (ShowMessageBox(box) == Answer::Ok) host.RequestClose();
    } else {
        box.text = report;
        box.buttons = {Answer::Ok};
        box.cancelButton = Answer::Ok;
        ShowMessageBox(box);
    }
}

}  // namespace

std::wstring LongPathTarget(const std::wstring& target) {
    if (target.compare(0, 4, L"\\\\?\\") == 0) return target;
    std::wstring full = target;
    DWORD length = GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring buffer(length, L'\0');
        length = GetFullPathNameW(target.c_str(), length, buffer.data(), nullptr);
        if (length > 0 && length < buffer.size()) full.assign(buffer.data(), length);
    }
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring CopyReportText(const CopyCounters& counters) {
    return L"Copied " + std::to_wstring(counters.files) + L" files, " + std::to_wstring(counters.dirs) + L" dirs, " +
           FormatByteSize(5, static_cast<double>(counters.bytes)) + L".";
}

void RunCopyJob(const CopyJobInputs& inputs, CopyJobHost& host) {
    const std::wstring source = WithTrailingBackslash(inputs.sourceFolder);
    StatusCallback status = [&host](const std::wstring& text) { host.ShowStatus(text); };

    ShadowCopy shadow = CreateShadow(source, status);
    if (shadow.devicePath == kShadowFailed) return;  // the user has been warned
    if (shadow.devicePath.empty()) {
        // No shadow copy without a ready local drive: reading the path as it
        // stands would copy some other folder of the current drive.
        ReportNoLocalDrive(inputs.sourceFolder);
        return;
    }

    TreeCopyJob job;
    job.devicePath = shadow.devicePath;
    job.mask = inputs.mask;
    job.parseJunctions = inputs.parseJunctions;
    job.subfolders = inputs.subfolders;
    job.overwriteAnswer = inputs.overwrite ? Answer::YesToAll : Answer::Ok;
    job.readOnlyAnswer = inputs.overwriteReadOnly ? Answer::YesToAll : Answer::Ok;
    job.status = status;
    job.progress = host.Progress();
    const std::wstring target = LongPathTarget(inputs.targetFolder);
    job.targetRoot = target;
    job.shownTargetRoot = inputs.targetFolder;

    std::exception_ptr failure;
    host.SetBusyCursor(true);
    try {
        CopyTree(job, source, target, inputs.ignoreErrors);
    } catch (...) {
        failure = std::current_exception();
    }

    // The closing steps run to their end whatever happened: the shadow copy
    // must not outlive the job.
    host.ShowClosingStatus(L"Releasing shadow");
    try {
        SnapshotRelease(shadow.snapshotId);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    const std::wstring report = CopyReportText(job.counters);
    ShowReport(report, host);
    host.ShowClosingStatus(report);
    host.SetBusyCursor(false);

    if (failure) std::rethrow_exception(failure);
}
