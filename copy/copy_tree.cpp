#include "copy/copy_tree.h"

#include <utility>
#include <vector>

#include "common/path.h"
#include "copy/folder_look.h"
#include "copy/journal_recovery.h"
#include "copy/mirror_removal.h"
#include "copy/snapshot_place.h"
#include "copy/tree_questions.h"
#include "copy/tree_security.h"
#include "copy/tree_walk.h"
#include "win32/steady_clock.h"

namespace {

bool HasDriveLetter(const std::wstring& path) { return path.size() >= 2 && path[1] == L':'; }

bool IsDriveRoot(const std::wstring& belowRoot) { return belowRoot.empty() || belowRoot == L"\\"; }

// The source folder's path below the volume root: its real one when the job
// knows it, else as written ("C:\Data" -> "\Data").
std::wstring SourceBelowRoot(const TreeCopyJob& job, const std::wstring& sourceFolder) {
    if (!job.sourceBelowRoot.empty()) return job.sourceBelowRoot;
    if (!HasDriveLetter(sourceFolder)) return {};
    std::wstring below = sourceFolder.substr(2);
    while (below.size() > 1 && below.back() == L'\\') below.pop_back();
    return below.empty() || below[0] != L'\\' ? L"\\" + below : below;
}

// The log lines of a deciding walk that may turn out to be the whole run
// (a target that is the source's image already), held until that is known.
// Past kMostHeld lines it cannot stand for the run: the copying walk logs
// them itself.
class HeldNotes {
public:
    static constexpr size_t kMostHeld = 10000;

    explicit HeldNotes(TreeCopyJob& job) : job_(job), note_(std::move(job.collaborators.note)) {
        job_.collaborators.note = [this](const std::wstring& line) {
            if (lines_.size() < kMostHeld)
                lines_.push_back(line);
            else
                overflowed_ = true;
        };
    }
    ~HeldNotes() { job_.collaborators.note = std::move(note_); }
    HeldNotes(const HeldNotes&) = delete;
    HeldNotes& operator=(const HeldNotes&) = delete;

    bool AllHeld() const { return !overflowed_; }
    // The walk stands for the run: its lines go to the log.
    void Pass() {
        if (note_)
            for (const std::wstring& line : lines_) note_(line);
        lines_.clear();
    }

private:
    TreeCopyJob& job_;
    std::function<void(const std::wstring&)> note_;
    std::vector<std::wstring> lines_;
    bool overflowed_ = false;
};

// The deciding walk and what follows from it: job.plan, and the guard.
void Decide(TreeCopyJob& job, const std::wstring& sourceFolder, const SnapshotPlace& top,
            const std::wstring& targetFolder) {
    PlanWalk(job, sourceFolder, top, targetFolder);
    if (job.options.mirror) PlanRemovals(job);
    if (!IsDriveRoot(top.belowRoot) && LookDiffers(targetFolder, LookOfFolder(top.folder))) ++job.plan.foldersRetouched;
    if (job.options.Updates() && GuardHolds(job.plan) && !job.options.mirrorConfirmed) {
        job.outcome.guardHeld = true;
        job.outcome.guardText = GuardText(job.plan);
    }
}

// Decides every action before anything is written: the totals the progress
// shows, and in update and mirror mode what may end the run here. True when
// the copy goes on; false when the deciding walk is the whole run: the guard
// held it (nothing is written), or the target is the source's image already
// (what the walk found is the run's outcome).
bool DecideFirst(TreeCopyJob& job, const std::wstring& sourceFolder, const SnapshotPlace& top,
                 const std::wstring& targetFolder) {
    HeldNotes held(job);
    Decide(job, sourceFolder, top, targetFolder);
    if (job.outcome.guardHeld) {
        CopyOutcome heldRun;
        heldRun.guardHeld = true;
        heldRun.guardText = job.outcome.guardText;
        job.outcome = heldRun;
        return false;
    }
    if (job.options.Updates() && job.plan.NothingToWrite() && !job.options.permissions && held.AllHeld()) {
        held.Pass();
        return false;
    }
    job.outcome = {};
    return true;
}

}  // namespace

void CopyTree(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder) {
    if (job.options.overwrite) job.overwriteAnswer = Answer::YesToAll;
    if (job.options.overwriteReadOnly) job.readOnlyAnswer = Answer::YesToAll;
    GetLocalTime(&job.removals.began);
    const SnapshotPlace top{SnapshotFolder(job.devicePath, sourceFolder), SourceBelowRoot(job, sourceFolder)};
    if (job.options.parseJunctions) {
        job.sourceVolume = {};
        if (HasDriveLetter(sourceFolder)) {
            job.sourceVolume.letter = sourceFolder[0];
            job.sourceVolume.guidName = job.collaborators.source->VolumeName(sourceFolder.substr(0, 2) + L"\\");
        }
    }
    // A dry run decides as the run would, and that is all it does.
    if (job.options.dryRun) {
        Decide(job, sourceFolder, top, targetFolder);
        Tell(job, [](CopyProgress& progress) { progress.CatchUp(); });
        return;
    }
    const bool copies = DecideFirst(job, sourceFolder, top, targetFolder);
    if (job.outcome.guardHeld) return;
    if (copies) {
        const TreePlan& plan = job.plan;
        const CopyTotals totals{plan.filesNew + plan.filesReplaced + plan.filesAsked,
                                plan.bytesNew + plan.bytesReplaced + plan.bytesAsked};
        Tell(job, [&totals](CopyProgress& progress) { progress.Totals(totals); });
    }
    // What a run into the same target that was killed left half written goes
    // first: no file of it may pass for a whole one.
    const JournalNotes journalNotes = [&job](const JournalNote& note) {
        Note(job, note.text + ShownPath(job, note.path) + note.after);
    };
    RemoveWhatKilledJobsLeft(targetFolder, journalNotes);
    if (copies) {
        const uint64_t copyBegan = SteadyMicroseconds();
        StartKeepingSecurity(job, targetFolder);
        CopyWalk(job, sourceFolder, top, targetFolder, journalNotes);
        job.outcome.copySeconds = static_cast<double>(SteadyMicroseconds() - copyBegan) / 1e6;
    }
    // Only a walk that ended whole tells what the source no longer has: one
    // that stopped at a lost target left folders unlisted. The removal
    // folders age also when nothing is to go.
    if (job.options.mirror && job.outcome.targetLost.empty()) RemoveWhatTheSourceLacks(job);
    if (copies) {
        // A drive's root folder is hidden and a system folder: the folder that
        // receives its copy stays as it is.
        if (!IsDriveRoot(top.belowRoot)) ApplyFolderLook(targetFolder, LookOfFolder(top.folder));
        SettleTreeSecurity(job, top.folder, targetFolder, IsDriveRoot(top.belowRoot));
    }
    // The last file's text is on screen when the tree is done.
    Tell(job, [](CopyProgress& progress) { progress.CatchUp(); });
}

std::wstring SnapshotFolder(const std::wstring& devicePath, const std::wstring& sourceFolder) {
    const std::wstring source = WithTrailingBackslash(sourceFolder);
    return WithTrailingBackslash(devicePath + (source.size() > 2 ? source.substr(2) : std::wstring(L"\\")));
}
