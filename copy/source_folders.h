#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "copy/file_identity.h"
#include "win32/handles.h"

// What the tree copy reads of the source side: folder listings, the identity
// of folders, what reparse points hold and the name of the source volume.
// Tests replace it to show junctions, which not every file system here can make.

struct ListingEntry {
    std::wstring name;
    DWORD attributes = 0;
    int64_t size = 0;
    uint64_t creationTime = 0;   // FILETIME ticks (100 ns since 1601)
    uint64_t lastWriteTime = 0;
};

// The ticks of a FILETIME, and back.
uint64_t FileTimeTicks(const FILETIME& time);
FILETIME TicksFileTime(uint64_t ticks);

inline bool IsFolder(const ListingEntry& entry) { return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
inline bool IsDotEntry(const std::wstring& name) { return name == L"." || name == L".."; }
// Old file systems list their label as an entry of the root.
inline bool IsVolumeLabel(const ListingEntry& entry) { return (entry.attributes & 0x08) != 0; }
// "*" or "*.*": the mask takes every file.
inline bool MaskTakesEverything(const std::wstring& mask) { return mask == L"*" || mask == L"*.*"; }

// One open folder listing; closed when destroyed.
class FolderListing {
public:
    virtual ~FolderListing() = default;
    // The next entry in the order the file system gives; false at the end.
    virtual bool Next(ListingEntry& entry) = 0;
    // After Next said false: 0 when the listing came to its end, else the
    // error it came to.
    virtual DWORD Error() const { return 0; }
    bool Complete() const { return Error() == 0; }
};

// Lists a folder's entries that match a pattern ("\\?\D:\x\*"), through the
// file system itself; null when the listing cannot start, with the system's
// error in *error where given. A pattern that matches nothing in a folder
// that is there lists nothing. The source side lists through SourceFolders,
// the target side through this.
std::unique_ptr<FolderListing> ListFolder(const std::wstring& pattern, DWORD* error = nullptr);

class SourceFolders {
public:
    virtual ~SourceFolders() = default;
    // Entries of every attribute that match the pattern (a folder followed by
    // a wildcard mask), as ListFolder lists them; null when the listing
    // cannot start, with why in *error where given.
    virtual std::unique_ptr<FolderListing> List(const std::wstring& pattern, DWORD* error = nullptr) const;
    // Empty when the folder cannot be opened.
    virtual std::optional<FileIdentity> Identify(const std::wstring& folder) const;
    // The reparse data of a folder that is a reparse point, laid out as
    // FSCTL_GET_REPARSE_POINT gives it; empty when it cannot be read.
    virtual std::vector<uint8_t> ReparseData(const std::wstring& folder) const;
    // The volume GUID name ("\\?\Volume{...}\") of a drive root ("C:\");
    // empty when the system does not tell it.
    virtual std::wstring VolumeName(const std::wstring& root) const;
};

// The real file system.
const SourceFolders& FileSystemSourceFolders();

// Names of the files in a folder that match a pattern ("...\x\*.txt"), by
// the listing's own wildcard rules; none when it cannot be listed, with the
// error in *error where given (0 when the listing came to its end).
std::unordered_set<std::wstring> FilesMatching(const SourceFolders& source, const std::wstring& pattern,
                                               DWORD* error = nullptr);

// A folder opened only to read its attributes and identity; others may go on
// using it meanwhile. Invalid when it cannot be opened.
UniqueFileHandle OpenFolderAttributes(const std::wstring& folder);
