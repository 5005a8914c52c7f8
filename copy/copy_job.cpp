#include "copy/copy_job.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/path.h"
#include "common/progress_text.h"
#include "common/text.h"
#include "copy/copy_threads.h"
#include "copy/copy_tree.h"
#include "copy/forwarding_progress.h"
#include "copy/path_calls.h"
#include "copy/job_log.h"
#include "copy/job_report.h"
#include "copy/system_list.h"
#include "copy/target_location.h"
#include "snapshot/held_snapshot.h"
#include "snapshot/snapshot_service.h"
#include "win32/fs_redirection.h"
#include "win32/privilege.h"

namespace {

void Log(const CopyJobInputs& inputs, const std::wstring& line) {
    if (inputs.log) inputs.log->Line(line);
}

// An error that ends the job before anything is copied; also a line in the log.
void ReportError(const CopyJobInputs& inputs, CopyJobHost& host, const std::wstring& text) {
    Log(inputs, text);
    host.ShowError(text);
}

// What a person needs to remove a shadow copy the job could not release
// (`why`, as its release said): how to find it and how to delete it.
std::wstring ReleaseFailureText(const HeldSnapshot& shadow, const std::string& why, const std::wstring& drive) {
    std::wstring text = L"The shadow copy could not be released: " + AnsiToWide(why);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    const std::wstring snapshotId = AnsiToWide(shadow.SnapshotId());
    if (!snapshotId.empty()) {
        return text + L"\rShadow copy ID: " + snapshotId + L"\rDelete it with:\r   \"" + SnapshotComponentFolder() +
               L"snaphelp64.exe\" -ds=" + snapshotId + L"\ror, as administrator:\r   vssadmin delete shadows /shadow=" +
               snapshotId;
    }
    // The library's copies belong to this process: the system deletes them
    // when it ends, unless that fails as well.
    return text + L"\rWindows deletes it when this program ends. To check, as administrator:\r   vssadmin list shadows /for=" +
           drive + L"\rA copy made now that is still listed is deleted with:\r   vssadmin delete shadows /shadow={ID}"
                    L" (the ID as listed)";
}

// "C:", the drive of the source folder.
std::wstring DriveOf(const CopyJobInputs& inputs) { return inputs.sourceFolder.substr(0, 2); }

// A shadow copy that CreateShadow made and could not release again (after a
// cancel at its report, or when the tool did not tell its device name): the
// log and the report tell how to delete it, and so does the exit code.
// Nothing when the creation left none behind.
void ReportLeftBehind(const CopyJobInputs& inputs, CopyJobHost& host, const HeldSnapshot& shadow,
                      const ShadowCreation& creation, CopyJobResult* result) {
    if (!creation.leftBehind) return;
    const std::wstring problem = ReleaseFailureText(shadow, creation.releaseWhy, DriveOf(inputs));
    Log(inputs, problem);
    result->exit = JobExit::kNotReleased;
    host.ShowReport(problem, true);
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A target inside the source tree is in the snapshot too, with the output of
// earlier runs: where source and target really are decides which folder the
// descent leaves out, whatever spelling either was given in.
void KeepOutOfTarget(TreeCopyJob& job, const std::wstring& source, const std::wstring& target) {
    const auto from = LocateFolder(source);
    const auto to = LocateFolder(target);
    if (!from || !to || from->volumeSerial != to->volumeSerial) return;
    job.sourceBelowRoot = from->belowRoot;
    job.targetBelowRoot = to->belowRoot;
}

// With /p: the restore privilege, which lets the copy set any owner and
// write past the target's permissions, and the security privilege, without
// which audit lists can be neither read nor written. Each is logged when it
// cannot be turned on; the copy goes on without.
struct SecurityRights {
    std::shared_ptr<void> restore;
    std::shared_ptr<void> audit;
    bool auditOn = false;
};

SecurityRights TurnOnSecurityRights(const CopyJobInputs& inputs, const FileSecurity& security) {
    SecurityRights rights;
    if (!inputs.options.permissions || inputs.options.dryRun) return rights;
    DWORD error = 0;
    rights.restore = security.TurnOn(SE_RESTORE_NAME, &error);
    if (error != 0)
        Log(inputs, L"The restore privilege could not be turned on: error code " + ErrorCodeText(error) +
                        L". Owners other than you, and permissions that deny you, will not be kept.");
    rights.audit = security.TurnOn(SE_SECURITY_NAME, &error);
    rights.auditOn = error == 0;
    if (error != 0)
        Log(inputs, L"The security privilege could not be turned on: error code " + ErrorCodeText(error) +
                        L". Audit entries will not be copied.");
    return rights;
}

const FileSecurity& SecurityOf(const CopyJobInputs& inputs) {
    return inputs.security ? *inputs.security : FileSystemSecurity();
}

// What one run of the job carries from step to step.
// The tree copy's progress as the host shows it; what the copy decided to
// copy goes to the log as well, before the copy starts.
class LoggedTotals final : public ForwardingProgress {
public:
    LoggedTotals(CopyProgress& shown, const CopyJobInputs& inputs) : ForwardingProgress(shown), inputs_(inputs) {}
    void Totals(const CopyTotals& totals) override {
        Log(inputs_, ToCopyText(totals));
        ForwardingProgress::Totals(totals);
    }

private:
    const CopyJobInputs& inputs_;
};

struct JobRun {
    JobRun(const CopyJobInputs& inputs, CopyJobHost& host, CopyJobResult& result)
        : inputs(inputs), host(host), result(result), progress(host.Progress()), treeProgress(progress, inputs),
          source(WithTrailingBackslash(inputs.sourceFolder)), target(LongPathTarget(inputs.targetFolder)) {}

    const CopyJobInputs& inputs;
    CopyJobHost& host;
    CopyJobResult& result;
    CopyProgress& progress;
    LoggedTotals treeProgress;
    const std::wstring source;  // as the user wrote it, with a trailing backslash
    const std::wstring target;  // in the form the copy uses
    HeldSnapshot shadow;
    Exclusions exclusions;
    TreeCopyJob job;
};

// How the tree copy ended.
struct TreeEnd {
    bool copied = false;  // the source and the target could be used
    bool cancelled = false;
    std::exception_ptr failure;  // what ended it early, a cancel included
};

// Has the shadow copy of the source drive made. False when the job ends
// here without one (the person was told why); a cancel or a failure passes
// on, after a copy left behind is reported.
bool MakeSnapshot(JobRun& run) {
    ShadowCreation creation;
    try {
        // Closing the window ends the wait for a library that does not answer at once.
        CreateShadow(
            run.source, [&run](const std::wstring& text) { run.progress.Step(text); }, run.shadow, &creation,
            [&run] { run.progress.Waiting(); });
    } catch (const EAbort&) {
        // Cancelled at the report of the copy made, which CreateShadow has
        // released again, or failed to.
        run.result.exit = JobExit::kCancelled;
        ReportLeftBehind(run.inputs, run.host, run.shadow, creation, &run.result);
        throw;
    } catch (...) {
        ReportLeftBehind(run.inputs, run.host, run.shadow, creation, &run.result);
        throw;
    }
    if (creation.failed) {
        const std::wstring warning = CreationFailureWarning(creation.why);
        Log(run.inputs, L"No shadow copy of " + run.source.substr(0, 2) + L" " + warning);
        run.host.WarnNoSnapshot(warning);
        // The status line shows how the job ended, not the step it ended in.
        run.progress.ClosingStep(NoSnapshotText(run.source.substr(0, 2)));
        run.result.exit = JobExit::kNothingCopied;
        ReportLeftBehind(run.inputs, run.host, run.shadow, creation, &run.result);
        return false;
    }
    if (run.shadow.DevicePath().empty()) {
        // No shadow copy without a ready local drive: reading the path as it
        // stands would copy some other folder of the current drive.
        ReportError(run.inputs, run.host,
                    L"Cannot copy from \"" + run.inputs.sourceFolder + L"\".\r"
                    L"Only folders on local drives that are ready can be copied from a shadow copy.");
        run.result.exit = JobExit::kNothingCopied;
        return false;
    }
    Log(run.inputs, L"Shadow copy made: " + run.shadow.DevicePath() +
                        (run.shadow.SnapshotId().empty() ? L"" : L" " + AnsiToWide(run.shadow.SnapshotId())));
    return true;
}

// A dry run makes no shadow copy: it reads the live drive. False when the
// source is no folder on a drive (the person was told why).
bool StartDryRun(JobRun& run) {
    const std::wstring& source = run.source;
    if (source.size() < 3 || source[1] != L':') {
        ReportError(run.inputs, run.host,
                    L"Cannot copy from \"" + run.inputs.sourceFolder + L"\".\r"
                    L"Only folders on local drives that are ready can be copied from a shadow copy.");
        run.result.exit = JobExit::kNothingCopied;
        return false;
    }
    Log(run.inputs, L"Dry run: the source is read as the drive holds it now, and nothing is written into the target.");
    return true;
}

// The tree copy's options, whom it works with, and what it leaves out.
void PrepareTreeCopy(JobRun& run, bool auditOn) {
    TreeCopyJob& job = run.job;
    const CopyJobInputs& inputs = run.inputs;
    job.collaborators.security = &SecurityOf(inputs);
    job.security.withAudit = auditOn;
    // A dry run reads the live drive: it only lists, and what a shadow copy
    // would hold at this moment is what the drive holds.
    job.devicePath = inputs.options.dryRun ? run.source.substr(0, 2) : run.shadow.DevicePath();
    job.options = inputs.options;
    // An empty mask (a source that ends in "\", a field left empty) is the whole folder.
    if (job.options.mask.empty()) job.options.mask = L"*.*";
    job.collaborators.progress = &run.treeProgress;
    job.collaborators.questions = &run.host;
    if (inputs.log) job.collaborators.note = [&inputs](const std::wstring& line) { inputs.log->Line(line); };
    job.options.copyThreads = CopyThreadsFor(run.target, inputs.options.copyThreads);
    Log(inputs, L"Copies at a time: " + std::to_wstring(job.options.copyThreads));
    job.targetRoot = run.target;
    job.shownTargetRoot = inputs.targetFolder;
    if (inputs.options.leaveOutSystemList)
        AddFilesNotToBackup(run.exclusions, run.source[0], [&inputs](const std::wstring& line) { Log(inputs, line); });
    run.exclusions.AddNames(inputs.options.leaveOutNames);
    job.exclusions = &run.exclusions;
}

// Whether the source can be read through the snapshot and the target folder
// is there or could be made; *why tells the person what stands in the way.
bool CheckSourceAndTarget(JobRun& run, std::wstring* why) {
    // The source and the target as the copy sees them: under WoW64 too,
    // C:\Windows\System32 is the real folder.
    Wow64RedirectionOff realSystemFolder;
    if (!IsFolder(SnapshotFolder(run.job.devicePath, run.source))) {
        *why = L"Cannot copy from \"" + run.inputs.sourceFolder + L"\": the folder was not found.";
        return false;
    }
    DWORD error = ERROR_ALREADY_EXISTS;  // a file has its name
    // A dry run makes no folder: one that is not there would be made.
    const bool usable = run.inputs.options.dryRun
                            ? IsFolder(run.target) || PathAttributes(run.target) == INVALID_FILE_ATTRIBUTES
                            : CreateFolderChain(run.target, &error) || IsFolder(run.target);
    if (!usable) {
        *why = L"Cannot copy to \"" + run.inputs.targetFolder + L"\".\rError code: " + ErrorCodeText(error);
        return false;
    }
    KeepOutOfTarget(run.job, run.source, run.target);
    return true;
}

// Copies the tree, when the source and the target can be used; how it ended
// is kept, not thrown, so that the closing steps run whatever happened.
TreeEnd CopyTheTree(JobRun& run) {
    TreeEnd end;
    try {
        std::wstring why;
        if (!CheckSourceAndTarget(run, &why)) {
            ReportError(run.inputs, run.host, why);
        } else {
            end.copied = true;
            CopyTree(run.job, run.source, run.target);
        }
    } catch (const EAbort&) {
        end.cancelled = true;
        end.failure = std::current_exception();
    } catch (...) {
        end.failure = std::current_exception();
    }
    return end;
}

bool ReleaseSnapshot(JobRun& run, std::string* why) {
    run.progress.ClosingStep(L"Releasing shadow");
    return run.shadow.Release(why);
}

JobExit ExitCode(const TreeEnd& end, bool released, const CopyOutcome& outcome) {
    if (!released) return JobExit::kNotReleased;
    if (end.cancelled) return JobExit::kCancelled;
    if (!end.copied) return JobExit::kNothingCopied;
    if (end.failure) return outcome.counters.files > 0 ? JobExit::kSomeNotCopied : JobExit::kNothingCopied;
    // A target lost on the way is one that could not be used, unless files got there before.
    if (!outcome.targetLost.empty())
        return outcome.counters.files > 0 ? JobExit::kSomeNotCopied : JobExit::kNothingCopied;
    // The guard held the run: nothing was written (a dry run: would be held).
    if (outcome.guardHeld) return JobExit::kHeldByGuard;
    if (outcome.filesFailed > 0 || outcome.nameClashes > 0 || outcome.foldersNotListed > 0)
        return JobExit::kSomeNotCopied;
    // A run that copied files without their permissions did not do what it was asked.
    if (outcome.PermissionsNotKept()) return JobExit::kSomeNotCopied;
    return JobExit::kCopied;
}

// The report, in the log and to the person, and last in the status line;
// releaseWhy: why the shadow copy was not released.
void Report(JobRun& run, bool released, const std::string& releaseWhy) {
    const CopyOutcome& outcome = run.job.outcome;
    const CopyOptions& options = run.job.options;
    // A dry run says what it would have done; the switches that act on
    // copies have none to act on.
    CopyOptions shown = options;
    if (options.dryRun) shown.verify = shown.permissions = false;
    const std::wstring report = options.dryRun ? DryRunText(run.job.plan, options) : CopyReportText(outcome.counters);
    std::wstring boxText = report, logText = report;
    for (const std::wstring& line : ReportLines(shown, outcome)) {
        boxText += L"\r" + line;
        logText += L" " + line;
    }
    if (options.dryRun && (options.verify || options.permissions)) {
        const std::wstring none = L"Nothing is read back or given permissions: a dry run writes no copies.";
        boxText += L"\r" + none;
        logText += L" " + none;
    }
    // The guard's reason stands on its own, in the box and in the log.
    if (outcome.guardHeld) {
        boxText += L"\r" + outcome.guardText;
        Log(run.inputs, outcome.guardText);
    }
    if (!options.dryRun) {
        const std::wstring speed = AverageSpeedText(outcome.counters, outcome.copySeconds);
        if (!speed.empty()) Log(run.inputs, speed);
    }
    if (released) {
        Log(run.inputs, L"Shadow copy released.");
    } else {
        const std::wstring problem = ReleaseFailureText(run.shadow, releaseWhy, DriveOf(run.inputs));
        Log(run.inputs, problem);
        boxText += L"\r\r" + problem;
    }
    Log(run.inputs, logText);
    run.host.ShowReport(boxText, !released || !NotCopiedText(outcome).empty() || outcome.guardHeld ||
                                     !outcome.targetLost.empty() || outcome.PermissionsNotKept());
    run.progress.ClosingStep(report);
}

}  // namespace

std::wstring LongPathTarget(const std::wstring& target) {
    if (HasLongPathPrefix(target)) return target;
    std::wstring full = target;
    DWORD length = GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring buffer(length, L'\0');
        length = GetFullPathNameW(target.c_str(), length, buffer.data(), nullptr);
        if (length > 0 && length < buffer.size()) full.assign(buffer.data(), length);
    }
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return kLongPathPrefix + full;
}

void RunCopyJob(const CopyJobInputs& inputs, CopyJobHost& host, CopyJobResult* result) {
    *result = {};
    // Files whose permissions deny the administrators reading them are read
    // with the backup rights; without them such files fail as before.
    const EnabledPrivilege backupRights(SE_BACKUP_NAME);
    if (backupRights.Error() != 0)
        Log(inputs, L"The backup privilege could not be turned on: error code " + ErrorCodeText(backupRights.Error()) +
                        L". Files that only backup rights can read will not be copied.");
    const SecurityRights securityRights = TurnOnSecurityRights(inputs, SecurityOf(inputs));
    JobRun run(inputs, host, *result);
    if (inputs.options.dryRun ? !StartDryRun(run) : !MakeSnapshot(run)) return;
    PrepareTreeCopy(run, securityRights.auditOn);
    host.SetBusyCursor(true);
    const TreeEnd end = CopyTheTree(run);
    // The closing steps run to their end whatever happened: the shadow copy
    // must not outlive the job.
    std::string releaseWhy;
    const bool released = ReleaseSnapshot(run, &releaseWhy);
    *result = run.job.outcome;
    result->exit = ExitCode(end, released, run.job.outcome);
    Report(run, released, releaseWhy);
    host.SetBusyCursor(false);
    if (end.failure) std::rethrow_exception(end.failure);
}
