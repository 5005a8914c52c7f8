#include "copy/tree_walk.h"

#include <memory>
#include <unordered_set>

#include "common/path.h"
#include "common/text.h"
#include "common/progress_text.h"
#include "copy/copies_in_flight.h"
#include "copy/file_copy.h"
#include "copy/file_decision.h"
#include "copy/folder_look.h"
#include "copy/path_calls.h"
#include "copy/journal_format.h"
#include "copy/left_out_count.h"
#include "copy/mirror_removal.h"
#include "copy/snapshot_place.h"
#include "copy/target_listing.h"
#include "copy/tree_questions.h"
#include "copy/tree_security.h"

namespace {

constexpr size_t kClashesNamed = 5;

bool IsFileAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const Exclusions& ExclusionsOf(const TreeCopyJob& job) {
    static const Exclusions always;
    return job.exclusions ? *job.exclusions : always;
}

// "Not copied: <source> => <target>: why" for the log; without a name, of the folder.
void NoteNotCopied(const TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder,
                   const std::wstring& name, const std::wstring& why) {
    Note(job, L"Not copied: " + sourceFolder + name + L" => " + ShownPath(job, targetFolder) + name + L": " + why);
}

// A file not copied because one of its name, but for letter case, was
// copied before in this run: a run never replaces what it has just made.
void NoteClash(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder,
               const std::wstring& name) {
    ++job.outcome.nameClashes;
    if (job.outcome.clashNames.size() < kClashesNamed) job.outcome.clashNames.push_back(sourceFolder + name);
    Note(job, L"Name clash: " + sourceFolder + name + L" => " + ShownPath(job, targetFolder) + name +
                  L": a file of that name was copied before in this run");
}

bool IsFolderPath(const std::wstring& path) {
    const DWORD attributes = PathAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The files a target folder's listing showed, but the job's own (journals
// and copies being written).
int64_t FilesListed(TargetListing& listing) {
    int64_t files = 0;
    for (const auto& [folded, entry] : listing.Entries())
        if (!entry.IsFolder() && !IsJournalName(entry.name) && !IsTemporaryCopyName(entry.name)) ++files;
    return files;
}

// A dry run says what each file would come to.
void NoteWould(const TreeCopyJob& job, const wchar_t* would, const std::wstring& sourceFolder,
               const std::wstring& targetFolder, const ListingEntry& entry, const wchar_t* after = L"") {
    if (!job.options.dryRun) return;
    Note(job, would + sourceFolder + entry.name + L" => " + ShownPath(job, targetFolder) + entry.name + L" (" +
                  FormatByteSize(5, static_cast<double>(entry.size)) + L")" + after);
}

// Counts what the run would do with a file it decided about.
void PlanFile(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder,
              const ListingEntry& entry, const FileDecision& decision) {
    TreePlan& plan = job.plan;
    switch (decision.action) {
        case FileAction::kCopyNew:
            ++plan.filesNew;
            plan.bytesNew += entry.size;
            NoteWould(job, L"Would copy: ", sourceFolder, targetFolder, entry);
            break;
        case FileAction::kReplaceChanged:
        case FileAction::kReplace:
            ++plan.filesReplaced;
            plan.bytesReplaced += entry.size;
            NoteWould(job, L"Would replace: ", sourceFolder, targetFolder, entry,
                      decision.newerInTarget ? L", newer in the target" : L"");
            break;
        case FileAction::kAskToReplace:
            ++plan.filesAsked;
            plan.bytesAsked += entry.size;
            NoteWould(job, L"Would ask about: ", sourceFolder, targetFolder, entry, L", it exists");
            break;
        case FileAction::kUnchanged:
            break;
    }
}

// Counts a target folder the run would make, or one it would give its
// source's look again.
void PlanFolder(TreeCopyJob& job, const std::wstring& targetFolder, bool isNew, const FolderLook& look) {
    if (isNew)
        ++job.plan.foldersNew;
    else if (LookDiffers(targetFolder, look))
        ++job.plan.foldersRetouched;
}

// One source folder's entries, and when the mask leaves some files out (and
// the folders are entered whatever their names) the names of the files it
// takes, from a listing with the mask. A listing that could not start or
// broke off leaves its error.
class SourceListing {
public:
    SourceListing(const TreeCopyJob& job, const std::wstring& snapshotFolder) {
        const SourceFolders& source = *job.collaborators.source;
        const bool filesByName = !MaskTakesEverything(job.options.mask) && job.options.subfolders;
        if (filesByName) matching_ = FilesMatching(source, snapshotFolder + job.options.mask, &error_);
        listing_ = source.List(snapshotFolder + (filesByName ? L"*" : job.options.mask), error_ ? nullptr : &error_);
    }
    bool Next(ListingEntry& entry) { return listing_ && listing_->Next(entry); }
    // Whether the mask takes a file of the listing.
    bool Takes(const ListingEntry& file) const { return !matching_ || matching_->count(file.name); }
    // Once the entries are read: 0, or what stopped the listing.
    DWORD Error() const { return error_ ? error_ : listing_ ? listing_->Error() : ERROR_INVALID_FUNCTION; }

private:
    std::unique_ptr<FolderListing> listing_;
    std::optional<std::unordered_set<std::wstring>> matching_;
    DWORD error_ = 0;
};

// The copy of one file of a folder as it is handed out, over an existing file
// with those attributes where `replace`.
HandedOut CopyOfFile(const std::shared_ptr<FolderState>& folder, const std::wstring& snapshotFolder,
                     const ListingEntry& entry, bool replace, DWORD oldAttributes) {
    HandedOut copy;
    copy.folder = folder;
    copy.name = entry.name;
    copy.sourceFile = snapshotFolder + entry.name;
    copy.size = entry.size;
    copy.replace = replace;
    copy.oldAttributes = replace ? oldAttributes : 0;
    return copy;
}

// A new file's name was taken meanwhile, by someone else (this run's own
// names clash before they are handed out): it is an existing file now.
bool RetryOverExisting(TreeCopyJob& job, CopiesInFlight& copies, HandedOut& copy) {
    const DWORD attributes = PathAttributes(copy.folder->target + copy.name);
    if (!IsFileAttributes(attributes)) return false;
    if (MayReplace(job, copy.folder->target, copy.name, attributes)) {
        copy.replace = true;
        copy.oldAttributes = attributes;
        copies.Hand(std::move(copy));
    }
    return true;
}

// Takes back a copy that ended with an error: a name taken meanwhile is
// asked about as an existing file; anything else is asked about (unless
// errors are ignored here) and counted as not copied.
void TakeBackFailure(TreeCopyJob& job, CopiesInFlight& copies, HandedOut& copy) {
    const DWORD error = copy.copy->error;
    if (!copy.replace && IsExistsError(error) && RetryOverExisting(job, copies, copy)) return;
    copy.RestoreOldAttributes();
    FolderState& folder = *copy.folder;
    const bool verification = error == kErrorVerificationFailed && copy.check;
    if (!folder.IgnoresErrors()) {
        const std::wstring question = L"Could not copy\r" + folder.source + copy.name + L"\r   =>\r" +
                                      ShownPath(job, folder.target) + copy.name +
                                      (verification ? L"\rVerification failed: the copy read back differs from the source"
                                                    : L"\rError code: " + ErrorCodeText(error));
        // All lasts for the rest of this folder and the folders below it.
        if (AskAfterCopyError(job, question) == Answer::All) folder.ignoreErrors = true;
    }
    ++job.outcome.filesFailed;
    const std::wstring why = verification ? L"verification failed, source XXH3-128 " + copy.check->source.Hex() +
                                                L", copy read back " + copy.check->copy.Hex()
                                          : L"error code " + ErrorCodeText(error);
    NoteNotCopied(job, folder.source, folder.target, copy.name, why);
}

void CopyFolderTree(TreeCopyJob& job, CopiesInFlight* copies, const std::shared_ptr<FolderState>& parent,
                    const std::wstring& sourceFolder, const SnapshotPlace& snapshot, const std::wstring& targetFolder,
                    bool top, const FolderLook& look, std::wstring refusal = {});

// The rules for the entries of one source folder: the job's, and at the
// top the name the target's removal folder has.
FolderExclusions RulesOfFolder(const TreeCopyJob& job, const std::wstring& belowRoot, bool top) {
    FolderExclusions rules = ExclusionsOf(job).InFolder(belowRoot);
    if (top) rules.Add(RemovalFolderRule());
    return rules;
}

// One level of the descent: the folders of one CopyTree call. With a
// refusal, nothing is written into the target folder: each file that would
// have gone there is counted and noted as not copied, for that reason.
class FolderCopy {
public:
    FolderCopy(TreeCopyJob& job, CopiesInFlight* copies, std::shared_ptr<FolderState> state,
               const SnapshotPlace& snapshot, bool top, bool targetIsNew, std::wstring refusal)
        : copies_(copies),
          job_(job),
          state_(std::move(state)),
          source_(state_->source),
          target_(state_->target),
          snapshot_(WithTrailingBackslash(snapshot.folder)),
          belowRoot_(snapshot.belowRoot),
          targetIsNew_(targetIsNew),
          refusal_(std::move(refusal)),
          mirroring_(job_.options.mirror && refusal_.empty() && !targetIsNew),
          targetListing_(target_, *job_.collaborators.targetEntries),
          leftOut_(RulesOfFolder(job_, belowRoot_, top)) {}

    void Run() {
        SourceListing listing(job_, snapshot_);
        ListingEntry entry;
        // A target that is gone ends the walk: nothing more is handed out.
        while (!Stopped() && listing.Next(entry)) {
            const std::wstring folded = FoldedName(entry.name);
            // Whatever the source has here, copied or not, stays in the target.
            if (mirroring_) targetListing_.MarkSeen(folded);
            if (IsFolder(entry))
                EnterFolder(entry);
            else if (!IsVolumeLabel(entry) && listing.Takes(entry) && !LeaveOut(job_, leftOut_, source_, entry, {}))
                CopyEntry(entry, folded);
        }
        // What a folder that could not be listed holds is not known: none of
        // it is copied, nor removed.
        const DWORD error = Stopped() ? 0 : listing.Error();
        if (error) {
            ++job_.outcome.foldersNotListed;
            NoteNotCopied(job_, source_, target_, L"",
                          L"the folder could not be listed: error code " + ErrorCodeText(error));
        }
        if (mirroring_)
            CollectRemovals(job_, targetListing_, target_, leftOut_, state_->look, !Stopped() && listing.Error() == 0);
        if (!copies_ && job_.options.Updates() && !targetIsNew_ && refusal_.empty())
            job_.plan.targetFiles += FilesListed(targetListing_);
        if (refusal_.empty() && copies_) copies_->FolderWalked(state_);
    }

private:
    // A target that is gone ends the walk: nothing more is handed out.
    bool Stopped() const { return copies_ && copies_->TargetLost(); }

    void EnterFolder(const ListingEntry& entry) {
        if (!job_.options.subfolders || IsDotEntry(entry.name)) return;
        const bool reparsePoint = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (reparsePoint && !job_.options.parseJunctions) return;
        const SnapshotPlace here{snapshot_, belowRoot_};
        const SnapshotPlace next = reparsePoint ? FollowLink(job_, here, entry.name) : Subfolder(here, entry.name);
        if (HoldsEarlierOutput(job_, next)) return;
        if (LeaveOut(job_, leftOut_, source_, entry, next.folder)) return;
        if (job_.options.parseJunctions && !FirstVisit(job_, next.folder)) return;
        // A link's own entry says little of the folder it leads to.
        const FolderLook look = reparsePoint ? LookOfFolder(next.folder) : LookOf(entry);
        CopyFolderTree(job_, copies_, state_, source_ + entry.name, next, target_ + entry.name, false, look, refusal_);
    }

    // Decides about one file: while the walk decides before it writes,
    // counts what it would do; else asks what the answers so far leave open
    // and hands its copy out.
    void CopyEntry(const ListingEntry& entry, const std::wstring& folded) {
        if (!refusal_.empty()) {
            ++job_.outcome.filesFailed;
            NoteNotCopied(job_, source_, target_, entry.name, refusal_);
            return;
        }
        // A run never replaces what it is writing or has written here, nor
        // the file that an unchanged one stands for: a.txt and A.txt from a
        // case-sensitive folder are one name in most targets.
        if (ownNames_.count(folded)) {
            NoteClash(job_, source_, target_, entry.name);
            return;
        }
        const std::wstring targetFile = target_ + entry.name;
        // A folder made by this call holds nothing yet; not asking saves a
        // file-system call per file. A name the check could not see makes the
        // copy fail instead, since no copy replaces a file it did not expect.
        // In update mode the target folder's one listing tells what is there.
        const TargetFile* old = job_.options.Updates() && !targetIsNew_ ? targetListing_.Find(folded) : nullptr;
        const DWORD attributes = old                                      ? old->attributes
                                 : targetIsNew_ || job_.options.Updates() ? INVALID_FILE_ATTRIBUTES
                                                                          : PathAttributes(targetFile);
        const FileDecision decision =
            DecideFile(job_.options, job_.overwriteAnswer == Answer::YesToAll, entry, old, attributes);
        if (!copies_) {
            ownNames_.insert(folded);
            if (decision.action == FileAction::kUnchanged) ++job_.outcome.filesUnchanged;
            PlanFile(job_, source_, target_, entry, decision);
            Tell(job_, [&](CopyProgress& progress) {
                progress.FileDeciding(job_.outcome.counters, source_, entry.name);
            });
            return;
        }
        if (decision.action == FileAction::kUnchanged) {
            ownNames_.insert(folded);
            ++job_.outcome.filesUnchanged;
            if (job_.security.On())
                UpdateUnchangedFileSecurity(job_, snapshot_ + entry.name, source_ + entry.name, targetFile);
            Tell(job_, [&](CopyProgress& progress) {
                progress.FileUnchanged(job_.outcome.counters, source_, entry.name);
            });
            return;
        }
        const bool exists = decision.action != FileAction::kCopyNew;
        if (exists) {
            copies_->MakeRoom();  // the questions of copies that ended come first
            if (copies_->TargetLost() || !MayReplace(job_, target_, entry.name, attributes)) return;
        }
        copies_->MakeRoom();
        if (copies_->TargetLost()) return;
        HandedOut copy = CopyOfFile(state_, snapshot_, entry, exists, attributes);
        copy.newerInTarget = decision.newerInTarget;
        if (exists && job_.options.mirror && !KeepOldVersion(targetFile, &copy.keepOldAt)) return;
        ownNames_.insert(folded);
        Tell(job_, [&](CopyProgress& progress) {
            progress.FileStarting(job_.outcome.counters, source_, entry.name, entry.size);
        });
        copies_->Hand(std::move(copy));
    }

    // Mirror mode keeps what a replacement replaces, as what it removes: in
    // the run's folder in the removal folder, at its path below the target.
    // False, counted and noted as not copied, when there is no such place.
    bool KeepOldVersion(const std::wstring& targetFile, std::wstring* keepAt) {
        std::wstring runFolder;
        DWORD error = RunFolder(job_, &runFolder);
        if (error == 0) {
            *keepAt = runFolder + targetFile.substr(job_.removals.top.size());
            CreateFolderChain(keepAt->substr(0, keepAt->rfind(L'\\')), &error);
            if (error == ERROR_ALREADY_EXISTS) error = 0;
        }
        if (error == 0) return true;
        ++job_.outcome.filesFailed;
        const std::wstring name = targetFile.substr(target_.size());
        NoteNotCopied(job_, source_, target_, name,
                      L"its old version could not be kept in the removal folder: error code " + ErrorCodeText(error));
        return false;
    }

    CopiesInFlight* const copies_;  // null while the walk decides before it writes
    TreeCopyJob& job_;
    const std::shared_ptr<FolderState> state_;
    const std::wstring& source_;   // as the user knows it, with a trailing backslash
    const std::wstring& target_;
    const std::wstring snapshot_;  // the same folder read through the snapshot
    const std::wstring belowRoot_;  // the snapshot folder's path below the volume root; empty when unknown
    const bool targetIsNew_;
    const std::wstring refusal_;  // why nothing is written here; empty when the copy may
    const bool mirroring_;        // the target folder was there before and is written into
    std::unordered_set<std::wstring> ownNames_;  // folded names this run copies here or found unchanged
    TargetListing targetListing_;  // update and mirror mode only
    const FolderExclusions leftOut_;              // the rules for the entries of this folder
};

// Whether the copy may write into a target folder that existed before it
// came there; *refusal tells why not. Someone else may have put it there: a
// link would lead the writes wherever it points. A folder that is not there
// at all leads nowhere, and the copies into it fail by themselves.
bool MayEnter(const TreeCopyJob& job, const std::wstring& folder, std::wstring* refusal) {
    const TargetFolderState state = job.collaborators.target->Inspect(folder);
    if (state.opened && state.reparsePoint) {
        *refusal = L"the target folder " + ShownPath(job, folder) +
                   L" is a link (junction or symbolic link), which the copy does not enter";
        return false;
    }
    if (state.opened && !state.folder) {
        *refusal = L"the target folder " + ShownPath(job, folder) + L" cannot be made: a file has its name";
        return false;
    }
    if (state.opened || state.error == ERROR_FILE_NOT_FOUND || state.error == ERROR_PATH_NOT_FOUND) return true;
    *refusal = L"the target folder " + ShownPath(job, folder) + L" cannot be checked: error code " +
               ErrorCodeText(state.error);
    return false;
}

void CopyFolderTree(TreeCopyJob& job, CopiesInFlight* copies, const std::shared_ptr<FolderState>& parent,
                    const std::wstring& sourceFolder, const SnapshotPlace& snapshot, const std::wstring& targetFolder,
                    bool top, const FolderLook& look, std::wstring refusal) {
    bool targetIsNew = false;
    if (refusal.empty()) {
        // First of all, so that every folder the descent reaches exists in the
        // target, even when nothing in it can be listed or copied. A folder
        // made now is the copy's own; one that was there is checked first,
        // except the top one, which the user named. Deciding, the walk makes
        // none: it counts what it would make or touch.
        targetIsNew = copies ? CreateFolderChain(targetFolder) : !IsFolderPath(targetFolder);
        if (!targetIsNew && !top) MayEnter(job, targetFolder, &refusal);
        if (!copies && refusal.empty()) PlanFolder(job, targetFolder, targetIsNew, look);
        if (!top && refusal.empty()) ++job.outcome.counters.dirs;
    }
    auto state = std::make_shared<FolderState>();
    state->parent = parent;
    state->source = WithTrailingBackslash(sourceFolder);
    state->target = WithTrailingBackslash(targetFolder);
    state->look = look;
    if (!top) {
        state->securitySource = snapshot.folder;
        state->madeByCopy = targetIsNew;
    }
    if (job.security.On()) state->madeSecurity = std::make_shared<MadeSecurity>();
    if (refusal.empty() && copies) copies->FolderEntered(state);
    FolderCopy(job, copies, std::move(state), snapshot, top, targetIsNew, std::move(refusal)).Run();
}

// Before and after each walk: the folders it entered and what it found to
// remove are its own.
void StartWalk(TreeCopyJob& job, const SnapshotPlace& top, const std::wstring& targetFolder) {
    const SYSTEMTIME began = job.removals.began;
    job.removals = RemovalCandidates{WithTrailingBackslash(targetFolder)};
    job.removals.began = began;
    job.enteredFolders.clear();
    if (!job.options.parseJunctions) return;
    if (auto identity = job.collaborators.source->Identify(top.folder)) job.enteredFolders.insert(*identity);
}

}  // namespace

void PlanWalk(TreeCopyJob& job, const std::wstring& sourceFolder, const SnapshotPlace& top,
              const std::wstring& targetFolder) {
    StartWalk(job, top, targetFolder);
    job.plan = {};
    CopyFolderTree(job, nullptr, std::make_shared<FolderState>(), sourceFolder, top, targetFolder, true, FolderLook{});
}

void CopyWalk(TreeCopyJob& job, const std::wstring& sourceFolder, const SnapshotPlace& top,
              const std::wstring& targetFolder, const JournalNotes& journalNotes) {
    StartWalk(job, top, targetFolder);
    CopiesInFlight copies(job, targetFolder, journalNotes, [&job](CopiesInFlight& inFlight, HandedOut& copy) {
        TakeBackFailure(job, inFlight, copy);
    });
    auto everything = std::make_shared<FolderState>();
    everything->ignoreErrors = job.options.ignoreErrors;
    try {
        // The top folder takes its look once the journal is gone from it.
        CopyFolderTree(job, &copies, everything, sourceFolder, top, targetFolder, true, FolderLook{});
        copies.Finish();
    } catch (...) {
        copies.Stop();
        throw;
    }
}
