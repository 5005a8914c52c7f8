/*
 * Decides whether an entry of a source folder is left out by that folder's exclusion rules. When
 * it is, the entry is added to the job's excluded-file count, and a line naming the rule is noted.
 * A left-out file counts once. A left-out folder is walked through the snapshot by
 * CountFilesBelow, which totals the files below it that the mask would have taken and the
 * subfolders it could not list.
 */
#include "copy/left_out_count.h"

#include <unordered_set>
#include <vector>

#include "common/path.h"
#include "copy/tree_questions.h"

namespace {

// Picks the singular or plural suffix: (1, " file", " files") gives "1 file", and 3 gives "3
// files".
std::wstring CountText(int64_t count, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(count) + (count == 1 ? one : many);
}

}  // namespace

LeftOutCount CountFilesBelow(const SourceFolders& source, const std::wstring& folder, const std::wstring& mask) {
    LeftOutCount count;
    const bool everyName = MaskTakesEverything(mask);
    std::vector<std::wstring> pending{WithTrailingBackslash(folder)};
    while (!pending.empty()) {
        const std::wstring current = std::move(pending.back());
        pending.pop_back();
        std::unordered_set<std::wstring> matching;
        // When the mask takes every name, no set is built and each file counts. Otherwise the
        // matching names are asked for once per folder, and the full "*" listing is still needed
        // to find the subfolders.
        if (!everyName) matching = FilesMatching(source, current + mask);
        auto listing = source.List(current + L"*");
        if (!listing) {
            ++count.unreadFolders;
            continue;
        }
        ListingEntry entry;
        while (listing->Next(entry)) {
            if (IsFolder(entry)) {
                // Dot entries and reparse points are never pushed, so a link cannot lead the count
                // outside the folder or round in a loop.
                if (!IsDotEntry(entry.name) && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    pending.push_back(current + entry.name + L"\\");
            } else if (!IsVolumeLabel(entry) && (everyName || matching.count(entry.name))) {
                ++count.files;
            }
        }
    }
    return count;
}

bool LeaveOut(TreeCopyJob& job, const FolderExclusions& rules, const std::wstring& sourceFolder,
              const ListingEntry& entry, const std::wstring& snapshotFolder) {
    const ExclusionRule* rule = rules.Match(entry.name, IsFolder(entry));
    if (!rule) return false;
    std::wstring line;
    if (IsFolder(entry)) {
        const LeftOutCount count = CountFilesBelow(*job.collaborators.source, snapshotFolder, job.options.mask);
        job.outcome.filesExcluded += count.files;
        line = L"Excluded folder: " + sourceFolder + entry.name + L"\\ with " +
               CountText(count.files, L" file", L" files");
        if (count.unreadFolders)
            line += L", " + CountText(count.unreadFolders, L" folder", L" folders") + L" in it could not be read";
    } else {
        ++job.outcome.filesExcluded;
        line = L"Excluded: " + sourceFolder + entry.name;
    }
    Note(job, line + L" (" + rule->origin + L")");
    return true;
}
