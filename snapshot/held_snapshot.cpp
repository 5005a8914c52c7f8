#include "snapshot/held_snapshot.h"

#include <exception>

HeldSnapshot::~HeldSnapshot() { Release(); }

void HeldSnapshot::Take(const ShadowCopy& made) {
    Release();
    made_ = made;
    held_ = (!made.devicePath.empty() && made.devicePath != kShadowFailed) || !made.snapshotId.empty() ||
            made.mayHoldCopy;
    failed_ = false;
    message_.clear();
}

bool HeldSnapshot::Release(const std::function<bool()>& keepWaiting) {
    if (!held_) return !failed_;
    held_ = false;  // once, whatever the release does
    try {
        if (SnapshotRelease(made_.snapshotId, keepWaiting)) return true;
        message_ = SnapshotLastMessage();
    } catch (const std::exception& error) {
        message_ = error.what();
    } catch (...) {
        message_ = "UNKNOWN ERROR";
    }
    failed_ = true;
    return false;
}
