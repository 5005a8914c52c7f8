#pragma once
#include <cstdint>
#include <string>

// What a run into a target that holds files already (update or mirror
// mode, or a dry run) would do, decided by the walk before it writes
// anything (copy/copy_tree.h): the same walk, the same decisions
// (copy/file_decision.h), counted here instead of done.
struct TreePlan {
    int64_t filesNew = 0;
    int64_t bytesNew = 0;
    int64_t filesReplaced = 0;  // changed in the source, or overwritten
    int64_t bytesReplaced = 0;
    int64_t filesUnchanged = 0;
    int64_t filesAsked = 0;  // existing files a person would be asked about (kept when nobody answers)
    int64_t bytesAsked = 0;
    int64_t foldersNew = 0;
    int64_t foldersRetouched = 0;  // folders that are there, whose attributes or times differ from their source's
    int64_t filesRemoved = 0;   // mirror mode: what the source lacks, a folder's content counted too
    int64_t foldersRemoved = 0;
    int64_t targetFiles = 0;    // the files the target holds already, where the walk listed it

    // Nothing to copy, replace, remove or touch: the target is the source's
    // image already.
    bool NothingToWrite() const;
};

// The guard against a bad night: a run that would replace or remove more
// than kGuardShare of the files already in the target, and more than
// kGuardFiles of them, writes nothing unless confirmed (/f). An encrypting
// program, a disk that returns garbage or a mass edit by mistake would
// otherwise reach the backup the very next night. A first run into an empty
// target is never held.
constexpr int64_t kGuardFiles = 10;
constexpr double kGuardShare = 0.5;
bool GuardHolds(const TreePlan& plan);
// "Nothing was written: the run would have replaced 25 and removed 0 of the
// target's 32 files. Check the source; /f confirms."
std::wstring GuardText(const TreePlan& plan);
