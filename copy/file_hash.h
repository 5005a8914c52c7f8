#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "copy/copy_control.h"

// XXH3-128 of a file's data (its unnamed stream): fast enough that reading
// the bytes costs more than hashing them, and with 128 bits no corruption
// passes for the original by chance.
struct FileHash {
    uint64_t high = 0;
    uint64_t low = 0;

    bool operator==(const FileHash&) const = default;
    // 32 hex digits, most significant first (as xxhsum -H2 prints it).
    std::wstring Hex() const;
};

// The hash of a file read as any program reads it, through the system's
// cache, with backup semantics: a source the backup rights could copy can
// be hashed too. control, where there is one, may stop it between pieces
// (ERROR_REQUEST_ABORTED). 0 or the system error code.
DWORD HashFile(const std::wstring& path, CopyControl* control, FileHash* hash);

// The hash of a file as the disk holds it: its cached writes are flushed
// first, then it is read unbuffered, past the system's cache, so that what
// a failing disk, controller or network path wrote is what is compared.
DWORD HashFileFromDisk(const std::wstring& path, CopyControl* control, FileHash* hash);
