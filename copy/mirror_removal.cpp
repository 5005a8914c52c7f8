/*
 * Carries out mirror removal in stages. CollectRemovals runs once for each walked target folder
 * and gathers the entries the source lacks into job.removals. PlanRemovals counts them into
 * job.plan and, on a dry run, lists them. RemoveWhatTheSourceLacks moves them into a run folder
 * under the removal folder, then deletes run folders past their keep time. Both later stages go
 * through CountCandidates, which sorts the candidates in place, so the tallies they index line up
 * with the sorted list. RunFolder makes the run folder once and keeps its path or error in
 * job.removals.
 */
#include "copy/mirror_removal.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <vector>

#include "common/path.h"
#include "common/text.h"
#include "copy/path_calls.h"
#include "copy/journal_format.h"
#include "copy/tree_questions.h"
#include "win32/fs_redirection.h"

namespace {

// File-time ticks are 100 nanoseconds, so a day is 86,400 seconds times 10,000,000, that is
// 864,000,000,000 ticks.
constexpr uint64_t kDayTicks = 24ull * 60 * 60 * 10000000;

bool IsLink(const ListingEntry& entry) { return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Names the system keeps at a drive's root, which a target on a root has
// whatever its source holds.
bool IsSystemFolderName(const std::wstring& folded) {
    // The literals are upper case, so the name must already be folded the same way; the check
    // applies in any target folder, not only at a root.
    return folded == L"SYSTEM VOLUME INFORMATION" || folded == L"$RECYCLE.BIN" || folded == L"RECYCLER";
}

bool NeverRemoved(const TreeCopyJob& job, const std::wstring& targetFolder, const std::wstring& folded,
                  const TargetEntry& entry, const FolderExclusions& leftOut) {
    if (IsJournalName(entry.name) || IsTemporaryCopyName(entry.name) || IsSystemFolderName(folded)) return true;
    // The removal folder is protected only at the target's top; a folder of that name deeper down
    // is treated like any other.
    if (targetFolder == job.removals.top && folded == FoldedName(kRemovalFolder)) return true;
    // An entry that this folder's exclusion rules leave out of the copy is also kept out of
    // removal.
    return leftOut.Match(entry.name, entry.IsFolder()) != nullptr;
}

struct Tally {
    int64_t files = 0;
    int64_t folders = 0;
};

// The files and folders below a folder of the target; links are counted, never entered.
Tally CountBelow(const TargetEntries& entries, const std::wstring& folder) {
    Tally tally;
    std::vector<std::wstring> pending{WithTrailingBackslash(folder)};
    while (!pending.empty()) {
        const std::wstring current = std::move(pending.back());
        pending.pop_back();
        auto listing = entries.List(current + L"*");
        // A folder that cannot be listed adds nothing, and the walk goes on.
        if (!listing) continue;
        ListingEntry entry;
        while (listing->Next(entry)) {
            if (IsDotEntry(entry.name)) continue;
            if (!IsFolder(entry)) {
                ++tally.files;
            } else {
                ++tally.folders;
                // A link to a folder counts as one folder but is not pushed, so what it leads to
                // is not counted.
                if (!IsLink(entry)) pending.push_back(current + entry.name + L"\\");
            }
        }
    }
    return tally;
}

// Deletes a folder and what it holds; a link in it is deleted as the link.
// Returns the first error.
DWORD DeleteTree(const TargetEntries& entries, const std::wstring& folder) {
    DWORD firstError = 0;
    auto keep = [&firstError](DWORD error) {
        if (!firstError) firstError = error;
    };
    // Depth first: content is deleted before its folder, and an error does not stop the rest; the
    // folder itself is still tried, and only the first error is returned.
    if (auto listing = entries.List(folder + L"\\*")) {
        ListingEntry entry;
        while (listing->Next(entry)) {
            if (IsDotEntry(entry.name)) continue;
            const std::wstring path = folder + L"\\" + entry.name;
            // A link to a folder goes to Delete as a folder, without recursion, so only the link
            // is removed and not what it leads to.
            if (IsFolder(entry) && !IsLink(entry))
                keep(DeleteTree(entries, path));
            else
                keep(entries.Delete(path, IsFolder(entry)));
        }
    }
    keep(entries.Delete(folder, true));
    return firstError;
}

uint64_t LocalTicks(const SYSTEMTIME& time) {
    FILETIME file;
    // Gives 0 when the time cannot be converted; with nowTicks at 0, no run counts as aged unless
    // 0 days are kept.
    return SystemTimeToFileTime(&time, &file) ? FileTimeTicks(file) : 0;
}

// The hidden removal folder, made where it is missing, and in it a new
// folder for this run (*runFolder, with a trailing backslash). 0 or the error.
DWORD MakeRunFolder(const TreeCopyJob& job, std::wstring* runFolder) {
    Wow64RedirectionOff realSystemFolder;
    const std::wstring removal = job.removals.top + kRemovalFolder;
    // The folder is hidden only when it is made here; an existing removal folder keeps its
    // attributes.
    if (CreateDirectoryW(removal.c_str(), nullptr)) SetFileAttributesW(removal.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::wstring name = removal + L"\\" + RemovalRunName(job.removals.began);
    // Two runs within one second take the next free name.
    for (int n = 1; n < 100; ++n) {
        // n = 1 uses the bare time name, then " (2)" up to " (99)"; if all 99 names exist, the
        // result is ERROR_ALREADY_EXISTS.
        const std::wstring run = n == 1 ? name : name + L" (" + std::to_wstring(n) + L")";
        if (CreateDirectoryW(run.c_str(), nullptr)) {
            *runFolder = run + L"\\";
            return 0;
        }
        // Any other failure, such as a missing top folder, stops at once rather than trying
        // further names.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return GetLastError();
    }
    return ERROR_ALREADY_EXISTS;
}

std::wstring CountText(int64_t count, const wchar_t* one) {
    return std::to_wstring(count) + L" " + one + (count == 1 ? L"" : L"s");
}

void MoveCandidates(TreeCopyJob& job, const std::wstring& runFolder, const std::vector<Tally>& inside) {
    const TargetEntries& entries = *job.collaborators.targetEntries;
    for (size_t i = 0; i < job.removals.entries.size(); ++i) {
        const RemovalCandidate& candidate = job.removals.entries[i];
        const std::wstring from = job.removals.top + candidate.relative;
        const std::wstring to = runFolder + candidate.relative;
        const std::wstring slash = candidate.folder ? L"\\" : L"";
        // Makes the destination's parents so that "sub\old.txt" can land in run\sub\. Its result
        // is not checked, as a failed Move is reported below.
        CreateFolderChain(to.substr(0, to.rfind(L'\\')));
        if (const DWORD error = entries.Move(from, to)) {
            ++job.outcome.removalsFailed;
            const bool linkNotMovable = candidate.link && error == ERROR_NOT_SUPPORTED;
            Note(job, L"Not removed: " + ShownPath(job, from) + slash +
                          (linkNotMovable ? L": a link this system cannot move as itself; what it leads to stays"
                                          : L": error code " + ErrorCodeText(error)));
            continue;
        }
        std::wstring line = L"Removed: " + ShownPath(job, from) + slash;
        if (candidate.folder) {
            // The folder counts itself plus the folders and files CountCandidates found inside it.
            // A link's tallies are zero, so a link counts as one folder only.
            job.outcome.foldersRemoved += 1 + inside[i].folders;
            job.outcome.filesRemoved += inside[i].files;
            if (candidate.link) line += L" (a link, moved as itself)";
            else line += L" with " + CountText(inside[i].files, L"file");
        } else {
            ++job.outcome.filesRemoved;
        }
        Note(job, line + L" => " + ShownPath(job, to) + slash);
    }
}

// Deletes the run folders under the removal folder that are older than the
// days kept (all of them, this run's too, at 0 days).
void DeleteAgedRuns(TreeCopyJob& job, const SYSTEMTIME& now) {
    const TargetEntries& entries = *job.collaborators.targetEntries;
    const std::wstring removal = job.removals.top + kRemovalFolder;
    // For 7 days kept: 7 × 864,000,000,000 = 6,048,000,000,000 ticks.
    const uint64_t keepTicks = static_cast<uint64_t>(job.options.mirrorKeepDays) * kDayTicks;
    const uint64_t nowTicks = LocalTicks(now);
    std::vector<std::wstring> aged;
    if (auto listing = entries.List(removal + L"\\*")) {
        ListingEntry entry;
        SYSTEMTIME made;
        while (listing->Next(entry)) {
            // Only folders whose names read back as a run time are considered, so other content of
            // the removal folder is never deleted here.
            if (!IsFolder(entry) || IsLink(entry) || !ReadRemovalRunName(entry.name, &made)) continue;
            const uint64_t madeTicks = LocalTicks(made);
            // With 0 days, every run goes, this one included. Otherwise a run must be strictly
            // older than the keep span, and one dated after now stays.
            if (job.options.mirrorKeepDays == 0 || (madeTicks < nowTicks && nowTicks - madeTicks > keepTicks))
                aged.push_back(entry.name);
        }
    }
    if (aged.empty()) return;
    for (const std::wstring& name : aged) {
        const std::wstring path = removal + L"\\" + name;
        if (const DWORD error = DeleteTree(entries, path))
            Note(job, L"Removal folder not deleted: " + ShownPath(job, path) + L"\\: error code " + ErrorCodeText(error));
        else
            Note(job, L"Removal folder deleted after " + CountText(job.options.mirrorKeepDays, L"day") + L": " +
                          ShownPath(job, path) + L"\\");
    }
    // Gone once empty; one that still holds something stays.
    entries.Delete(removal, true);
}

// Sorts the candidates by their paths (the log names them in that order)
// and counts what each folder among them holds.
std::vector<Tally> CountCandidates(TreeCopyJob& job) {
    RemovalCandidates& removals = job.removals;
    std::sort(removals.entries.begin(), removals.entries.end(),
              [](const RemovalCandidate& a, const RemovalCandidate& b) { return a.relative < b.relative; });
    std::vector<Tally> inside(removals.entries.size());
    for (size_t i = 0; i < removals.entries.size(); ++i) {
        const RemovalCandidate& candidate = removals.entries[i];
        // Files and links keep an empty tally.
        if (candidate.folder && !candidate.link)
            inside[i] = CountBelow(*job.collaborators.targetEntries, removals.top + candidate.relative);
    }
    return inside;
}

}  // namespace

void CollectRemovals(TreeCopyJob& job, TargetListing& listing, const std::wstring& targetFolder,
                     const FolderExclusions& leftOut, const FolderLook& look, bool sourceListed) {
    RemovalCandidates& removals = job.removals;
    const bool targetListed = listing.Listed();
    bool losesEntries = false;
    std::optional<NamePattern> mask;
    for (const auto& [folded, entry] : listing.Entries()) {
        // Only what both listings showed whole can be told missing.
        if (entry.seen || !sourceListed || !targetListed) continue;
        // Without subfolders, target folders are never candidates.
        if (entry.IsFolder() && !job.options.subfolders) continue;
        if (!entry.IsFolder()) {
            // The mask pattern is built only when a file first needs it, and only files are
            // matched; folders are never masked.
            if (!mask) mask.emplace(job.options.mask);
            if (!mask->Matches(entry.name)) continue;
        }
        if (NeverRemoved(job, targetFolder, folded, entry, leftOut)) continue;
        // The relative path is targetFolder past the length of removals.top, so targetFolder must
        // begin with it; the link flag comes from the reparse-point attribute.
        removals.entries.push_back({targetFolder.substr(removals.top.size()) + entry.name, entry.IsFolder(),
                                    (entry.file.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        losesEntries = true;
    }
    // A folder that loses entries is kept with its look, so its times can be set again after the
    // moves.
    if (losesEntries) removals.folders.emplace_back(targetFolder, look);
}


void PlanRemovals(TreeCopyJob& job) {
    const std::vector<Tally> inside = CountCandidates(job);
    for (size_t i = 0; i < inside.size(); ++i) {
        const RemovalCandidate& candidate = job.removals.entries[i];
        // A file candidate counts as one file; a folder candidate counts itself, its subfolders
        // and its files.
        job.plan.filesRemoved += candidate.folder ? inside[i].files : 1;
        job.plan.foldersRemoved += candidate.folder ? 1 + inside[i].folders : 0;
        job.plan.targetFiles += inside[i].files;
        if (!job.options.dryRun) continue;
        const std::wstring path = ShownPath(job, job.removals.top + candidate.relative);
        Note(job, L"Would remove: " + path +
                      (candidate.link ? L"\\ (a link)" : candidate.folder ? L"\\ with " + CountText(inside[i].files, L"file") : L""));
    }
}

DWORD RunFolder(TreeCopyJob& job, std::wstring* runFolder) {
    RemovalCandidates& removals = job.removals;
    // The folder and the error are both cached: a failure is not retried, and later calls get the
    // same answer.
    if (removals.runFolder.empty() && removals.runFolderError == 0)
        removals.runFolderError = MakeRunFolder(job, &removals.runFolder);
    *runFolder = removals.runFolder;
    return removals.runFolderError;
}

void RemoveWhatTheSourceLacks(TreeCopyJob& job) {
    const std::vector<Tally> inside = CountCandidates(job);
    RemovalCandidates& removals = job.removals;
    if (!removals.entries.empty()) {
        std::wstring runFolder;
        if (const DWORD error = RunFolder(job, &runFolder)) {
            // Without a run folder nothing is moved, so every candidate counts as failed.
            job.outcome.removalsFailed += static_cast<int64_t>(removals.entries.size());
            Note(job, L"Not removed: the removal folder " + ShownPath(job, removals.top + kRemovalFolder) +
                          L"\\ cannot be made: error code " + ErrorCodeText(error));
        } else {
            MoveCandidates(job, runFolder, inside);
            // Taking entries out changed the folders' times.
            for (const auto& [folder, look] : removals.folders) ApplyFolderLook(folder, look);
        }
    }
    // Aged runs are deleted even when nothing was removed, with the run's start time standing for
    // now.
    DeleteAgedRuns(job, removals.began);
}

const ExclusionRule& RemovalFolderRule() {
    // A function-local static is built once, on the first call, and shared by every caller.
    static const ExclusionRule rule{L"the name of the removal folder at the top of the target", L"", false,
                                    NamePattern(kRemovalFolder), true};
    return rule;
}

std::wstring RemovalRunName(const SYSTEMTIME& time) {
    wchar_t text[32];
    // The formatted name is 19 characters, which fits the 32-character buffer.
    swprintf(text, 32, L"%04u-%02u-%02u %02u-%02u-%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute, time.wSecond);
    return text;
}

bool ReadRemovalRunName(const std::wstring& name, SYSTEMTIME* time) {
    // "YYYY-MM-DD HH-MM-SS", maybe followed by " (2)" and the like.
    static const wchar_t kShape[] = L"0000-00-00 00-00-00";
    constexpr size_t kLength = sizeof kShape / sizeof kShape[0] - 1;
    // kLength is 19. A longer name must continue with " (", as " (2)" does; what follows is not
    // examined.
    if (name.size() < kLength || (name.size() > kLength && name.compare(kLength, 2, L" (") != 0)) return false;
    for (size_t i = 0; i < kLength; ++i) {
        const bool digit = name[i] >= L'0' && name[i] <= L'9';
        // Each '0' in the shape needs a digit, and every other character must match exactly.
        if (kShape[i] == L'0' ? !digit : name[i] != kShape[i]) return false;
    }
    auto number = [&name](size_t at, size_t digits) {
        WORD value = 0;
        for (size_t i = at; i < at + digits; ++i) value = static_cast<WORD>(value * 10 + (name[i] - L'0'));
        return value;
    };
    *time = SYSTEMTIME{number(0, 4), number(5, 2), 0, number(8, 2), number(11, 2), number(14, 2), number(17, 2), 0};
    FILETIME check;
    // The conversion rejects impossible values such as month 13 or hour 25, so only a real time
    // reads back as true.
    return SystemTimeToFileTime(time, &check) != FALSE;
}
