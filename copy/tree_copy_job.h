#pragma once
#include <set>
#include <string>

#include "copy/copy_collaborators.h"
#include "copy/copy_options.h"
#include "copy/copy_outcome.h"
#include "copy/exclusions.h"
#include "copy/keep_security.h"
#include "copy/removal_candidates.h"
#include "copy/reparse_target.h"
#include "copy/source_folders.h"
#include "copy/tree_plan.h"
#include "win32/answers.h"

// One tree copy: what it copies and how, whom it works with, and what it
// did, with what it keeps as it goes. The job's owner keeps it and reads the
// outcome and answers afterwards, also after a cancel.
struct TreeCopyJob {
    CopyOptions options;
    CopyCollaborators collaborators;
    CopyOutcome outcome;  // all but the exit, which is the job's (copy/copy_job.h)

    std::wstring devicePath;  // snapshot device path standing for the drive root, no trailing backslash
    // The answers so far to the overwrite questions, for the whole job;
    // YesToAll from the start with options.overwrite (overwriteReadOnly).
    OverwriteState overwriteAnswer = Answer::Ok;
    OverwriteState readOnlyAnswer = Answer::Ok;
    // What the copy leaves out; null: only what is always left out (see
    // copy/exclusions.h). Checked for each entry before it is copied or
    // entered, after the mask: a file left out counts one, a folder left out
    // the files below it that match the mask, in all its subfolders, links
    // below it not entered. Each is noted with its rule.
    const Exclusions* exclusions = nullptr;
    std::set<FileIdentity> enteredFolders;
    // The source drive, filled in by CopyTree when junctions are followed:
    // link targets on it are read through the snapshot.
    SourceVolume sourceVolume;
    // Real paths below the volume root ("\Data", "\Data\Backup"), with
    // links and short names resolved, of the live source folder and of the
    // target when both are on one volume: the snapshot's folder at the
    // target's path holds the output of earlier runs and is not entered.
    // Empty target: no such folder; empty source: the source as written.
    std::wstring sourceBelowRoot;
    std::wstring targetBelowRoot;
    // The top target in the form the copy uses (\\?\UNC\server\share\x) and
    // as the user wrote it (\\server\share\x): prompts show the latter.
    // Empty: prompts show target paths less the long-path prefix.
    std::wstring targetRoot;
    std::wstring shownTargetRoot;
    // Mirror mode: what the walk found in the target that the source lacks,
    // and the run's folder in the removal folder for what it moves aside.
    RemovalCandidates removals;
    // What the deciding walk found the run would do (copy/tree_plan.h).
    TreePlan plan;
    // Permissions (/p): how they are kept, set up by CopyTree (withAudit by
    // the job's owner, who knows whether the security privilege is on), and
    // how many objects got their source's security (written, or held
    // already), which the top folder then settles.
    SecurityKeeping security;
    int64_t securityWritten = 0;
};
