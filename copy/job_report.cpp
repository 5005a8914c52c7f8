#include "copy/job_report.h"

#include "common/progress_text.h"

std::wstring NoSnapshotText(const std::wstring& drive) {
    return L"No shadow copy of " + drive + L" could be made: nothing was copied.";
}

std::wstring ToCopyText(const CopyTotals& totals) {
    return L"To copy: " + std::to_wstring(totals.files) + L" files, " +
           FormatByteSize(5, static_cast<double>(totals.bytes));
}

std::wstring AverageSpeedText(const CopyCounters& counters, double seconds) {
    if (counters.files == 0 || seconds <= 0) return {};
    return L"Average speed: " + FormatByteSize(3, static_cast<double>(counters.bytes) / seconds) + L"/s, " +
           FormatSignificant(3, static_cast<double>(counters.files) / seconds) + L" files/s (" +
           FormatSignificant(3, seconds) + L" s of copying).";
}

std::wstring CopyReportText(const CopyCounters& counters) {
    return L"Copied " + std::to_wstring(counters.files) + L" files, " + std::to_wstring(counters.dirs) + L" dirs, " +
           FormatByteSize(5, static_cast<double>(counters.bytes)) + L".";
}

std::wstring ExcludedText(const CopyOutcome& outcome) {
    if (outcome.filesExcluded == 0) return {};
    const int64_t files = outcome.filesExcluded;
    return L"Excluded: " + std::to_wstring(files) + (files == 1 ? L" file." : L" files.");
}

std::wstring RemovedText(const CopyOutcome& outcome) {
    return L"Removed: " + std::to_wstring(outcome.filesRemoved) + L" files, " + std::to_wstring(outcome.foldersRemoved) +
           L" folders.";
}

std::vector<std::wstring> PermissionsTexts(const CopyOutcome& outcome, bool update) {
    std::vector<std::wstring> lines;
    if (outcome.permissionsLost.empty())
        lines.push_back(L"Permissions kept: " + std::to_wstring(outcome.filesSecurityKept) + L" files, " +
                        std::to_wstring(outcome.foldersSecurityKept) + L" folders.");
    else
        lines.push_back(outcome.permissionsLost);
    if (outcome.filesSecurityNotKept > 0 || outcome.foldersSecurityNotKept > 0)
        lines.push_back(L"Permissions not kept: " + std::to_wstring(outcome.filesSecurityNotKept) + L" files, " +
                        std::to_wstring(outcome.foldersSecurityNotKept) +
                        L" folders (copied all the same); the log names them.");
    if (update && outcome.permissionsLost.empty())
        lines.push_back(L"Permissions updated: " + std::to_wstring(outcome.filesSecurityUpdated) +
                        L" unchanged files.");
    return lines;
}

std::wstring NotCopiedText(const CopyOutcome& outcome) {
    const int64_t failed = outcome.filesFailed, clashes = outcome.nameClashes, kept = outcome.filesKept;
    const int64_t unlisted = outcome.foldersNotListed;
    if (failed == 0 && clashes == 0 && kept == 0 && unlisted == 0) return {};
    std::wstring text;
    auto add = [&](int64_t count, const wchar_t* one, const wchar_t* many) {
        if (count == 0) return;
        text += (text.empty() ? L"Not copied: " : L", ") + std::to_wstring(count) + (count == 1 ? one : many);
    };
    add(failed, L" file could not be copied", L" files could not be copied");
    add(unlisted, L" folder could not be listed", L" folders could not be listed");
    add(clashes, L" name clash", L" name clashes");
    add(kept, L" existing file kept", L" existing files kept");
    text += L".";
    for (const std::wstring& name : outcome.clashNames)
        text += L"\rName clash, not copied: " + name;
    if (clashes > static_cast<int64_t>(outcome.clashNames.size()))
        text += L"\r... and " + std::to_wstring(clashes - static_cast<int64_t>(outcome.clashNames.size())) + L" more";
    return text;
}

std::wstring ReplacedText(const CopyOutcome& outcome) {
    return L"Replaced: " + std::to_wstring(outcome.filesReplaced) + L" files.";
}

std::vector<std::wstring> ReportLines(const CopyOptions& options, const CopyOutcome& outcome) {
    std::vector<std::wstring> lines;
    if (outcome.guardHeld) return lines;
    const std::wstring excluded = ExcludedText(outcome);
    if (!excluded.empty()) lines.push_back(excluded);
    if (options.Updates()) lines.push_back(L"Unchanged: " + std::to_wstring(outcome.filesUnchanged) + L" files.");
    if (options.mirror) {
        lines.push_back(RemovedText(outcome));
        if (outcome.removalsFailed > 0)
            lines.push_back(L"Not removed: " + std::to_wstring(outcome.removalsFailed) +
                            L" could not be moved to the removal folder; the log names them.");
        lines.push_back(ReplacedText(outcome));
    }
    if (options.verify) lines.push_back(L"Verified: " + std::to_wstring(outcome.filesVerified) + L" files.");
    if (options.permissions) {
        const std::vector<std::wstring> permissions = PermissionsTexts(outcome, options.Updates());
        lines.insert(lines.end(), permissions.begin(), permissions.end());
    }
    const std::wstring notCopied = NotCopiedText(outcome);
    if (!notCopied.empty()) lines.push_back(notCopied);
    if (!outcome.targetLost.empty()) lines.push_back(outcome.targetLost);
    return lines;
}

std::wstring DryRunText(const TreePlan& plan, const CopyOptions& options) {
    auto size = [](int64_t bytes) { return FormatByteSize(5, static_cast<double>(bytes)); };
    std::wstring text = L"Dry run, nothing written: would copy " + std::to_wstring(plan.filesNew) + L" files (" +
                        size(plan.bytesNew) + L"), replace " + std::to_wstring(plan.filesReplaced) + L" files (" +
                        size(plan.bytesReplaced) + L")";
    if (options.mirror)
        text += L", remove " + std::to_wstring(plan.filesRemoved) + L" files and " +
                std::to_wstring(plan.foldersRemoved) + L" folders";
    if (plan.filesAsked > 0) text += L", ask about " + std::to_wstring(plan.filesAsked) + L" existing files";
    return text + L".";
}
