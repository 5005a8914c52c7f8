/*
 * Lists a target folder lazily, once, at the first question, and keeps its entries by folded name
 * so callers can look up files, mark those the source also has, and learn whether the listing ran
 * to its end. Two comparisons judge a target file against its source entry, allowing two seconds
 * of difference in write time.
 */
#include "copy/target_listing.h"

#include "common/text.h"

namespace {
constexpr uint64_t kSameTimeTicks = 2 * 10000000ull;  // 2 s in 100 ns
}  // namespace

void TargetListing::ListOnce() {
    if (listed_) return;
    // Set before listing, so a folder that cannot be listed is not tried again: Entries stays
    // empty and Listed stays false.
    listed_ = true;
    auto listing = lister_.List(folder_ + L"*");
    if (!listing) return;
    ListingEntry found;
    while (listing->Next(found))
        if (!IsDotEntry(found.name))
            entries_.emplace(FoldedName(found.name),
                             TargetEntry{found.name, TargetFile{found.attributes, found.size, found.lastWriteTime}});
    complete_ = listing->Complete();
}

const TargetFile* TargetListing::Find(const std::wstring& foldedName) {
    ListOnce();
    const auto it = entries_.find(foldedName);
    // A folder of that name counts as no file.
    return it == entries_.end() || it->second.IsFolder() ? nullptr : &it->second.file;
}

void TargetListing::MarkSeen(const std::wstring& foldedName) {
    ListOnce();
    const auto it = entries_.find(foldedName);
    if (it != entries_.end()) it->second.seen = true;
}

const std::unordered_map<std::wstring, TargetEntry>& TargetListing::Entries() {
    ListOnce();
    return entries_;
}

bool TargetListing::Listed() {
    ListOnce();
    return complete_;
}

bool IsNewerInTarget(const ListingEntry& source, const TargetFile& target) {
    // With the source at T, a target at T + 2 s is not newer; one tick later, it is.
    return target.lastWriteTime > source.lastWriteTime + kSameTimeTicks;
}

bool IsUnchanged(const ListingEntry& source, const TargetFile& target) {
    const uint64_t a = source.lastWriteTime, b = target.lastWriteTime;
    // Subtracts the smaller from the larger so the unsigned difference never wraps: 5 and 8 give 3
    // either way.
    return source.size == target.size && (a > b ? a - b : b - a) <= kSameTimeTicks;
}
