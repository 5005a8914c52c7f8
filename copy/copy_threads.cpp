#include "copy/copy_threads.h"

#include <process.h>
#include <winioctl.h>

#include <algorithm>
#include <bit>

#include "copy/target_location.h"
#include "win32/fs_redirection.h"

namespace {
constexpr int kMostCopies = 64;
constexpr int kCopiesWithSeekPenalty = 2;
constexpr int kMostByDefault = 8;
}  // namespace

void CopyThreads::Copy::Run() noexcept {
    try {
        error = work(&control);
    } catch (...) {
        failure = std::current_exception();
    }
    ended.store(true, std::memory_order_release);
}

CopyThreads::CopyThreads(int count) : count_(std::clamp(count, 1, kMostCopies)) {
    available_.Reset(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr));
    ended_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

CopyThreads::~CopyThreads() {
    {
        SectionLock lock(section_);
        stopping_ = true;
    }
    if (!threads_.empty()) ReleaseSemaphore(available_.Get(), static_cast<LONG>(threads_.size()), nullptr);
    for (UniqueKernelHandle& thread : threads_) WaitForSingleObject(thread.Get(), INFINITE);
    threads_.clear();
}

bool CopyThreads::StartThread() {
    UniqueKernelHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Main, this, 0, nullptr)));
    if (!thread) return false;
    threads_.push_back(std::move(thread));
    return true;
}

void CopyThreads::Hand(std::shared_ptr<Copy> copy) {
    bool wake = false;
    {
        SectionLock lock(section_);
        queue_.push_back(copy);
        if (idle_ > 0) {
            --idle_;
            wake = true;
        }
    }
    if (wake) {
        ReleaseSemaphore(available_.Get(), 1, nullptr);
    } else if (static_cast<int>(threads_.size()) < count_ && !StartThread() && threads_.empty()) {
        // No thread at all: the copy runs here, as it would there.
        {
            SectionLock lock(section_);
            queue_.pop_back();
        }
        copy->Run();
        SectionLock lock(section_);
        ++ends_;
    }
}

void CopyThreads::WaitForAnEnd(DWORD milliseconds) {
    {
        SectionLock lock(section_);
        if (ends_ != endsSeen_) {
            endsSeen_ = ends_;
            return;
        }
        ownerWaits_ = true;
    }
    WaitForSingleObject(ended_.Get(), milliseconds);
    SectionLock lock(section_);
    ownerWaits_ = false;
    endsSeen_ = ends_;
}

unsigned __stdcall CopyThreads::Main(void* self) {
    static_cast<CopyThreads*>(self)->Serve();
    return 0;
}

void CopyThreads::Serve() {
    // A path means here what it means to every other program.
    Wow64RedirectionOff realSystemFolder;
    for (;;) {
        std::shared_ptr<Copy> copy;
        {
            SectionLock lock(section_);
            if (!queue_.empty()) {
                copy = std::move(queue_.front());
                queue_.pop_front();
            } else if (stopping_) {
                return;
            } else {
                ++idle_;
            }
        }
        if (!copy) {
            WaitForSingleObject(available_.Get(), INFINITE);
            continue;
        }
        // Nothing may unwind out of the thread: a failure is kept for the owner.
        copy->Run();
        bool wake = false;
        {
            SectionLock lock(section_);
            ++ends_;
            wake = std::exchange(ownerWaits_, false);
        }
        if (wake) SetEvent(ended_.Get());
    }
}

int ChooseCopyThreads(int requested, int processors, std::optional<bool> seekPenalty) {
    if (requested > 0) return std::min(requested, kMostCopies);
    // On one processor the copies take turns instead of overlapping, and the
    // switches between them cost more than they save (measured under Wine:
    // 2 to 8 copies on one CPU took 1.2 to 1.5 times one at a time).
    if (processors <= 1) return 1;
    const int most = std::min(2 * processors, kMostByDefault);
    // A spinning disk seeks between the files: a few copies still overlap
    // opening and closing, more only make it seek.
    return seekPenalty.value_or(false) ? std::min(most, kCopiesWithSeekPenalty) : most;
}

std::optional<bool> TargetSeekPenalty(const std::wstring& targetFolder) {
    std::wstring volume = VolumeRootOf(targetFolder).value_or(L"");
    if (volume.rfind(L"\\\\?\\", 0) == 0) volume.erase(0, 4);
    // A drive letter only: "C:\" -> "\\.\C:"; shares and mounted folders do not say.
    if (volume.size() != 3 || volume[1] != L':') return std::nullopt;
    UniqueFileHandle device(CreateFileW((L"\\\\.\\" + volume.substr(0, 2)).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device) return std::nullopt;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
    DWORD returned = 0;
    if (!DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer,
                         &returned, nullptr) ||
        returned < sizeof answer)
        return std::nullopt;
    return answer.IncursSeekPenalty != FALSE;
}

int UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<uintptr_t>(process));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

int CopyThreadsFor(const std::wstring& targetFolder, int requested) {
    if (requested > 0) return ChooseCopyThreads(requested, 1, std::nullopt);
    return ChooseCopyThreads(0, UsableProcessors(), TargetSeekPenalty(targetFolder));
}
