#include "copy/copies_in_flight.h"

#include "common/screen_frame.h"
#include "copy/file_ops.h"
#include "copy/tree_questions.h"

namespace {
// Copies handed out and not yet taken back, for each copy thread: enough to
// keep every thread busy while the walk lists the next folder.
constexpr size_t kOutPerThread = 4;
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
      most_(threads_.Count() == 1 ? 1 : kOutPerThread * static_cast<size_t>(threads_.Count())) {}

void CopiesInFlight::MakeRoom() {
    TakeBackEnded();
    while (out_.size() >= most_) {
        WaitAFrame();
        TakeBackEnded();
    }
}

void CopiesInFlight::Hand(HandedOut copy) {
    copy.copy = std::make_shared<CopyThreads::Copy>();
    copy.check = job_.options.verify ? std::make_shared<CopyCheck>() : nullptr;
    const bool viaTemporary = copy.size >= job_.options.temporaryFromBytes;
    copy.copy->work = [source = copy.sourceFile, target = copy.folder->target + copy.name, replace = copy.replace,
                       viaTemporary, copyFile = job_.collaborators.copyFile, journal = &journal_,
                       check = copy.check](CopyControl* control) {
        const FileCopyTools tools{copyFile, control, journal, check.get()};
        return replace ? ReplaceFileByCopy(source, target, tools) : CopyNewFile(source, target, viaTemporary, tools);
    };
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

void CopiesInFlight::FolderWalked(const std::shared_ptr<FolderState>& folder) {
    folder->walked = true;
    if (folder->copiesOut == 0) ApplyFolderLook(folder->target, folder->look);
}

void CopiesInFlight::TakeBackEnded() {
    while (!out_.empty() && out_.front().copy->ended.load(std::memory_order_acquire)) {
        HandedOut ended = std::move(out_.front());
        out_.pop_front();
        TakeBack(ended);
    }
}

void CopiesInFlight::TakeBack(HandedOut& copy) {
    const std::shared_ptr<FolderState> folder = copy.folder;
    --folder->copiesOut;
    if (copy.copy->failure) std::rethrow_exception(copy.copy->failure);
    if (copy.copy->error == 0) {
        Count(copy);
        NoteCopiedAgain(copy);
    } else {
        failed_(*this, copy);
    }
    if (folder->walked && folder->copiesOut == 0) ApplyFolderLook(folder->target, folder->look);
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
}

// Waits up to a screen frame for a copy to end; meanwhile the window
// answers, and the oldest copy out shows how far it has come when it is large.
void CopiesInFlight::WaitAFrame() {
    threads_.WaitForAnEnd(kScreenFrameMilliseconds);
    if (out_.empty() || out_.front().copy->ended.load(std::memory_order_acquire)) return;
    const HandedOut& oldest = out_.front();
    if (oldest.size >= job_.options.showProgressFromBytes) {
        CopyCounters sofar = job_.outcome.counters;
        sofar.bytes += oldest.copy->control.Transferred();
        Tell(job_, [&](CopyProgress& progress) { progress.FileCopying(sofar, oldest.folder->source, oldest.name); });
    } else {
        Tell(job_, [](CopyProgress& progress) { progress.Waiting(); });
    }
}
