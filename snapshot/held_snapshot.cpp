#include "snapshot/held_snapshot.h"

#include <exception>

HeldSnapshot::~HeldSnapshot() {
    std::string unheard;
    Release(&unheard);
}

void HeldSnapshot::Take(const ShadowCopy& made) {
    std::string unheard;
    Release(&unheard);
    made_ = made;
    held_ = !made.devicePath.empty() || !made.snapshotId.empty() || made.mayHoldCopy;
    failed_ = false;
    failure_.clear();
}

bool HeldSnapshot::Release(std::string* why, const std::function<bool()>& keepWaiting) {
    if (held_) {
        held_ = false;  // once, whatever the release does
        // Runs in destructors and closing steps: even what throws (out of
        // memory) ends as a failed release.
        try {
            failed_ = !SnapshotRelease(made_.snapshotId, &failure_, keepWaiting);
        } catch (const std::exception& error) {
            failed_ = true;
            failure_ = error.what();
        } catch (...) {
            failed_ = true;
            failure_ = "UNKNOWN ERROR";
        }
    }
    if (failed_) *why = failure_;
    return !failed_;
}
