#pragma once
#include <string>

#include "copy/snapshot_place.h"
#include "copy/tree_copy_job.h"
#include "copy/write_journal.h"

// The walk of a tree copy: it lists each source folder through the snapshot
// and, where the run needs it, its target folder; decides about each entry
// by the options and what the target holds (copy/file_decision.h), leaves
// out what a rule leaves out, enters subfolders and links as the options
// say, and collects in mirror mode what the source lacks. One walk, in two
// ways: deciding before anything is written, or copying.

// Decides about every entry and writes nothing: counts in job.plan what the
// run would do (a dry run notes each file too). The outcome counts what the
// walk found as the copy would (folders, unchanged files, what is left out,
// clashes, folders that could not be listed).
void PlanWalk(TreeCopyJob& job, const std::wstring& sourceFolder, const SnapshotPlace& top,
              const std::wstring& targetFolder);

// Copies: decides about every entry as it comes, asks what the answers so
// far leave open, and hands the copies to the copy threads; returns once
// each has ended (or, when the walk ends by an exception, been stopped).
void CopyWalk(TreeCopyJob& job, const std::wstring& sourceFolder, const SnapshotPlace& top,
              const std::wstring& targetFolder, const JournalNotes& journalNotes);
