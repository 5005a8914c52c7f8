#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "copy/copy_progress.h"

// How a job ended, as the exit code of a batch run tells it.
enum class JobExit : int {
    kCopied = 0,          // every file copied (existing files kept by an answer aside), or nothing to copy
    kSomeNotCopied = 1,   // finished, but files could not be copied (ignored or skipped errors)
    kCancelled = 2,       // cancelled by the user
    kNothingCopied = 3,   // no shadow copy, or the source or the target cannot be used
    kCommandLine = 4,     // batch mode: the command line cannot be used (no source or target, a word
                          // that is neither a switch nor its value, a bad /t, /x or log)
    kNotReleased = 5,     // the shadow copy could not be released, whatever else happened
    kHeldByGuard = 6,     // held by the guard against a bad night: nothing written (/f confirms)
};

// What one copy job did: what it copied, what it did not and why, and how it
// ended. The tree copy fills in all but the exit; its owner reads it
// afterwards, also after a cancel.
struct CopyOutcome {
    JobExit exit = JobExit::kCopied;
    CopyCounters counters;
    // Files not copied: after a copy error (ignored, or skipped at the error
    // prompt) or below a target folder that is a link, and existing files
    // kept by an answer of No.
    int64_t filesFailed = 0;
    int64_t filesKept = 0;
    // Source folders whose listing failed or broke off: what they hold is
    // neither copied nor counted (the log names each).
    int64_t foldersNotListed = 0;
    int64_t filesUnchanged = 0;  // update mode
    // Files not copied because a file of the same name, but for letter case,
    // was copied before in this run (a.txt and A.txt from a case-sensitive
    // folder): a run never replaces what it has just made. The first few
    // are named, as the user knows them.
    int64_t nameClashes = 0;
    std::vector<std::wstring> clashNames;
    // Files left out by a rule (copy/exclusions.h): a file counts one, a
    // folder the files below it that match the mask.
    int64_t filesExcluded = 0;
    // Mirror mode: what was moved out of the target, a folder's content
    // counted too; entries that could not be moved; the files replaced whose
    // old versions were moved aside and kept.
    int64_t filesRemoved = 0;
    int64_t foldersRemoved = 0;
    int64_t removalsFailed = 0;
    int64_t filesReplaced = 0;
    // Update and mirror mode: the guard against a bad night held the run,
    // which wrote nothing; its reason for the report (copy/tree_plan.h).
    bool guardHeld = false;
    std::wstring guardText;
    // Files copied and found whole when read back (verify).
    int64_t filesVerified = 0;
    // Files whose copy was tried again after an error that usually passes
    // (copied in the end or not).
    int64_t copiesRetried = 0;
    // Why the run stopped early, naming the target, when no copy reached it
    // for a while (a network target gone); empty otherwise.
    std::wstring targetLost;
    // Permissions (/p): files and folders that hold their source's security
    // after the run (given, or held already), those that were copied but
    // whose security could not be read or set (the log names each),
    // unchanged files that got their source's security, and, when the
    // target's file system keeps no permissions, the one line that says so.
    int64_t filesSecurityKept = 0;
    int64_t foldersSecurityKept = 0;
    int64_t filesSecurityNotKept = 0;
    int64_t foldersSecurityNotKept = 0;
    int64_t filesSecurityUpdated = 0;
    std::wstring permissionsLost;
    // Seconds from the end of the deciding walk to the end of the copying
    // walk: what the average speed in the log is of.
    double copySeconds = 0;

    // Files or folders arrived without their source's permissions.
    bool PermissionsNotKept() const {
        return !permissionsLost.empty() || filesSecurityNotKept > 0 || foldersSecurityNotKept > 0;
    }
};
