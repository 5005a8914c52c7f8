#pragma once
#include <windows.h>

#include <compare>
#include <cstdint>
#include <optional>

// Which file or folder a path leads to, whatever the path: the volume's
// serial number and the file's index on it, as the system gives them for an
// open file. The walk knows folders it entered by it; the journal, which
// file a copy became.
struct FileIdentity {
    DWORD volume = 0;
    uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information);
// None when the system does not tell it.
std::optional<FileIdentity> IdentityOf(HANDLE file);
