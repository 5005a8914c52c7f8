#include "copy/source_folders.h"

#include <winioctl.h>

#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

class FindListing : public FolderListing {
public:
    FindListing(UniqueFindHandle handle, const WIN32_FIND_DATAW& first) : handle_(std::move(handle)), data_(first) {}

    bool Next(ListingEntry& entry) override {
        if (!pending_ && !FindNextFileW(handle_.Get(), &data_)) {
            complete_ = GetLastError() == ERROR_NO_MORE_FILES;
            return false;
        }
        pending_ = false;
        entry.name = data_.cFileName;
        entry.attributes = data_.dwFileAttributes;
        entry.size = static_cast<int64_t>((static_cast<uint64_t>(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow);
        entry.creationTime = FileTimeTicks(data_.ftCreationTime);
        entry.lastWriteTime = FileTimeTicks(data_.ftLastWriteTime);
        return true;
    }

    bool Complete() const override { return complete_; }

private:
    UniqueFindHandle handle_;
    WIN32_FIND_DATAW data_;
    bool pending_ = true;  // the entry FindFirstFileEx delivered
    bool complete_ = false;
};

}  // namespace

uint64_t FileTimeTicks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

FILETIME TicksFileTime(uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::unique_ptr<FolderListing> SourceFolders::List(const std::wstring& pattern) const { return ListFolder(pattern); }

std::unordered_set<std::wstring> FilesMatching(const SourceFolders& source, const std::wstring& pattern) {
    std::unordered_set<std::wstring> names;
    auto listing = source.List(pattern);
    if (!listing) return names;
    ListingEntry entry;
    while (listing->Next(entry))
        if (!IsFolder(entry)) names.insert(entry.name);
    return names;
}

std::unique_ptr<FolderListing> ListFolder(const std::wstring& pattern) {
    Wow64RedirectionOff realSystemFolder;
    WIN32_FIND_DATAW data;
    // The basic level skips the short names, which nothing here uses. Systems
    // before Windows 7 know neither it nor the large fetch and refuse them as
    // invalid: they get the standard listing.
    UniqueFindHandle handle(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!handle && GetLastError() == ERROR_INVALID_PARAMETER)
        handle.Reset(FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0));
    if (!handle) return nullptr;
    return std::make_unique<FindListing>(std::move(handle), data);
}

UniqueFileHandle OpenFolderAttributes(const std::wstring& folder) {
    return UniqueFileHandle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FolderIdentity> SourceFolders::Identify(const std::wstring& folder) const {
    Wow64RedirectionOff realSystemFolder;
    UniqueFileHandle handle = OpenFolderAttributes(folder);
    if (!handle) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.Get(), &info)) return std::nullopt;
    return FolderIdentity{info.dwVolumeSerialNumber,
                          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::vector<uint8_t> SourceFolders::ReparseData(const std::wstring& folder) const {
    Wow64RedirectionOff realSystemFolder;
    // The reparse point itself, not the folder it leads to.
    UniqueFileHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    if (!handle) return {};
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
    if (!GetVolumeNameForVolumeMountPointW(root.c_str(), name, MAX_PATH)) return {};
    return name;
}

const SourceFolders& FileSystemSourceFolders() {
    static const SourceFolders folders;
    return folders;
}
