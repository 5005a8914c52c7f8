#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "copy/copy_control.h"

// Copies of files whose permissions deny administrators reading them. With
// the backup privilege on, a file opened with backup semantics can be read
// all the same; writing the copy needs no privilege and obeys the target's
// permissions as any other copy does.

// Copies source to target, which must not exist (ERROR_FILE_EXISTS), reading
// source with backup semantics: its data and named streams, its attributes
// and last-write time, as CopyFileExW keeps them. control, where there is
// one, hears how far the copy has come after each piece and may cancel it
// (ERROR_REQUEST_ABORTED). On any failure nothing of target is left; the
// result is the system error code of the step that failed.
DWORD CopyWithBackupRights(const std::wstring& source, const std::wstring& target, CopyControl* control);

// One file's streams in the format BackupRead gives them: a header, maybe a
// name, then the data of each stream in turn.
class BackupStreams {
public:
    virtual ~BackupStreams() = default;
    // Reads up to `size` bytes into buffer: fewer where a stream's data
    // ends, none after the last stream. 0 or the system error code.
    virtual DWORD Read(void* buffer, DWORD size, DWORD* read) = 0;
    // Passes over the next `bytes` bytes of the current stream's data.
    virtual DWORD Skip(uint64_t bytes) = 0;
};

struct NamedStream {
    std::wstring name;  // ":name:$DATA", as it follows the file's path
    uint64_t size = 0;
};

// The file's named data streams, in the order the system gives them; the
// file's own data and what is not data (security, extended attributes,
// object ids, sparse ranges) are passed over. ERROR_INVALID_DATA when the
// format breaks off.
DWORD ListNamedStreams(BackupStreams& streams, std::vector<NamedStream>* named);
