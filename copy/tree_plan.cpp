/*
 * Answers from the counts of a finished deciding walk whether the run would change the target at
 * all, and whether the guard holds, with its message.
 */
#include "copy/tree_plan.h"

bool TreePlan::NothingToWrite() const {
    return filesNew == 0 && filesReplaced == 0 && foldersNew == 0 && foldersRetouched == 0 && filesRemoved == 0 &&
           foldersRemoved == 0;
}

bool GuardHolds(const TreePlan& plan) {
    const int64_t changed = plan.filesReplaced + plan.filesRemoved;
    // Example: 25 replaced and 0 removed out of 32 target files gives 25 > 10 and 25 > 16, so the
    // guard holds.
    return changed > kGuardFiles && static_cast<double>(changed) > kGuardShare * static_cast<double>(plan.targetFiles);
}

std::wstring GuardText(const TreePlan& plan) {
    return L"Nothing was written: the run would have replaced " + std::to_wstring(plan.filesReplaced) +
           L" and removed " + std::to_wstring(plan.filesRemoved) + L" of the target's " +
           std::to_wstring(plan.targetFiles) + L" files. Check the source; /f confirms.";
}
