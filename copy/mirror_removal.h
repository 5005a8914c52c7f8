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

// A removal guard: a run that would take out more than this many files and
// more than half of the target's files removes none unless confirmed.
constexpr int64_t kGuardFiles = 10;

// After the walk of one target folder (targetFolder with a trailing
// backslash) whose listing the source folder's entries were marked in:
// counts its files, and, when the source listing came to its end
// (sourceListed), keeps the entries the source lacks as candidates, but
// those that are never removed: names left out by a rule, the journal and
// copies being written (this job's or another's), the removal folder, the
// system's own folders of a drive's root.
void CollectRemovals(TreeCopyJob& job, TargetListing& listing, const std::wstring& targetFolder,
                     const FolderExclusions& leftOut, const FolderLook& look, bool sourceListed);

// Once the walk has ended whole: applies the guard, moves the candidates,
// counts and notes what went, and deletes the removal folders that have aged.
void RemoveWhatTheSourceLacks(TreeCopyJob& job);

// "2026-12-13 22-15-03" for a local time, and back (false for any other name).
std::wstring RemovalRunName(const SYSTEMTIME& time);
bool ReadRemovalRunName(const std::wstring& name, SYSTEMTIME* time);
