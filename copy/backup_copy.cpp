#include "copy/backup_copy.h"

#include <cstddef>
#include <memory>
#include <new>

#include "win32/handles.h"

namespace {

constexpr DWORD kPieceBytes = 1024 * 1024;
// What the system copy keeps of a file's attributes.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// A stream's header up to its name.
constexpr DWORD kHeaderBytes = offsetof(WIN32_STREAM_ID, cStreamName);
// Stream names have at most 255 characters; anything far longer is no header.
constexpr DWORD kLongestNameBytes = 4096;

// A name that leads to a stream of the same file, and nowhere else: it is
// put after the source's and the target's path.
bool IsStreamName(const std::wstring& name) {
    return name.size() > 1 && name[0] == L':' && name.find_first_of(std::wstring(L"\\/\0", 3)) == std::wstring::npos;
}

// BackupRead and BackupSeek on an open file.
class FileBackupStreams : public BackupStreams {
public:
    explicit FileBackupStreams(HANDLE file) : file_(file) {}
    ~FileBackupStreams() override {
        DWORD unused = 0;
        if (context_) BackupRead(file_, nullptr, 0, &unused, TRUE, FALSE, &context_);
    }
    FileBackupStreams(const FileBackupStreams&) = delete;
    FileBackupStreams& operator=(const FileBackupStreams&) = delete;

    DWORD Read(void* buffer, DWORD size, DWORD* read) override {
        const bool first = !started_;
        started_ = true;
        if (BackupRead(file_, static_cast<BYTE*>(buffer), size, read, FALSE, FALSE, &context_)) return 0;
        const DWORD error = GetLastError();
        // Where the system reads no backup streams (Wine) a file has only its
        // own data, which is copied by itself.
        if (first && (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)) {
            *read = 0;
            return 0;
        }
        return error;
    }

    DWORD Skip(uint64_t bytes) override {
        DWORD low = 0, high = 0;
        if (BackupSeek(file_, static_cast<DWORD>(bytes), static_cast<DWORD>(bytes >> 32), &low, &high, &context_))
            return 0;
        // At the end of a stream's data it stops and fails: what counts is
        // whether it passed over all that was asked.
        const DWORD error = GetLastError();
        if (((uint64_t{high} << 32) | low) == bytes) return 0;
        return error != 0 ? error : ERROR_INVALID_DATA;
    }

private:
    HANDLE file_;
    void* context_ = nullptr;
    bool started_ = false;
};

// A file or one of its streams, opened for reading with backup semantics:
// with the backup privilege on, its permissions do not stop the read.
UniqueFileHandle OpenForBackup(const std::wstring& path) {
    return UniqueFileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// A file or stream the copy makes; never one that exists.
UniqueFileHandle CreateNew(const std::wstring& path) {
    return UniqueFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Copies what is left to read of `from` to `to`, piece by piece; control
// hears of each piece and may stop the copy.
DWORD CopyData(HANDLE from, HANDLE to, char* buffer, CopyControl* control, LARGE_INTEGER total,
               LARGE_INTEGER* done) {
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer, kPieceBytes, &read, nullptr)) return GetLastError();
        if (read == 0) return 0;
        // A write may take only some of the bytes (Wine's does at a full
        // disk); the next one tells why.
        for (DWORD at = 0; at < read;) {
            DWORD written = 0;
            if (!WriteFile(to, buffer + at, read - at, &written, nullptr)) return GetLastError();
            if (written == 0) return ERROR_WRITE_FAULT;
            at += written;
        }
        done->QuadPart += read;
        if (control && CopyControl::Progress(total, *done, LARGE_INTEGER{}, LARGE_INTEGER{}, 0,
                                             CALLBACK_CHUNK_FINISHED, from, to, control) != PROGRESS_CONTINUE)
            return ERROR_REQUEST_ABORTED;
    }
}

// Writes the file's data and named streams into `to`, the new file at
// target, and gives it the source's last-write time.
DWORD WriteCopy(HANDLE from, const BY_HANDLE_FILE_INFORMATION& info, const std::vector<NamedStream>& named,
                const std::wstring& source, HANDLE to, const std::wstring& target, CopyControl* control) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPieceBytes]);
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    LARGE_INTEGER total{}, done{};
    total.QuadPart = static_cast<LONGLONG>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    for (const NamedStream& stream : named) total.QuadPart += static_cast<LONGLONG>(stream.size);

    if (DWORD error = CopyData(from, to, buffer.get(), control, total, &done)) return error;
    for (const NamedStream& stream : named) {
        UniqueFileHandle streamFrom = OpenForBackup(source + stream.name);
        if (!streamFrom) return GetLastError();
        UniqueFileHandle streamTo = CreateNew(target + stream.name);
        if (!streamTo) return GetLastError();
        if (DWORD error = CopyData(streamFrom.Get(), streamTo.Get(), buffer.get(), control, total, &done))
            return error;
    }
    // Last, once every stream's handle is closed: writing changes the time.
    if (!SetFileTime(to, nullptr, nullptr, &info.ftLastWriteTime)) return GetLastError();
    return 0;
}

}  // namespace

DWORD ListNamedStreams(BackupStreams& streams, std::vector<NamedStream>* named) {
    named->clear();
    for (;;) {
        WIN32_STREAM_ID header{};
        DWORD read = 0;
        if (DWORD error = streams.Read(&header, kHeaderBytes, &read)) return error;
        if (read == 0) return 0;
        if (read != kHeaderBytes || header.dwStreamNameSize % 2 != 0 || header.dwStreamNameSize > kLongestNameBytes ||
            header.Size.QuadPart < 0)
            return ERROR_INVALID_DATA;
        std::wstring name(header.dwStreamNameSize / 2, L'\0');
        if (!name.empty()) {
            if (DWORD error = streams.Read(name.data(), header.dwStreamNameSize, &read)) return error;
            if (read != header.dwStreamNameSize) return ERROR_INVALID_DATA;
        }
        const auto size = static_cast<uint64_t>(header.Size.QuadPart);
        if (header.dwStreamId == BACKUP_ALTERNATE_DATA) {
            if (!IsStreamName(name)) return ERROR_INVALID_DATA;
            named->push_back({name, size});
        }
        if (size > 0)
            if (DWORD error = streams.Skip(size)) return error;
    }
}

DWORD CopyWithBackupRights(const std::wstring& source, const std::wstring& target, CopyControl* control) {
    UniqueFileHandle from = OpenForBackup(source);
    if (!from) return GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(from.Get(), &info)) return GetLastError();
    // Backup semantics open folders too; the system copy refuses them so.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    std::vector<NamedStream> named;
    {
        FileBackupStreams streams(from.Get());
        if (DWORD error = ListNamedStreams(streams, &named)) return error;
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(from.Get(), start, nullptr, FILE_BEGIN)) return GetLastError();

    UniqueFileHandle to = CreateNew(target);
    if (!to) return GetLastError();
    DWORD error = WriteCopy(from.Get(), info, named, source, to.Get(), target, control);
    to.Reset();
    const DWORD attributes = info.dwFileAttributes & kKeptAttributes;
    if (error == 0 && !SetFileAttributesW(target.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
        error = GetLastError();
    // The file was made here, and its attributes are set only once it is whole.
    if (error != 0) DeleteFileW(target.c_str());
    return error;
}
