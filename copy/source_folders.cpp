/*
 * Implements the source side's reads on the real file system: folder listings through
 * FindFirstFileEx, folder identities, raw reparse data and volume names. A listing is a
 * FolderListing that the caller pulls with Next until it returns false, then asks Error whether it
 * ended or failed. FilesMatching does exactly that and keeps only the names that are not folders.
 * ListFolder, Identify and ReparseData hold a Wow64RedirectionOff guard while they work, and
 * ListFolder also serves the target side.
 */
#include "copy/source_folders.h"

#include <winioctl.h>

#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

class FindListing : public FolderListing {
public:
    FindListing(UniqueFindHandle handle, const WIN32_FIND_DATAW& first) : handle_(std::move(handle)), data_(first) {}

    bool Next(ListingEntry& entry) override {
        // The entry that FindFirstFileEx delivered is handed out on the first call without
        // fetching; only later calls ask for the next one.
        if (!pending_ && !FindNextFileW(handle_.Get(), &data_)) {
            const DWORD error = GetLastError();
            // Running out of entries is a normal end and leaves 0; any other error is kept for
            // Error.
            error_ = error == ERROR_NO_MORE_FILES ? 0 : error;
            return false;
        }
        pending_ = false;
        entry.name = data_.cFileName;
        entry.attributes = data_.dwFileAttributes;
        // Joins the two 32-bit halves. For example, high 1 and low 5 give 4294967301.
        entry.size = static_cast<int64_t>((static_cast<uint64_t>(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow);
        entry.creationTime = FileTimeTicks(data_.ftCreationTime);
        entry.lastWriteTime = FileTimeTicks(data_.ftLastWriteTime);
        return true;
    }

    DWORD Error() const override { return error_; }

private:
    UniqueFindHandle handle_;
    WIN32_FIND_DATAW data_;
    bool pending_ = true;  // the entry FindFirstFileEx delivered
    DWORD error_ = ERROR_INVALID_FUNCTION;  // until Next came to the end
};

// A pattern that matched nothing in a folder that is there.
class NothingListed : public FolderListing {
public:
    // Error stays the base class's 0, so this empty listing counts as complete.
    bool Next(ListingEntry&) override { return false; }
};

bool IsFolderPath(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

uint64_t FileTimeTicks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

FILETIME TicksFileTime(uint64_t ticks) {
    // The low 32 bits go to dwLowDateTime and the rest to dwHighDateTime, the reverse of
    // FileTimeTicks.
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::unique_ptr<FolderListing> SourceFolders::List(const std::wstring& pattern, DWORD* error) const {
    return ListFolder(pattern, error);
}

std::unordered_set<std::wstring> FilesMatching(const SourceFolders& source, const std::wstring& pattern,
                                               DWORD* error) {
    std::unordered_set<std::wstring> names;
    // Stays 0 when the listing starts, so the listing's own Error decides. When it cannot start,
    // List sets it.
    DWORD failure = 0;
    auto listing = source.List(pattern, &failure);
    if (listing) {
        ListingEntry entry;
        while (listing->Next(entry))
            if (!IsFolder(entry)) names.insert(entry.name);
        // Read only after Next returned false, when it tells a full listing from one cut short.
        // Names found before a failure are still returned.
        failure = listing->Error();
    }
    if (error) *error = failure;
    return names;
}

std::unique_ptr<FolderListing> ListFolder(const std::wstring& pattern, DWORD* error) {
    Wow64RedirectionOff realSystemFolder;
    WIN32_FIND_DATAW data;
    // The basic level skips the short names, which nothing here uses. Systems
    // before Windows 7 know neither it nor the large fetch and refuse them as
    // invalid: they get the standard listing.
    UniqueFindHandle handle(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    // Only an invalid-parameter refusal retries; any other failure goes straight on with the first
    // call's error.
    if (!handle && GetLastError() == ERROR_INVALID_PARAMETER)
        handle.Reset(FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0));
    if (handle) return std::make_unique<FindListing>(std::move(handle), data);
    // Taken before IsFolderPath runs, since that call can replace the last error.
    const DWORD failure = GetLastError();
    // The system says "not found" both for a folder without a match and
    // (on some file systems) for a folder that is gone.
    if (failure == ERROR_FILE_NOT_FOUND && IsFolderPath(pattern.substr(0, pattern.rfind(L'\\') + 1)))
        return std::make_unique<NothingListed>();
    // Only a listing that cannot start reports through *error; NothingListed leaves it untouched.
    if (error) *error = failure;
    return nullptr;
}

UniqueFileHandle OpenFolderAttributes(const std::wstring& folder) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. Read-attributes access
    // with full sharing lets others keep using the folder.
    return UniqueFileHandle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FileIdentity> SourceFolders::Identify(const std::wstring& folder) const {
    Wow64RedirectionOff realSystemFolder;
    UniqueFileHandle handle = OpenFolderAttributes(folder);
    // A folder that cannot be opened gives no identity, which FirstVisit treats as not seen
    // before.
    return handle ? IdentityOf(handle.Get()) : std::nullopt;
}

std::vector<uint8_t> SourceFolders::ReparseData(const std::wstring& folder) const {
    Wow64RedirectionOff realSystemFolder;
    // The reparse point itself, not the folder it leads to.
    UniqueFileHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    if (!handle) return {};
    // Sized for the largest reparse data the system allows, so one call is enough; the buffer is
    // then trimmed to what came back.
    std::vector<uint8_t> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    if (!DeviceIoControl(handle.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &returned, nullptr))
        return {};
    data.resize(returned);
    return data;
}

std::wstring SourceFolders::VolumeName(const std::wstring& root) const {
    wchar_t name[MAX_PATH];
    // Any failure gives an empty name rather than an error code.
    if (!GetVolumeNameForVolumeMountPointW(root.c_str(), name, MAX_PATH)) return {};
    return name;
}

const SourceFolders& FileSystemSourceFolders() {
    // One shared instance, built on first use; the class holds no state of its own.
    static const SourceFolders folders;
    return folders;
}
