#include "copy/file_hash.h"

#include <memory>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "win32/handles.h"

namespace {

// A multiple of every sector size in use (512 bytes to 4 KB), as unbuffered
// reads need; VirtualAlloc's buffers start on 64 KB boundaries, which
// satisfies their alignment too.
constexpr DWORD kPieceBytes = 1024 * 1024;

struct VirtualFree_ {
    void operator()(void* memory) const { VirtualFree(memory, 0, MEM_RELEASE); }
};
using PieceBuffer = std::unique_ptr<void, VirtualFree_>;

struct StateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

DWORD HashOpenFile(HANDLE file, CopyControl* control, FileHash* hash) {
    const PieceBuffer buffer(VirtualAlloc(nullptr, kPieceBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    const std::unique_ptr<XXH3_state_t, StateFree> state(XXH3_createState());
    if (!buffer || !state || XXH3_128bits_reset(state.get()) != XXH_OK) return ERROR_NOT_ENOUGH_MEMORY;
    for (;;) {
        if (control && control->Cancelled()) return ERROR_REQUEST_ABORTED;
        DWORD read = 0;
        if (!ReadFile(file, buffer.get(), kPieceBytes, &read, nullptr)) return GetLastError();
        if (read == 0) break;
        XXH3_128bits_update(state.get(), buffer.get(), read);
    }
    const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
    hash->high = digest.high64;
    hash->low = digest.low64;
    return 0;
}

// Flushes what the system still holds of a file's writes to the disk.
// Flushing needs a handle that may write: a read-only copy loses its
// read-only bit for that moment.
DWORD FlushToDisk(const std::wstring& path) {
    auto open = [&] {
        return UniqueFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    UniqueFileHandle file = open();
    DWORD error = file ? 0 : GetLastError();
    const DWORD attributes = error == ERROR_ACCESS_DENIED ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly && SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        file = open();
        error = file ? 0 : GetLastError();
    }
    if (file && !FlushFileBuffers(file.Get())) error = GetLastError();
    file.Reset();
    if (readOnly && !SetFileAttributesW(path.c_str(), attributes) && error == 0) error = GetLastError();
    return error;
}

}  // namespace

std::wstring FileHash::Hex() const {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text(32, L'0');
    for (int i = 0; i < 16; ++i) {
        text[15 - i] = kDigits[(high >> (4 * i)) & 0xF];
        text[31 - i] = kDigits[(low >> (4 * i)) & 0xF];
    }
    return text;
}

DWORD HashFile(const std::wstring& path, CopyControl* control, FileHash* hash) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return GetLastError();
    return HashOpenFile(file.Get(), control, hash);
}

DWORD HashFileFromDisk(const std::wstring& path, CopyControl* control, FileHash* hash) {
    if (DWORD error = FlushToDisk(path)) return error;
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return GetLastError();
    return HashOpenFile(file.Get(), control, hash);
}
