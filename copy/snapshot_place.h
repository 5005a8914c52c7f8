#pragma once
#include <string>

#include "copy/tree_copy_job.h"

// Where the walk reads a folder of the snapshot: its path, and its path
// below the volume root (empty when unknown, as for a folder on another
// volume).
struct SnapshotPlace {
    std::wstring folder;
    std::wstring belowRoot;
};

// The subfolder `name` of a place, or where the link of that name leads.
// Inside a shadow copy the system resolves an absolute link target against
// the live volume: one on the snapshotted volume is read through the
// snapshot instead. Relative links stay inside by themselves; other volumes
// are read live.
SnapshotPlace Subfolder(const SnapshotPlace& place, const std::wstring& name);
SnapshotPlace FollowLink(const TreeCopyJob& job, const SnapshotPlace& place, const std::wstring& name);

// The snapshot's folder at the target's own place holds what earlier runs
// copied: entering it would copy that output into itself again.
bool HoldsEarlierOutput(const TreeCopyJob& job, const SnapshotPlace& place);

// Junctions can lead back to a folder already copied; with them followed, a
// folder is entered once per job.
bool FirstVisit(TreeCopyJob& job, const std::wstring& folder);
