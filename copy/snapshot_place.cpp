/*
 * Works out where the snapshot walk reads each folder. A plain subfolder extends both the full
 * path and the path below the root. A link is resolved through its reparse data, so a target on
 * the source volume is read through the job's device path. It also keeps the walk out of the
 * target's own output and out of folders it has already entered, judged by identity.
 */
#include "copy/snapshot_place.h"

#include "common/path.h"
#include "copy/reparse_target.h"
#include "copy/target_location.h"

SnapshotPlace Subfolder(const SnapshotPlace& place, const std::wstring& name) {
    return {WithTrailingBackslash(place.folder) + name, ChildPath(place.belowRoot, name)};
}

SnapshotPlace FollowLink(const TreeCopyJob& job, const SnapshotPlace& place, const std::wstring& name) {
    const std::wstring link = WithTrailingBackslash(place.folder) + name;
    const ReparseTarget target = ReadReparseTarget(job.collaborators.source->ReparseData(link), job.sourceVolume);
    switch (target.kind) {
        case ReparseTarget::Kind::kSourceVolume: return {job.devicePath + target.path, target.path};
        case ReparseTarget::Kind::kRelative:
            return {link, ResolveRelativeTarget(ChildPath(place.belowRoot, name), target.path)};
        // A target elsewhere is read through the link itself, with no known place below the root.
        case ReparseTarget::Kind::kElsewhere: return {link, L""};
        case ReparseTarget::Kind::kUnknown: break;
    }
    // Reparse data that cannot be classified falls back to treating the link like a plain
    // subfolder.
    return {link, ChildPath(place.belowRoot, name)};
}

bool HoldsEarlierOutput(const TreeCopyJob& job, const SnapshotPlace& place) {
    return !job.targetBelowRoot.empty() && !place.belowRoot.empty() &&
           SamePathIgnoringCase(place.belowRoot, job.targetBelowRoot);
}

bool FirstVisit(TreeCopyJob& job, const std::wstring& folder) {
    auto identity = job.collaborators.source->Identify(folder);
    // A folder that cannot be identified is always entered, since it has no identity to record.
    return !identity || job.enteredFolders.insert(*identity).second;
}
