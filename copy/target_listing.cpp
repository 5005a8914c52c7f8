#include "copy/target_listing.h"

#include "common/text.h"

namespace {
constexpr uint64_t kSameTimeTicks = 2 * 10000000ull;  // 2 s in 100 ns
}  // namespace

const TargetFile* TargetListing::Find(const std::wstring& foldedName) {
    if (!listed_) {
        listed_ = true;
        if (auto listing = ListFolder(folder_ + L"*")) {
            ListingEntry found;
            while (listing->Next(found))
                if (!IsFolder(found) && !IsDotEntry(found.name))
                    files_.emplace(FoldedName(found.name),
                                   TargetFile{found.attributes, found.size, found.lastWriteTime});
        }
    }
    const auto it = files_.find(foldedName);
    return it == files_.end() ? nullptr : &it->second;
}

bool IsUnchanged(const ListingEntry& source, const TargetFile& target) {
    const uint64_t a = source.lastWriteTime, b = target.lastWriteTime;
    return source.size == target.size && (a > b ? a - b : b - a) <= kSameTimeTicks;
}
