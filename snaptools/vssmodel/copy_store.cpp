#include "snaptools/vssmodel/copy_store.h"

#include <vsserror.h>

#include <cstdlib>
#include <cwchar>

#include "common/text.h"
#include "snaptools/vssmodel/model.h"
#include "testing/file_tree.h"
#include "win32/handles.h"

namespace vssmodel {

namespace {

const wchar_t kDevice[] = L"\\\\?\\GLOBALROOT\\Device";
const wchar_t kRecords[] = L"\\\\?\\GLOBALROOT\\Device\\vssmodel";

HRESULT LastError() {
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

std::wstring RecordPath(const GUID& id) {
    return std::wstring(kRecords) + L"\\" + Utf8ToWide(GuidText(id));
}

bool ParseGuid(const std::string& text, GUID* id) {
    std::wstring wide = Utf8ToWide(text);
    return text.size() == 38 && SUCCEEDED(CLSIDFromString(wide.c_str(), id));
}

// Copies one file with wide sharing, so files other programs hold open for
// writing are read too; keeps times and attributes.
HRESULT CopyOneFile(const std::wstring& from, const std::wstring& to, DWORD attributes) {
    UniqueFileHandle source(CreateFileW(from.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source) return LastError();
    UniqueFileHandle target(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
    if (!target) return LastError();
    std::string buffer(1 << 20, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return LastError();
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(target.Get(), buffer.data(), read, &written, nullptr) || written != read) return LastError();
    }
    FILETIME creation, access, write;
    if (GetFileTime(source.Get(), &creation, &access, &write)) SetFileTime(target.Get(), &creation, &access, &write);
    target.Reset();
    SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_DIRECTORY);
    return S_OK;
}

// A file the model cannot read is left out and said so; the copy goes on
// like a real snapshot would.
HRESULT CopyOrSkipFile(const std::wstring& source, const std::wstring& target, DWORD attributes) {
    const HRESULT hr = CopyOneFile(source, target, attributes);
    if (FAILED(hr)) {
        DeleteFileW(target.c_str());
        LogLine("skip " + Narrow(source) + " " + Hex(static_cast<DWORD>(hr)));
    }
    return S_OK;
}

std::string RecordText(const CopyRecord& record) {
    ULARGE_INTEGER created;
    created.LowPart = record.created.dwLowDateTime;
    created.HighPart = record.created.dwHighDateTime;
    return "number=" + std::to_string(record.number) + "\nvolume=" + Narrow(record.volume) +
           "\nset=" + GuidText(record.setId) + "\ncontext=" + Hex(static_cast<DWORD>(record.context)) +
           "\ncount=" + std::to_string(record.setCount) + "\ncreated=" + std::to_string(created.QuadPart) + "\n";
}

bool ParseRecord(const std::string& text, CopyRecord* record) {
    size_t start = 0;
    bool haveNumber = false, haveVolume = false, haveSet = false, haveContext = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "number") {
            record->number = std::atoi(value.c_str());
            haveNumber = record->number > 0;
        } else if (key == "volume") {
            record->volume = Utf8ToWide(value);
            haveVolume = !value.empty();
        } else if (key == "set") {
            haveSet = ParseGuid(value, &record->setId);
        } else if (key == "context") {
            record->context = static_cast<LONG>(std::strtoul(value.c_str(), nullptr, 16));
            haveContext = true;
        } else if (key == "count") {
            record->setCount = std::atoi(value.c_str());
        } else if (key == "created") {
            ULARGE_INTEGER created;
            created.QuadPart = std::strtoull(value.c_str(), nullptr, 10);
            record->created.dwLowDateTime = created.LowPart;
            record->created.dwHighDateTime = created.HighPart;
        }
    }
    return haveNumber && haveVolume && haveSet && haveContext;
}

}  // namespace

std::wstring DeviceName(int number) {
    return std::wstring(kDevice) + L"\\HarddiskVolumeShadowCopy" + std::to_wstring(number);
}

std::wstring VolumeGuidName(const std::wstring& volume) {
    wchar_t letter = volume.empty() ? L'?' : volume[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    wchar_t text[64];
    std::swprintf(text, ARRAYSIZE(text), L"\\\\?\\Volume{76a55e00-0000-4000-8000-0000000000%02X}\\",
                  static_cast<unsigned>(letter));
    return text;
}

LONG SnapshotAttributes(LONG context) {
    // The context's own attribute bits, plus what a software copy-on-write
    // provider reports for every copy.
    return context | VSS_VOLSNAP_ATTR_DIFFERENTIAL;
}

HRESULT MakeVolumeCopy(const std::wstring& volume, int* number) {
    CreateDirectoryW(kDevice, nullptr);
    if (GetFileAttributesW(kDevice) == INVALID_FILE_ATTRIBUTES) {
        LogLine("error no \\\\?\\GLOBALROOT\\Device folder: map the prefix's dosdevices/globalroot");
        return VSS_E_UNEXPECTED_PROVIDER_ERROR;
    }
    // The first free number; creating the folder claims it, also against
    // other processes.
    int n = 1;
    while (!CreateDirectoryW(DeviceName(n).c_str(), nullptr)) {
        if (GetLastError() != ERROR_ALREADY_EXISTS || n > 100000) {
            LogLine("error cannot make " + Narrow(DeviceName(n)) + " " + Hex(static_cast<DWORD>(LastError())));
            return VSS_E_UNEXPECTED_PROVIDER_ERROR;
        }
        ++n;
    }
    HRESULT hr = CopyFolderContent(volume, DeviceName(n) + L"\\", CopyOrSkipFile);
    if (FAILED(hr)) {
        LogLine("error copying " + Narrow(volume) + " " + Hex(static_cast<DWORD>(hr)));
        RemoveFolderTree(DeviceName(n));
        return VSS_E_UNEXPECTED_PROVIDER_ERROR;
    }
    *number = n;
    return S_OK;
}

void RemoveVolumeCopy(int number) {
    if (number > 0) RemoveFolderTree(DeviceName(number));
}

bool WriteRecord(const CopyRecord& record) {
    CreateDirectoryW(kRecords, nullptr);
    UniqueFileHandle file(CreateFileW(RecordPath(record.snapshotId).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::string text = RecordText(record);
    DWORD written = 0;
    return WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool ReadRecord(const GUID& snapshotId, CopyRecord* record) {
    UniqueFileHandle file(CreateFileW(RecordPath(snapshotId).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char buffer[1024];
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr)) return false;
    record->snapshotId = snapshotId;
    return ParseRecord(std::string(buffer, read), record);
}

std::vector<CopyRecord> ReadAllRecords() {
    std::vector<CopyRecord> records;
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((std::wstring(kRecords) + L"\\*").c_str(), &entry));
    if (!find) return records;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        GUID id;
        CopyRecord record;
        if (ParseGuid(Narrow(entry.cFileName), &id) && ReadRecord(id, &record)) records.push_back(record);
    } while (FindNextFileW(find.Get(), &entry));
    return records;
}

void RemoveRecord(const GUID& snapshotId) { DeleteFileW(RecordPath(snapshotId).c_str()); }

}  // namespace vssmodel
