#include "copy/copy_tree.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/abort.h"
#include "common/path.h"
#include "common/screen_frame.h"
#include "common/text.h"
#include "copy/copy_threads.h"
#include "copy/file_ops.h"
#include "copy/folder_look.h"
#include "copy/journal_recovery.h"
#include "copy/target_location.h"
#include "win32/fs_redirection.h"

namespace {

// Texts show target paths as the user wrote the target, or else without the
// long-path prefix.
std::wstring ShownPath(const TreeCopyJob& job, const std::wstring& path) {
    if (!job.targetRoot.empty() && !job.shownTargetRoot.empty()) {
        const std::wstring root = WithTrailingBackslash(job.targetRoot);
        if (path.compare(0, root.size(), root) == 0)
            return WithTrailingBackslash(job.shownTargetRoot) + path.substr(root.size());
    }
    return WithoutLongPathPrefix(path);
}

bool MaskTakesEverything(const std::wstring& mask) { return mask == L"*" || mask == L"*.*"; }

bool IsFolder(const ListingEntry& entry) { return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool IsDotEntry(const std::wstring& name) { return name == L"." || name == L".."; }

bool IsFileAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsYes(Answer answer) { return answer == Answer::Yes || answer == Answer::YesToAll; }

constexpr DWORD kVolumeLabelAttribute = 0x08;
constexpr size_t kClashesNamed = 5;
constexpr uint64_t kSameTimeTicks = 2 * 10000000ull;  // 2 s in 100 ns
// Copies handed out and not yet taken back, for each copy thread: enough to
// keep every thread busy while the walk lists the next folder.
constexpr size_t kOutPerThread = 4;

// Names of the files in a folder that match the mask, by the listing's own
// wildcard rules.
std::unordered_set<std::wstring> FilesMatching(const SourceFolders& source, const std::wstring& pattern) {
    std::unordered_set<std::wstring> names;
    auto listing = source.List(pattern);
    if (!listing) return names;
    ListingEntry entry;
    while (listing->Next(entry))
        if (!IsFolder(entry)) names.insert(entry.name);
    return names;
}

// The files below a folder that the copy leaves out which it would have
// taken: those that match the mask, in that folder and every folder below
// it. Links below it are not entered; a folder that cannot be listed is
// counted as unread.
struct LeftOutCount {
    int64_t files = 0;
    int64_t unreadFolders = 0;
};

LeftOutCount CountFilesBelow(const SourceFolders& source, const std::wstring& folder, const std::wstring& mask) {
    LeftOutCount count;
    const bool everyName = MaskTakesEverything(mask);
    std::vector<std::wstring> pending{WithTrailingBackslash(folder)};
    while (!pending.empty()) {
        const std::wstring current = std::move(pending.back());
        pending.pop_back();
        std::unordered_set<std::wstring> matching;
        if (!everyName) matching = FilesMatching(source, current + mask);
        auto listing = source.List(current + L"*");
        if (!listing) {
            ++count.unreadFolders;
            continue;
        }
        ListingEntry entry;
        while (listing->Next(entry)) {
            if (IsFolder(entry)) {
                if (!IsDotEntry(entry.name) && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    pending.push_back(current + entry.name + L"\\");
            } else if ((entry.attributes & kVolumeLabelAttribute) == 0 && (everyName || matching.count(entry.name))) {
                ++count.files;
            }
        }
    }
    return count;
}

std::wstring CountText(int64_t count, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(count) + (count == 1 ? one : many);
}

const Exclusions& ExclusionsOf(const TreeCopyJob& job) {
    static const Exclusions always;
    return job.exclusions ? *job.exclusions : always;
}

// The copy keeps WoW64 redirection off on its thread; its host paints, asks
// and may load DLLs, so every call out to it runs with redirection on.
template <typename Call>
void Tell(TreeCopyJob& job, Call&& call) {
    if (!job.progress) return;
    Wow64RedirectionOn systemView;
    call(*job.progress);
}

Answer Ask(TreeCopyJob& job, Answer (CopyQuestions::*question)(const std::wstring&), const std::wstring& text) {
    static SafeAnswers nobody;
    Wow64RedirectionOn systemView;
    if (job.progress) job.progress->CatchUp();  // the status line shows where the job is
    return ((job.questions ? *job.questions : nobody).*question)(text);
}

// A file found in a target folder that was there before the job.
struct TargetFile {
    DWORD attributes = 0;
    int64_t size = 0;
    uint64_t lastWriteTime = 0;
};

// A target folder as long as copies into it are out: what their ends need.
struct FolderState {
    std::shared_ptr<FolderState> parent;
    std::wstring source;  // as the user knows it, with a trailing backslash
    std::wstring target;  // with a trailing backslash
    bool ignoreErrors = false;  // All at the question after a failed copy here (or /i at the top)
    FolderLook look;            // what it takes over once walked and its copies are back
    bool walked = false;
    int copiesOut = 0;

    // All lasts for this folder and every folder below it.
    bool IgnoresErrors() const {
        for (const FolderState* folder = this; folder; folder = folder->parent.get())
            if (folder->ignoreErrors) return true;
        return false;
    }
};

// Remembers an overwrite question's answer for the job.
Answer Remember(Answer answer, OverwriteState& remembered) {
    remembered = answer;
    if (answer == Answer::Cancel) throw EAbort();
    return answer;
}

void Kept(TreeCopyJob& job, const FolderState& folder, const std::wstring& name, const wchar_t* why) {
    ++job.filesKept;
    if (job.note) job.note(L"Kept: " + ShownPath(job, folder.target) + name + L" (" + why + L")");
}

// Asks what the answers so far leave open about an existing target; clears
// its read-only bit when it may be replaced. In update mode a target that
// differs is replaced as if overwriting were on.
bool MayReplace(TreeCopyJob& job, const FolderState& folder, const std::wstring& name, DWORD attributes) {
    const std::wstring shown = ShownPath(job, folder.target) + name;
    if (!job.update && job.overwriteAnswer != Answer::YesToAll) {
        const Answer answer =
            job.overwriteAnswer == Answer::NoToAll
                ? Answer::NoToAll
                : Remember(Ask(job, &CopyQuestions::AskOverwrite, L"Do you want to overwrite:\r   " + shown),
                           job.overwriteAnswer);
        if (!IsYes(answer)) {
            Kept(job, folder, name, L"it exists");
            return false;
        }
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        const Answer answer =
            job.readOnlyAnswer == Answer::NoToAll || job.readOnlyAnswer == Answer::YesToAll
                ? job.readOnlyAnswer
                : Remember(Ask(job, &CopyQuestions::AskOverwriteReadOnly,
                               L"Do you want to overwrite READ-ONLY file:\r   " + shown),
                           job.readOnlyAnswer);
        if (!IsYes(answer)) {
            Kept(job, folder, name, L"it is read-only");
            return false;
        }
        SetFileAttributesW((folder.target + name).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return true;
}

// One file's copy, from the moment it is handed out until its end is taken back.
struct HandedOut {
    std::shared_ptr<FolderState> folder;
    std::wstring name;
    std::wstring sourceFile;  // read through the snapshot
    int64_t size = 0;
    bool replace = false;      // onto an existing file (which may be read-only: oldAttributes)
    DWORD oldAttributes = 0;
    std::shared_ptr<CopyThreads::Copy> copy;
};

// What the descent shares besides the job: the copy threads with the copies
// out, in the order they were handed out, and the journal of the files
// being written, for the next run should this one be killed.
class Descent {
public:
    // One copy at a time is one copy out at a time: each file is decided
    // once the one before it has ended, as when the copy ran here.
    Descent(TreeCopyJob& job, const std::wstring& targetFolder, const JournalNotes& journalNotes)
        : job(job), journal(targetFolder, journalNotes), threads_(job.copyThreads),
          most_(threads_.Count() == 1 ? 1 : kOutPerThread * static_cast<size_t>(threads_.Count())) {}

    // Before a file is decided or handed out: takes back what has ended (so
    // its questions come first), and waits while too many copies are out.
    void MakeRoom() {
        TakeBackEnded();
        while (out_.size() >= most_) {
            WaitAFrame();
            TakeBackEnded();
        }
    }

    // Hands a copy to the threads, after the ones before it.
    void Hand(HandedOut copy) { Start(std::move(copy)); }

    void TakeBackEnded() {
        while (!out_.empty() && out_.front().copy->ended.load(std::memory_order_acquire)) {
            HandedOut ended = std::move(out_.front());
            out_.pop_front();
            TakeBack(ended);
        }
    }

    // The walk is done: every copy's end is taken back, asking as usual.
    void Finish() {
        while (!out_.empty()) {
            TakeBackEnded();
            if (!out_.empty()) WaitAFrame();
        }
    }

    // After a cancel or an error: nothing more is asked; the copies out are
    // told to stop where they can (those that cannot, end whole), and the
    // files that arrived whole are counted.
    void Stop() noexcept {
        stopping_ = true;
        for (HandedOut& copy : out_) copy.copy->control.Cancel();
        while (!out_.empty()) {
            if (!out_.front().copy->ended.load(std::memory_order_acquire)) {
                threads_.WaitForAnEnd(kScreenFrameMilliseconds);
                try {
                    Tell(job, [](CopyProgress& progress) { progress.ClosingStep(L"Cancelling..."); });
                } catch (...) {
                }
                continue;
            }
            HandedOut ended = std::move(out_.front());
            out_.pop_front();
            --ended.folder->copiesOut;
            if (ended.copy->error == 0 && !ended.copy->failure) {
                Count(ended);
            } else if (ended.replace && (ended.oldAttributes & FILE_ATTRIBUTE_READONLY)) {
                // A replacement that did not end leaves the target as it was.
                SetFileAttributesW((ended.folder->target + ended.name).c_str(), ended.oldAttributes);
            }
        }
    }

    // A folder's listing is done: it takes its look once its copies are back.
    void FolderWalked(const std::shared_ptr<FolderState>& folder) {
        folder->walked = true;
        if (folder->copiesOut == 0) ApplyFolderLook(folder->target, folder->look);
    }

    TreeCopyJob& job;
    WriteJournal journal;

private:
    void Start(HandedOut copy) {
        copy.copy = std::make_shared<CopyThreads::Copy>();
        const bool viaTemporary = copy.size >= job.temporaryFromBytes;
        copy.copy->work = [source = copy.sourceFile, target = copy.folder->target + copy.name, replace = copy.replace,
                           viaTemporary, journal = &journal](CopyControl* control) {
            return replace ? ReplaceFileByCopy(source, target, control, journal)
                           : CopyNewFile(source, target, viaTemporary, control, journal);
        };
        ++copy.folder->copiesOut;
        out_.push_back(copy);
        // One at a time, a small file is copied right here: handing it to a
        // thread and waiting for its end costs more than its copy. A large
        // one goes to the thread, so that the window answers meanwhile.
        if (most_ == 1 && copy.size < job.showProgressFromBytes) {
            RunHere(*copy.copy);
            return;
        }
        threads_.Hand(copy.copy);
    }

    static void RunHere(CopyThreads::Copy& copy) {
        try {
            copy.error = copy.work(&copy.control);
        } catch (...) {
            copy.failure = std::current_exception();
        }
        copy.ended.store(true, std::memory_order_release);
    }

    void Count(const HandedOut& copy) {
        ++job.counters.files;
        job.counters.bytes += copy.size;
    }

    // Waits up to a screen frame for a copy to end; meanwhile the window
    // answers, and the oldest copy out shows how far it has come when it is large.
    void WaitAFrame() {
        threads_.WaitForAnEnd(kScreenFrameMilliseconds);
        if (out_.empty() || out_.front().copy->ended.load(std::memory_order_acquire)) return;
        const HandedOut& oldest = out_.front();
        if (oldest.size >= job.showProgressFromBytes) {
            CopyCounters sofar = job.counters;
            sofar.bytes += oldest.copy->control.Transferred();
            Tell(job, [&](CopyProgress& progress) { progress.FileCopying(sofar, oldest.folder->source, oldest.name); });
        } else {
            Tell(job, [](CopyProgress& progress) { progress.Waiting(); });
        }
    }

    void TakeBack(HandedOut& copy) {
        FolderState& folder = *copy.folder;
        --folder.copiesOut;
        if (copy.copy->failure) std::rethrow_exception(copy.copy->failure);
        const DWORD error = copy.copy->error;
        const std::wstring targetFile = folder.target + copy.name;
        if (error == 0) {
            Count(copy);
        } else if (!copy.replace && IsExistsError(error) && Retry(copy, targetFile)) {
            return;
        } else {
            // A replacement that failed leaves the target as it was, read-only bit included.
            if (copy.replace && (copy.oldAttributes & FILE_ATTRIBUTE_READONLY))
                SetFileAttributesW(targetFile.c_str(), copy.oldAttributes);
            Failed(copy, error);
        }
        if (folder.walked && folder.copiesOut == 0) ApplyFolderLook(folder.target, folder.look);
    }

    // A new file's name was taken meanwhile, by someone else (this run's own
    // names clash before they are handed out): it is an existing file now.
    bool Retry(HandedOut& copy, const std::wstring& targetFile) {
        const DWORD attributes = GetFileAttributesW(targetFile.c_str());
        if (!IsFileAttributes(attributes)) return false;
        if (MayReplace(job, *copy.folder, copy.name, attributes)) {
            copy.replace = true;
            copy.oldAttributes = attributes;
            Start(std::move(copy));
        } else if (copy.folder->walked && copy.folder->copiesOut == 0) {
            ApplyFolderLook(copy.folder->target, copy.folder->look);
        }
        return true;
    }

    void Failed(const HandedOut& copy, DWORD error) {
        FolderState& folder = *copy.folder;
        if (!folder.IgnoresErrors()) {
            const std::wstring question = L"Could not copy\r" + folder.source + copy.name + L"\r   =>\r" +
                                          ShownPath(job, folder.target) + copy.name + L"\rError code: " +
                                          ErrorCodeText(error);
            switch (Ask(job, &CopyQuestions::AskAfterCopyError, question)) {
                case Answer::Cancel: throw EAbort();
                // Lasts for the rest of this folder and the folders below it.
                case Answer::All: folder.ignoreErrors = true; break;
                default: break;
            }
        }
        ++job.filesFailed;
        if (job.note)
            job.note(L"Not copied: " + folder.source + copy.name + L" => " + ShownPath(job, folder.target) +
                     copy.name + L": error code " + ErrorCodeText(error));
    }

    CopyThreads threads_;
    const size_t most_;
    std::deque<HandedOut> out_;
    bool stopping_ = false;
};

// A folder of the snapshot the descent reads: its path, and its path below
// the volume root (empty when unknown, as for a folder on another volume).
struct SnapshotPlace {
    std::wstring folder;
    std::wstring belowRoot;
};

void CopyFolderTree(Descent& descent, const std::shared_ptr<FolderState>& parent, const std::wstring& sourceFolder,
                    const SnapshotPlace& snapshot, const std::wstring& targetFolder, bool top, const FolderLook& look,
                    std::wstring refusal = {});

// One level of the descent: the folders of one CopyTree call. With a
// refusal, nothing is written into the target folder: each file that would
// have gone there is counted and noted as not copied, for that reason.
class FolderCopy {
public:
    FolderCopy(Descent& descent, std::shared_ptr<FolderState> state, const SnapshotPlace& snapshot, bool targetIsNew,
               std::wstring refusal)
        : descent_(descent),
          job_(descent.job),
          state_(std::move(state)),
          source_(state_->source),
          target_(state_->target),
          snapshot_(WithTrailingBackslash(snapshot.folder)),
          belowRoot_(snapshot.belowRoot),
          targetIsNew_(targetIsNew),
          refusal_(std::move(refusal)),
          leftOut_(ExclusionsOf(job_).InFolder(belowRoot_)) {}

    void Run() {
        // Folders are entered whatever their names: when the mask would leave
        // some out, the files are chosen by a listing with the mask and the
        // folders come from a listing of every entry.
        const bool filesByName = !MaskTakesEverything(job_.mask) && job_.subfolders;
        std::unordered_set<std::wstring> matching;
        if (filesByName) matching = FilesMatching(*job_.source, snapshot_ + job_.mask);
        auto listing = job_.source->List(snapshot_ + (filesByName ? L"*" : job_.mask));
        if (listing) {
            ListingEntry entry;
            while (listing->Next(entry)) {
                if (IsFolder(entry))
                    EnterFolder(entry);
                else if ((entry.attributes & kVolumeLabelAttribute) == 0 &&
                         (!filesByName || matching.count(entry.name)) && !LeftOut(entry))
                    CopyEntry(entry);
            }
        }
        if (refusal_.empty()) descent_.FolderWalked(state_);
    }

private:
    void EnterFolder(const ListingEntry& entry) {
        if (!job_.subfolders || IsDotEntry(entry.name)) return;
        const bool reparsePoint = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (reparsePoint && !job_.parseJunctions) return;
        const SnapshotPlace next =
            reparsePoint ? Follow(entry.name) : SnapshotPlace{snapshot_ + entry.name, ChildPath(belowRoot_, entry.name)};
        if (HoldsEarlierOutput(next)) return;
        if (LeftOut(entry, next.folder)) return;
        if (job_.parseJunctions && !FirstVisit(next.folder)) return;
        // A link's own entry says little of the folder it leads to.
        const FolderLook look = reparsePoint ? LookOfFolder(next.folder) : LookOf(entry);
        CopyFolderTree(descent_, state_, source_ + entry.name, next, target_ + entry.name, false, look, refusal_);
    }

    // Leaves out what a rule names: a file counts one, a folder (read at
    // snapshotFolder) the files below it that the copy would have taken.
    bool LeftOut(const ListingEntry& entry, const std::wstring& snapshotFolder = {}) {
        const ExclusionRule* rule = leftOut_.Match(entry.name, IsFolder(entry));
        if (!rule) return false;
        std::wstring line;
        if (IsFolder(entry)) {
            const LeftOutCount count = CountFilesBelow(*job_.source, snapshotFolder, job_.mask);
            job_.filesExcluded += count.files;
            line = L"Excluded folder: " + source_ + entry.name + L"\\ with " + CountText(count.files, L" file", L" files");
            if (count.unreadFolders)
                line += L", " + CountText(count.unreadFolders, L" folder", L" folders") + L" in it could not be read";
        } else {
            ++job_.filesExcluded;
            line = L"Excluded: " + source_ + entry.name;
        }
        if (job_.note) job_.note(line + L" (" + rule->origin + L")");
        return true;
    }

    // Inside a shadow copy the system resolves an absolute link target
    // against the live volume: one on the snapshotted volume is read through
    // the snapshot instead. Relative links stay inside by themselves; other
    // volumes are read live.
    SnapshotPlace Follow(const std::wstring& name) const {
        const std::wstring link = snapshot_ + name;
        const ReparseTarget target = ReadReparseTarget(job_.source->ReparseData(link), job_.sourceVolume);
        switch (target.kind) {
            case ReparseTarget::Kind::kSourceVolume: return {job_.devicePath + target.path, target.path};
            case ReparseTarget::Kind::kRelative:
                return {link, ResolveRelativeTarget(ChildPath(belowRoot_, name), target.path)};
            case ReparseTarget::Kind::kElsewhere: return {link, L""};
            case ReparseTarget::Kind::kUnknown: break;
        }
        return {link, ChildPath(belowRoot_, name)};
    }

    // The snapshot's folder at the target's own place holds what earlier
    // runs copied: entering it would copy that output into itself again.
    bool HoldsEarlierOutput(const SnapshotPlace& place) const {
        return !job_.targetBelowRoot.empty() && !place.belowRoot.empty() &&
               SamePathIgnoringCase(place.belowRoot, job_.targetBelowRoot);
    }

    // Junctions can lead back to a folder already copied; with them followed,
    // a folder is entered once per job.
    bool FirstVisit(const std::wstring& folder) {
        auto identity = job_.source->Identify(folder);
        return !identity || job_.enteredFolders.insert(*identity).second;
    }

    // Decides about one file, asking what the answers so far leave open, and
    // hands its copy out.
    void CopyEntry(const ListingEntry& entry) {
        if (!refusal_.empty()) {
            ++job_.filesFailed;
            if (job_.note)
                job_.note(L"Not copied: " + source_ + entry.name + L" => " + ShownPath(job_, target_) + entry.name +
                          L": " + refusal_);
            return;
        }
        // A run never replaces what it is writing or has written here, nor
        // the file that an unchanged one stands for: a.txt and A.txt from a
        // case-sensitive folder are one name in most targets.
        const std::wstring folded = FoldedName(entry.name);
        if (ownNames_.count(folded)) {
            Clash(entry.name);
            return;
        }
        const std::wstring targetFile = target_ + entry.name;
        // A folder made by this call holds nothing yet; not asking saves a
        // file-system call per file. A name the check could not see makes the
        // copy fail instead, since no copy replaces a file it did not expect.
        // In update mode the target folder's one listing tells what is there.
        const TargetFile* old = job_.update && !targetIsNew_ ? FindInTarget(folded) : nullptr;
        const DWORD attributes = old                           ? old->attributes
                                 : targetIsNew_ || job_.update ? INVALID_FILE_ATTRIBUTES
                                                               : GetFileAttributesW(targetFile.c_str());
        const bool exists = IsFileAttributes(attributes);
        if (exists && old && IsUnchanged(entry, *old)) {
            ownNames_.insert(folded);
            ++job_.filesUnchanged;
            Tell(job_, [&](CopyProgress& progress) { progress.FileUnchanged(job_.counters, source_, entry.name); });
            return;
        }
        if (exists) {
            descent_.MakeRoom();  // the questions of copies that ended come first
            if (!MayReplace(job_, *state_, entry.name, attributes)) return;
        }
        descent_.MakeRoom();
        ownNames_.insert(folded);
        Tell(job_, [&](CopyProgress& progress) {
            progress.FileStarting(job_.counters, source_, entry.name, entry.size);
        });
        HandedOut copy;
        copy.folder = state_;
        copy.name = entry.name;
        copy.sourceFile = snapshot_ + entry.name;
        copy.size = entry.size;
        copy.replace = exists;
        copy.oldAttributes = exists ? attributes : 0;
        descent_.Hand(std::move(copy));
    }

    void Clash(const std::wstring& name) {
        ++job_.nameClashes;
        if (job_.clashNames.size() < kClashesNamed) job_.clashNames.push_back(source_ + name);
        if (job_.note)
            job_.note(L"Name clash: " + source_ + name + L" => " + ShownPath(job_, target_) + name +
                      L": a file of that name was copied before in this run");
    }

    // The target folder's file of that folded name, from one listing of the
    // folder, made at the first question.
    const TargetFile* FindInTarget(const std::wstring& folded) {
        if (!targetListed_) {
            targetListed_ = true;
            if (auto listing = ListFolder(target_ + L"*")) {
                ListingEntry found;
                while (listing->Next(found))
                    if (!IsFolder(found) && !IsDotEntry(found.name))
                        targetFiles_.emplace(FoldedName(found.name),
                                             TargetFile{found.attributes, found.size, found.lastWriteTime});
            }
        }
        const auto it = targetFiles_.find(folded);
        return it == targetFiles_.end() ? nullptr : &it->second;
    }

    // Same size, and last written within the times file systems keep
    // (FAT and network targets keep them to 2 seconds).
    static bool IsUnchanged(const ListingEntry& source, const TargetFile& target) {
        const uint64_t a = source.lastWriteTime, b = target.lastWriteTime;
        return source.size == target.size && (a > b ? a - b : b - a) <= kSameTimeTicks;
    }

    Descent& descent_;
    TreeCopyJob& job_;
    const std::shared_ptr<FolderState> state_;
    const std::wstring& source_;   // as the user knows it, with a trailing backslash
    const std::wstring& target_;
    const std::wstring snapshot_;  // the same folder read through the snapshot
    const std::wstring belowRoot_;  // the snapshot folder's path below the volume root; empty when unknown
    const bool targetIsNew_;
    const std::wstring refusal_;  // why nothing is written here; empty when the copy may
    std::unordered_set<std::wstring> ownNames_;  // folded names this run copies here or found unchanged
    bool targetListed_ = false;
    std::unordered_map<std::wstring, TargetFile> targetFiles_;  // by folded name; update mode only
    const FolderExclusions leftOut_;              // the rules for the entries of this folder
};

// Why the copy must not write into a target folder that existed before it
// came there; empty when it may. Someone else may have put it there: a link
// would lead the writes wherever it points. A folder that is not there at
// all leads nowhere, and the copies into it fail by themselves.
std::wstring RefusalToEnter(const TreeCopyJob& job, const std::wstring& folder) {
    const TargetFolderState state = job.target->Inspect(folder);
    if (state.opened && state.reparsePoint)
        return L"the target folder " + ShownPath(job, folder) +
               L" is a link (junction or symbolic link), which the copy does not enter";
    if (state.opened && !state.folder)
        return L"the target folder " + ShownPath(job, folder) + L" cannot be made: a file has its name";
    if (state.opened) return {};
    if (state.error == ERROR_FILE_NOT_FOUND || state.error == ERROR_PATH_NOT_FOUND) return {};
    return L"the target folder " + ShownPath(job, folder) + L" cannot be checked: error code " +
           ErrorCodeText(state.error);
}

void CopyFolderTree(Descent& descent, const std::shared_ptr<FolderState>& parent, const std::wstring& sourceFolder,
                    const SnapshotPlace& snapshot, const std::wstring& targetFolder, bool top, const FolderLook& look,
                    std::wstring refusal) {
    bool targetIsNew = false;
    if (refusal.empty()) {
        // First of all, so that every folder the descent reaches exists in the
        // target, even when nothing in it can be listed or copied. A folder
        // made now is the copy's own; one that was there is checked first,
        // except the top one, which the user named.
        targetIsNew = CreateFolderChain(targetFolder);
        if (!targetIsNew && !top) refusal = RefusalToEnter(descent.job, targetFolder);
        if (!top && refusal.empty()) ++descent.job.counters.dirs;
    }
    auto state = std::make_shared<FolderState>();
    state->parent = parent;
    state->source = WithTrailingBackslash(sourceFolder);
    state->target = WithTrailingBackslash(targetFolder);
    state->look = look;
    FolderCopy(descent, std::move(state), snapshot, targetIsNew, std::move(refusal)).Run();
}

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

}  // namespace

void CopyTree(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder,
              bool ignoreErrors) {
    // A path means for the copy what it means to every other program, also
    // for a 32-bit program on 64-bit Windows (C:\Windows\System32 is the
    // real folder, as a target and as a source read through the snapshot).
    Wow64RedirectionOff realSystemFolder;
    const SnapshotPlace top{SnapshotFolder(job.devicePath, sourceFolder), SourceBelowRoot(job, sourceFolder)};
    if (job.parseJunctions) {
        job.sourceVolume = {};
        if (HasDriveLetter(sourceFolder)) {
            job.sourceVolume.letter = sourceFolder[0];
            job.sourceVolume.guidName = job.source->VolumeName(sourceFolder.substr(0, 2) + L"\\");
        }
        auto identity = job.source->Identify(top.folder);
        if (identity) job.enteredFolders.insert(*identity);
    }
    // What a run into the same target that was killed left half written goes
    // first: no file of it may pass for a whole one.
    const JournalNotes journalNotes = [&job](const JournalNote& note) {
        if (job.note) job.note(note.text + ShownPath(job, note.path) + note.after);
    };
    RemoveWhatKilledJobsLeft(targetFolder, journalNotes);
    {
        Descent descent(job, targetFolder, journalNotes);
        auto everything = std::make_shared<FolderState>();
        everything->ignoreErrors = ignoreErrors;
        try {
            // The top folder takes its look once the journal is gone from it.
            CopyFolderTree(descent, everything, sourceFolder, top, targetFolder, true, FolderLook{});
            descent.Finish();
        } catch (...) {
            descent.Stop();
            throw;
        }
    }
    // A drive's root folder is hidden and a system folder: the folder that
    // receives its copy stays as it is.
    if (!IsDriveRoot(top.belowRoot)) ApplyFolderLook(targetFolder, LookOfFolder(top.folder));
    // The last file's text is on screen when the tree is done.
    Tell(job, [](CopyProgress& progress) { progress.CatchUp(); });
}

std::wstring SnapshotFolder(const std::wstring& devicePath, const std::wstring& sourceFolder) {
    const std::wstring source = WithTrailingBackslash(sourceFolder);
    return WithTrailingBackslash(devicePath + (source.size() > 2 ? source.substr(2) : std::wstring(L"\\")));
}
