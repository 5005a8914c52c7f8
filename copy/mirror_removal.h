#pragma once
#include <windows.h>

#include <string>

#include "copy/exclusions.h"
#include "copy/folder_look.h"
#include "copy/target_listing.h"
#include "copy/tree_copy_job.h"

// Mirror mode: what the source no longer has is taken out of the target,
// never deleted at once. Each such file or folder is moved, as itself, into
// the hidden folder kRemovalFolder at the target's top, under a folder named
// for the run's date and time ("2026-12-13 22-15-03") and its own path below
// the target. Removal folders older than options.mirrorKeepDays are deleted
// at the end of a mirror run.

constexpr const wchar_t* kRemovalFolder = L".vantorel-removed";

// The removal folder's name at the top of the target is the program's own:
// a source entry of that name at the top of the source would land there and
// pass for runs of the removal folder. The rule that leaves it out.
const ExclusionRule& RemovalFolderRule();

// After the walk of one target folder (targetFolder with a trailing
// backslash) whose listing the source folder's entries were marked in:
// counts its files, and, when the source listing came to its end
// (sourceListed), keeps the entries the source lacks as candidates, but
// those that are never removed: names left out by a rule, the journal and
// copies being written (this job's or another's), the removal folder, the
// system's own folders of a drive's root.
void CollectRemovals(TreeCopyJob& job, TargetListing& listing, const std::wstring& targetFolder,
                     const FolderExclusions& leftOut, const FolderLook& look, bool sourceListed);

// After the deciding walk: counts what the candidates would take out of the
// target (job.plan), a folder's content too; a dry run notes each.
void PlanRemovals(TreeCopyJob& job);

// Once the copying walk has ended whole: moves the candidates, counts and
// notes what went, and deletes the removal folders that have aged.
void RemoveWhatTheSourceLacks(TreeCopyJob& job);

// This run's folder in the removal folder (with a trailing backslash),
// made on first use, where what it removes and the old versions of what it
// replaces go: 0, or why it cannot be made. On the walking thread.
DWORD RunFolder(TreeCopyJob& job, std::wstring* runFolder);

// "2026-12-13 22-15-03" for a local time, and back (false for any other name).
std::wstring RemovalRunName(const SYSTEMTIME& time);
bool ReadRemovalRunName(const std::wstring& name, SYSTEMTIME* time);
