#include "copy/copies_in_flight.h"

#include <algorithm>

#include "common/path.h"
#include "common/screen_frame.h"
#include "common/text.h"
#include "copy/file_copy.h"
#include "copy/path_calls.h"
#include "copy/keep_security.h"
#include "copy/tree_security.h"
#include "copy/tree_questions.h"

namespace {
// Copies handed out and not yet taken back, for each copy thread: enough to
// keep every thread busy while the walk lists the next folder.
constexpr size_t kOutPerThread = 4;
// While a copy waits for its retry, the copies that ended behind it wait to
// be taken back in their order: this many at most (some MB), then the walk
// waits as well.
constexpr size_t kMostEndedBehindARetry = 4096;

uint64_t TargetGoneAfter(const CopyOptions& options) {
    return static_cast<uint64_t>(kTargetGoneWaits) * static_cast<uint64_t>(std::max(options.retryWaitMilliseconds, 0));
}
}  // namespace

bool FolderState::IgnoresErrors() const {
    for (const FolderState* folder = this; folder; folder = folder->parent.get())
        if (folder->ignoreErrors) return true;
    return false;
}

void HandedOut::RestoreOldAttributes() const {
    if (replace && (oldAttributes & FILE_ATTRIBUTE_READONLY))
        SetPathAttributes(folder->target + name, oldAttributes);
}

CopiesInFlight::CopiesInFlight(TreeCopyJob& job, const std::wstring& targetFolder, const JournalNotes& journalNotes,
                               FailedCopy failed)
    : job_(job), failed_(std::move(failed)), journal_(targetFolder, journalNotes), threads_(job.options.copyThreads),
      most_(threads_.Count() == 1 ? 1 : kOutPerThread * static_cast<size_t>(threads_.Count())),
      watch_(TargetGoneAfter(job.options), GetTickCount64()), target_(targetFolder) {}

void CopiesInFlight::MakeRoom() {
    TakeBackEnded();
    while (!lost_ && Full()) {
        WaitAFrame();
        TakeBackEnded();
    }
}

bool CopiesInFlight::Full() const {
    if (waiting_ == 0) return out_.size() >= most_;
    if (out_.size() >= most_ + kMostEndedBehindARetry) return true;
    // A copy that waits for its retry holds its place in the order, not a
    // copy thread: the files after a held one go on. After a network error
    // it keeps its room, as the files after it would most likely fail the
    // same way: a target that is gone is not tried with every file at once.
    size_t busy = 0;
    for (const HandedOut& copy : out_) {
        const bool ended = copy.WaitsForRetry() || copy.copy->ended.load(std::memory_order_acquire);
        busy += !ended || KindOfCopyFailure(copy.copy->error) == CopyFailureKind::kNetwork;
    }
    return busy >= most_;
}

void CopiesInFlight::Hand(HandedOut copy) {
    copy.copy = std::make_shared<CopyThreads::Copy>();
    copy.check = job_.options.verify ? std::make_shared<CopyCheck>() : nullptr;
    copy.securityError = job_.security.On() ? std::make_shared<DWORD>(0) : nullptr;
    const bool viaTemporary = copy.size >= job_.options.temporaryFromBytes;
    copy.copy->work = [source = copy.sourceFile, target = copy.folder->target + copy.name, replace = copy.replace,
                       viaTemporary, copyFile = job_.collaborators.copyFile, journal = &journal_,
                       check = copy.check, security = job_.security, made = copy.folder->madeSecurity,
                       securityError = copy.securityError, keepOldAt = copy.keepOldAt,
                       entries = job_.collaborators.targetEntries](CopyControl* control) {
        const FileCopyTools tools{copyFile, control, journal, check.get(), keepOldAt, entries};
        const DWORD error =
            replace ? ReplaceFileByCopy(source, target, tools) : CopyNewFile(source, target, viaTemporary, tools);
        // Its security comes last, once it is whole under its name and read
        // back (/v): until then the copy works with the rights the target
        // folder gives, which the source's may not.
        if (error == 0 && securityError) *securityError = GiveSecurity(security, source, target, made.get());
        return error;
    };
    // The system refuses a rename onto a file held open as it refuses one
    // without permission: told apart, the held file is tried again.
    if (copy.replace)
        copy.copy->work = [work = std::move(copy.copy->work),
                           target = copy.folder->target + copy.name](CopyControl* control) {
            return HeldTargetError(target, work(control));
        };
    copy.seen = false;
    ++copy.folder->copiesOut;
    out_.push_back(copy);
    // One at a time, a small file is copied right here: handing it to a
    // thread and waiting for its end costs more than its copy. A large
    // one goes to the thread, so that the window answers meanwhile.
    if (most_ == 1 && copy.size < job_.options.showProgressFromBytes) {
        copy.copy->Run();
        return;
    }
    threads_.Hand(copy.copy);
}

void CopiesInFlight::Finish() {
    while (!out_.empty()) {
        TakeBackEnded();
        if (!out_.empty()) WaitAFrame();
    }
}

void CopiesInFlight::Stop() noexcept {
    for (HandedOut& copy : out_) copy.copy->control.Cancel();
    while (!out_.empty()) {
        if (!out_.front().copy->ended.load(std::memory_order_acquire)) {
            threads_.WaitForAnEnd(kScreenFrameMilliseconds);
            try {
                Tell(job_, [](CopyProgress& progress) { progress.ClosingStep(L"Cancelling..."); });
            } catch (...) {
            }
            continue;
        }
        HandedOut ended = std::move(out_.front());
        out_.pop_front();
        --ended.folder->copiesOut;
        if (ended.copy->error == 0 && !ended.copy->failure)
            Count(ended);
        else
            ended.RestoreOldAttributes();
    }
}

void CopiesInFlight::FolderEntered(const std::shared_ptr<FolderState>& folder) {
    if (folder->parent) ++folder->parent->foldersOut;
}

void CopiesInFlight::FolderWalked(const std::shared_ptr<FolderState>& folder) {
    folder->walked = true;
    if (folder->ContentWritten()) FinishFolder(*folder);
}

// Its content is written: the folder takes its look, and then its security,
// which may deny this program what the look needs. Its parent may be
// finished with it.
void CopiesInFlight::FinishFolder(FolderState& folder) {
    folder.finished = true;
    ApplyFolderLook(folder.target, folder.look);
    if (job_.security.On() && !folder.securitySource.empty())
        KeepFolderSecurity(job_, folder.securitySource, folder.source, folder.target, folder.madeByCopy);
    FolderState* parent = folder.parent.get();
    if (parent && --parent->foldersOut == 0 && parent->ContentWritten()) FinishFolder(*parent);
}

// The target watch hears of each end once: a network error is no sign of
// the target, anything else is.
void CopiesInFlight::SeeEnd(HandedOut& copy) {
    if (copy.seen) return;
    copy.seen = true;
    if (copy.copy->failure || KindOfCopyFailure(copy.copy->error) != CopyFailureKind::kNetwork)
        watch_.Reached(GetTickCount64());
}

// A copy that ended with an error that usually passes, and has retries
// left, waits for its next try in its place; true when it does.
bool CopiesInFlight::WaitForRetry(HandedOut& copy) {
    const DWORD error = copy.copy->error;
    if (lost_ || copy.copy->failure || error == 0 || !RetriesCopy(error, copy.retries, job_.options.retries))
        return false;
    if (++copy.retries == 1) ++job_.outcome.copiesRetried;
    const int wait = std::max(job_.options.retryWaitMilliseconds, 0);
    copy.retryAt = std::max<ULONGLONG>(GetTickCount64() + static_cast<ULONGLONG>(wait), 1);
    nextRetry_ = waiting_ == 0 ? copy.retryAt : std::min(nextRetry_, copy.retryAt);
    ++waiting_;
    Note(job_, L"Retrying in " + WaitText(wait) + L": " + copy.folder->source + copy.name + L" => " +
                   ShownPath(job_, copy.folder->target) + copy.name + L": error code " + ErrorCodeText(error) +
                   L" (retry " + std::to_wstring(copy.retries) + L" of " + std::to_wstring(job_.options.retries) +
                   L")");
    return true;
}

// Copies that ended behind the oldest one are seen at once: the watch hears
// of them, and a failed one waits for its retry from now, not from when the
// copies before it are back.
void CopiesInFlight::SeeEndsBehind() {
    for (HandedOut& copy : out_) {
        if (copy.seen || copy.WaitsForRetry() || !copy.copy->ended.load(std::memory_order_acquire)) continue;
        SeeEnd(copy);
        WaitForRetry(copy);
    }
}

// Hands out again the copies whose retry is due, always to a thread: a
// network error may take long to come back.
void CopiesInFlight::HandDueRetries() {
    if (waiting_ == 0) return;
    const ULONGLONG now = GetTickCount64();
    if (now < nextRetry_) return;
    nextRetry_ = ~0ULL;
    for (HandedOut& copy : out_) {
        if (!copy.WaitsForRetry()) continue;
        if (copy.retryAt > now) {
            nextRetry_ = std::min(nextRetry_, copy.retryAt);
            continue;
        }
        copy.retryAt = 0;
        copy.seen = false;
        --waiting_;
        auto again = std::make_shared<CopyThreads::Copy>();
        again->work = copy.copy->work;
        copy.copy = std::move(again);
        threads_.Hand(copy.copy);
    }
}

// No copy has reached the target for a while: the run says so and stops
// handing out. The copies still out are stopped where they can be; what
// arrives whole is counted, the rest is not copied, without questions.
void CopiesInFlight::LoseTarget(const HandedOut& copy) {
    lost_ = true;
    job_.outcome.targetLost = L"Stopped: the target " + ShownPath(job_, WithTrailingBackslash(target_)) +
                              L" cannot be reached: no copy got through for " +
                              std::to_wstring(watch_.SilentFor(GetTickCount64()) / 1000) +
                              L" s, the last one failed with error code " + ErrorCodeText(copy.copy->error) +
                              L"; the rest of the tree was not tried.";
    Note(job_, job_.outcome.targetLost);
    NotCopied(copy, L"error code " + ErrorCodeText(copy.copy->error));
    for (HandedOut& other : out_) {
        other.copy->control.Cancel();
        other.retryAt = 0;
    }
    waiting_ = 0;
}

void CopiesInFlight::NotCopied(const HandedOut& copy, const std::wstring& why) {
    copy.RestoreOldAttributes();
    ++job_.outcome.filesFailed;
    Note(job_, L"Not copied: " + copy.folder->source + copy.name + L" => " + ShownPath(job_, copy.folder->target) +
                   copy.name + L": " + why);
}

void CopiesInFlight::TakeBackEnded() {
    HandDueRetries();
    while (!out_.empty()) {
        HandedOut& oldest = out_.front();
        if (oldest.WaitsForRetry() || !oldest.copy->ended.load(std::memory_order_acquire)) break;
        SeeEnd(oldest);
        if (WaitForRetry(oldest)) break;
        HandedOut ended = std::move(oldest);
        out_.pop_front();
        TakeBack(ended);
    }
}

void CopiesInFlight::TakeBack(HandedOut& copy) {
    const std::shared_ptr<FolderState> folder = copy.folder;
    --folder->copiesOut;
    if (copy.copy->failure) std::rethrow_exception(copy.copy->failure);
    const DWORD error = copy.copy->error;
    if (error == 0) {
        Count(copy);
        NoteCopiedAgain(copy);
    } else if (lost_) {
        NotCopied(copy, L"the run stopped, the target cannot be reached");
    } else if (KindOfCopyFailure(error) == CopyFailureKind::kNetwork && watch_.Lost(GetTickCount64())) {
        LoseTarget(copy);
    } else {
        failed_(*this, copy);
    }
    if (folder->ContentWritten()) FinishFolder(*folder);
}

// A copy that read back wrong once and whole the second time: the file is
// there, but the disk or the path to it wrote other bytes once.
void CopiesInFlight::NoteCopiedAgain(const HandedOut& copy) {
    if (!copy.check || copy.check->mismatches == 0) return;
    Note(job_, L"Copied again after a failed verification: " + copy.folder->source + copy.name + L" => " +
                   ShownPath(job_, copy.folder->target) + copy.name + L": source XXH3-128 " +
                   copy.check->source.Hex() + L", first copy read back " + copy.check->firstWrongCopy.Hex());
}

void CopiesInFlight::Count(const HandedOut& copy) {
    ++job_.outcome.counters.files;
    job_.outcome.counters.bytes += copy.size;
    if (copy.check && copy.check->verified) ++job_.outcome.filesVerified;
    if (copy.securityError)
        CountFileSecurity(job_, copy.folder->source + copy.name, copy.folder->target + copy.name, *copy.securityError);
    if (copy.replace && (!copy.keepOldAt.empty() || copy.newerInTarget)) NoteReplaced(copy);
    if (copy.retries > 0)
        Note(job_, L"Copied after " + std::to_wstring(copy.retries) +
                       (copy.retries == 1 ? L" retry: " : L" retries: ") + copy.folder->source + copy.name +
                       L" => " + ShownPath(job_, copy.folder->target) + copy.name);
}

// A replacement whose old version was kept, or that replaced a file newer
// than its source (someone edited the backup): the log says so.
void CopiesInFlight::NoteReplaced(const HandedOut& copy) {
    if (!copy.keepOldAt.empty()) {
        ++job_.outcome.filesReplaced;
        // As it was: the question about a read-only file took that bit off.
        SetPathAttributes(copy.keepOldAt, copy.oldAttributes);
    }
    Note(job_, L"Replaced: " + ShownPath(job_, copy.folder->target) + copy.name +
                   (copy.newerInTarget ? L" (newer in the target)" : L"") +
                   (copy.keepOldAt.empty() ? L"" : L"; the old version is kept as " + ShownPath(job_, copy.keepOldAt)));
}

// Waits up to a screen frame for a copy to end; meanwhile the window
// answers, and the oldest copy out shows how far it has come when it is large.
void CopiesInFlight::WaitAFrame() {
    threads_.WaitForAnEnd(kScreenFrameMilliseconds);
    if (out_.empty()) return;
    const HandedOut& oldest = out_.front();
    if (!oldest.WaitsForRetry() && oldest.copy->ended.load(std::memory_order_acquire)) return;
    SeeEndsBehind();
    if (!oldest.WaitsForRetry() && oldest.size >= job_.options.showProgressFromBytes) {
        CopyCounters sofar = job_.outcome.counters;
        sofar.bytes += oldest.copy->control.Transferred();
        Tell(job_, [&](CopyProgress& progress) { progress.FileCopying(sofar, oldest.folder->source, oldest.name); });
    } else {
        Tell(job_, [](CopyProgress& progress) { progress.Waiting(); });
    }
}
