#pragma once
#include <functional>
#include <string>

#include "snapshot/snapshot_service.h"

// The one owner of a shadow copy that was made. It releases the copy exactly
// once: Release() when the job is done with it, which says whether the copy
// is gone and why not, or else the destructor, as the last guard. The
// destructor has nobody to tell of a failure, so every way through a job
// releases explicitly.
class HeldSnapshot {
public:
    HeldSnapshot() = default;
    ~HeldSnapshot();
    HeldSnapshot(const HeldSnapshot&) = delete;
    HeldSnapshot& operator=(const HeldSnapshot&) = delete;

    // Takes what the creation handed back. A copy is held when the device
    // path names one, when the tool gave an ID (it made a copy even when its
    // report lacks the device name), or when the library did not answer. A
    // copy still held from before is released first, as the destructor would.
    void Take(const ShadowCopy& made);

    // As the creation handed them back: \\?\GLOBALROOT\...; empty when no
    // copy can be used.
    const std::wstring& DevicePath() const { return made_.devicePath; }
    const std::string& SnapshotId() const { return made_.snapshotId; }

    // A copy was made and has not been released yet.
    bool Held() const { return held_; }
    // Releases the copy held. True when it is gone, or when none was held;
    // false when it is left behind, *why saying why. Only the first call
    // after Take releases; later calls answer as it did. keepWaiting, where
    // given, may end the wait for the library early.
    bool Release(std::string* why, const std::function<bool()>& keepWaiting = {});

private:
    ShadowCopy made_;
    bool held_ = false;
    bool failed_ = false;   // the release was made and failed: told again
    std::string failure_;
};
