/*
 * Test helpers for the tree copy: a per-test temporary folder holding "src" and "dst", file and
 * time helpers, reparse data built byte by byte, and scripted versions of the copy's questions,
 * source folders and target folders. The scripted source and target pass each call to the real
 * file system, then change the answer for paths named in their public sets and maps, so a test
 * fills those before the copy runs. ScopedFilesNotToBackup saves the registry list key, replaces
 * it for the object's life and restores it when destroyed.
 */
#include "copy/tests/tree_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.h"
#include "copy/system_list.h"
#include "win32/handles.h"

namespace {
// Removes every trailing backslash, so "C:\x\" and "C:\x" give one key; the scripted sets and maps
// are looked up this way.
std::wstring StripSlash(std::wstring path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}
}  // namespace

// The folder name joins the process id with a per-process counter, so fixtures in one process, or
// in processes running at once, do not share a folder. Leftovers of an earlier run with the same
// name are removed first.
TreeFixture::TreeFixture() {
    wchar_t temp[MAX_PATH];
    // GetTempPathW ends in a backslash, which StripSlash drops before "\vt-" is added; the "\\?\"
    // prefix puts every fixture path in long-path form.
    GetTempPathW(MAX_PATH, temp);
    static unsigned serial = 0;
    root_ = L"\\\\?\\" + StripSlash(temp) + L"\\vt-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    RemoveFolderTree(root_);
    MakeFolder(root_);
    MakeFolder(Source());
}

TreeFixture::~TreeFixture() { RemoveFolderTree(root_); }

std::wstring TreeFixture::Source(const std::wstring& relative) const {
    return root_ + L"\\src" + (relative.empty() ? L"" : L"\\" + relative);
}

std::wstring TreeFixture::Target(const std::wstring& relative) const {
    return root_ + L"\\dst" + (relative.empty() ? L"" : L"\\" + relative);
}

std::map<std::wstring, std::string> TreeFixture::ReadTree(const std::wstring& folder) {
    std::map<std::wstring, std::string> tree;
    // A stack of relative folder paths, each empty or ending in a backslash, so appending "*"
    // lists that folder; the map sorts the result, so walk order does not matter.
    std::vector<std::wstring> pending{L""};
    while (!pending.empty()) {
        std::wstring relative = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAW data;
        UniqueFindHandle find(FindFirstFileW((folder + L"\\" + relative + L"*").c_str(), &data));
        // A folder that cannot be listed is skipped without failing.
        if (!find) continue;
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A folder is a key ending in a backslash with empty content, as "sub\", and is
                // walked later.
                tree[relative + name + L"\\"] = "";
                pending.push_back(relative + name + L"\\");
            } else {
                tree[relative + name] = ReadFileText(folder + L"\\" + relative + name);
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    return tree;
}

std::vector<uint8_t> ReparseBuffer(uint32_t tag, const std::wstring& substitute, uint32_t flags, bool printFirst) {
    const std::wstring print = substitute.compare(0, 4, L"\\??\\") == 0 ? substitute.substr(4) : substitute;
    const bool symlink = tag == kSymlinkTag;
    const size_t substituteBytes = substitute.size() * 2, printBytes = print.size() * 2;
    // Each name is followed by a null the lengths leave out.
    const size_t substituteOffset = printFirst ? printBytes + 2 : 0;
    const size_t printOffset = printFirst ? 0 : substituteBytes + 2;
    std::vector<uint8_t> data;
    // Writes the low `bytes` bytes of value, least significant first.
    auto put = [&data](size_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto putName = [&put](const std::wstring& name) {
        for (wchar_t c : name) put(c, 2);
        put(0, 2);
    };
    put(tag, 4);
    // The length counts everything after the first eight bytes: four two-byte offset and length
    // fields (8), a symbolic link's flags (4), both names and their two nulls (4). The example
    // above gives 8 + 16 + 8 + 4 = 36 for a mount point and 40 for a symbolic link.
    put((symlink ? 12 : 8) + substituteBytes + printBytes + 4, 2);
    put(0, 2);
    put(substituteOffset, 2);
    put(substituteBytes, 2);
    put(printOffset, 2);
    put(printBytes, 2);
    // Only a symbolic link carries the flags field; SymlinkData sets it to 1 for a relative link.
    if (symlink) put(flags, 4);
    putName(printFirst ? print : substitute);
    putName(printFirst ? substitute : print);
    return data;
}

std::vector<uint8_t> MountPointData(const std::wstring& substitute) { return ReparseBuffer(kMountPointTag, substitute); }

std::vector<uint8_t> SymlinkData(const std::wstring& substitute, bool relative) {
    return ReparseBuffer(kSymlinkTag, substitute, relative ? 1 : 0, true);
}

// An existing folder counts as made; any other failure is reported without stopping the test.
void MakeFolder(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ADD_FAILURE() << "cannot make folder " << testing::PrintToString(path);
}

void WriteFileText(const std::wstring& path, const std::string& content, DWORD attributes) {
    // Clearing attributes first lets CREATE_ALWAYS replace a read-only or hidden file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.Valid()) << testing::PrintToString(path);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    // The handle is closed before the chosen attributes are set; attributes of zero leave the file
    // as the write left it.
    file.Reset();
    if (attributes) SetFileAttributesW(path.c_str(), attributes);
}

std::string ReadFileText(const std::wstring& path) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened reads as "<unreadable>", so tree comparisons show it instead of
    // failing here.
    if (!file) return "<unreadable>";
    std::string content;
    char buffer[4096];
    // Reads in 4096-byte chunks until ReadFile fails or returns zero bytes at the end.
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
    return content;
}

uint64_t LastWrite(const std::wstring& path) {
    // The data stays zeroed when the path cannot be read, so a missing path gives the ticks of an
    // all-zero time.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return FileTimeTicks(data.ftLastWriteTime);
}

void SetLastWrite(const std::wstring& path, uint64_t ticks) {
    // FILE_FLAG_BACKUP_SEMANTICS lets this open folders too; passing only the last-write time
    // leaves creation and access times unchanged.
    UniqueFileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file) << WideToUtf8(path);
    const FILETIME time = TicksFileTime(ticks);
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &time));
}

Answer ScriptedPrompts::Ask(Kind kind, const std::wstring& question) {
    // The question is kept and onQuestion runs before any answer is taken, so both happen even
    // beyond the script; answers are used first in, first out.
    shown.push_back({kind, question});
    if (onQuestion) onQuestion();
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << testing::PrintToString(question);
        return Answer::Cancel;
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

namespace {
// Hands out a fixed list of entries and keeps the shared open-listing count: one up when made, one
// down when destroyed.
class ListedEntries : public FolderListing {
public:
    ListedEntries(std::vector<ListingEntry> entries, int& open, bool complete = true)
        : entries_(std::move(entries)), open_(open), complete_(complete) {
        ++open_;
    }
    ~ListedEntries() override { --open_; }
    bool Next(ListingEntry& entry) override {
        if (next_ == entries_.size()) return false;
        entry = entries_[next_++];
        return true;
    }
    // Once Next runs out, a listing cut short reports ERROR_NOT_READY, a complete one 0.
    DWORD Error() const override { return complete_ ? 0 : ERROR_NOT_READY; }

private:
    std::vector<ListingEntry> entries_;
    size_t next_ = 0;
    int& open_;
    const bool complete_;
};
}  // namespace

std::unique_ptr<FolderListing> ScriptedSource::List(const std::wstring& pattern, DWORD* error) const {
    // The folder part keeps its trailing backslash to match topFolder; a pattern without a
    // backslash gives an empty folder, since npos + 1 wraps to 0.
    const std::wstring folder = pattern.substr(0, pattern.rfind(L'\\') + 1);
    if (unlistable.count(StripSlash(folder))) {
        if (error) *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // The real listing is read to the end, scripted names marked as reparse points, and closed
    // before the scripted listing is made.
    auto real = FileSystemSourceFolders().List(pattern, error);
    if (!real) return nullptr;
    std::vector<ListingEntry> entries;
    ListingEntry entry;
    while (real->Next(entry)) {
        if (junctionNames.count(entry.name))
            entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        entries.push_back(entry);
    }
    real.reset();
    if (folder == topFolder) entries.insert(entries.end(), extraTopEntries.begin(), extraTopEntries.end());
    // Ordinal, case-sensitive name order gives the same sequence on each run, extra entries
    // included.
    std::sort(entries.begin(), entries.end(),
              [](const ListingEntry& a, const ListingEntry& b) { return a.name < b.name; });
    // Counts only listings that got past the access-denied and real-listing failures.
    ++listingsStarted;
    const bool breaksOff = brokenOff.count(StripSlash(folder)) != 0;
    // A broken-off folder keeps the first half of its sorted entries, rounded down: five give two.
    if (breaksOff) entries.resize(entries.size() / 2);
    return std::make_unique<ListedEntries>(std::move(entries), openListings, !breaksOff);
}

std::vector<uint8_t> ScriptedSource::ReparseData(const std::wstring& folder) const {
    auto data = reparseData.find(StripSlash(folder));
    return data == reparseData.end() ? std::vector<uint8_t>{} : data->second;
}

std::wstring ScriptedSource::VolumeName(const std::wstring& root) const {
    auto name = volumeNames.find(root);
    return name == volumeNames.end() ? std::wstring() : name->second;
}

std::optional<FileIdentity> ScriptedSource::Identify(const std::wstring& folder) const {
    auto disguise = sameFolderAs.find(StripSlash(folder));
    // A disguised folder is identified as the folder it leads to, so two paths can report one
    // identity.
    return FileSystemSourceFolders().Identify(disguise == sameFolderAs.end() ? folder : disguise->second);
}

TargetFolderState ScriptedTarget::Inspect(const std::wstring& folder) const {
    const std::wstring path = StripSlash(folder);
    // Each path asked is recorded without trailing backslashes, scripted or not.
    asked.push_back(path);
    TargetFolderState state = FileSystemTargetFolders().Inspect(folder);
    if (links.count(path)) state.reparsePoint = true;
    // Applied after the link marking and replacing the whole state, so a path in both sets reads
    // as unopenable with its scripted error.
    if (auto error = unopenable.find(path); error != unopenable.end()) state = {false, false, error->second};
    return state;
}

namespace {
UniqueRegKey OpenListKey(REGSAM access) {
    UniqueRegKey key;
    // On failure the key stays empty and tests false.
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFilesNotToBackupKey, 0, access, key.Receive());
    return key;
}

// Empties the key and removes it; its parent stays.
void RemoveListKey() {
    // Each pass deletes value 0, since deleting shifts the rest down; the loop ends when none
    // remain and never starts if the key is absent.
    for (UniqueRegKey key = OpenListKey(KEY_ALL_ACCESS); key;) {
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        ASSERT_EQ(RegDeleteValueW(key.Get(), name), ERROR_SUCCESS);
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kFilesNotToBackupKey);
}

UniqueRegKey CreateListKey() {
    UniqueRegKey key;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFilesNotToBackupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.Receive(), nullptr),
              ERROR_SUCCESS);
    return key;
}
}  // namespace

ScopedFilesNotToBackup::ScopedFilesNotToBackup(const std::vector<Value>& values, bool makeKey) {
    // A key present now is saved value by value, with type and raw bytes, for the destructor; the
    // name length comes back in characters without the null.
    if (UniqueRegKey key = OpenListKey(KEY_QUERY_VALUE)) {
        existed_ = true;
        std::vector<BYTE> data(1 << 20);
        for (DWORD index = 0;; ++index) {
            wchar_t name[16384];
            DWORD length = 16384, type = 0, size = static_cast<DWORD>(data.size());
            if (RegEnumValueW(key.Get(), index, name, &length, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
                break;
            saved_.push_back({std::wstring(name, length), type, std::vector<BYTE>(data.begin(), data.begin() + size)});
        }
    }
    // The key is removed and, unless there are no values and makeKey is false, made afresh, so the
    // test sees only the given values.
    RemoveListKey();
    if (!makeKey && values.empty()) return;
    UniqueRegKey key = CreateListKey();
    for (const Value& value : values) {
        std::vector<BYTE> data;
        if (value.type == REG_DWORD) {
            // REG_DWORD data is four bytes, each set to 1, whatever strings were given.
            data.assign(4, 1);
        } else {
            std::wstring text;
            for (const std::wstring& string : value.strings) {
                text += string;
                text += L'\0';
                // Other single-string types take only the first string with its null.
                if (value.type != REG_MULTI_SZ) break;
            }
            // A REG_MULTI_SZ list ends in an extra null: {"a", "b"} becomes a\0b\0\0, six
            // characters or twelve bytes.
            if (value.type == REG_MULTI_SZ) text += L'\0';
            const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data());
            data.assign(bytes, bytes + text.size() * sizeof(wchar_t));
        }
        EXPECT_EQ(RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type, data.data(),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
}

ScopedFilesNotToBackup::~ScopedFilesNotToBackup() {
    // The test's key goes first; if no key existed before, none is left.
    RemoveListKey();
    if (!existed_) return;
    UniqueRegKey key = CreateListKey();
    // Saved values go back with their original types and bytes; failures here are not checked.
    for (const Saved& value : saved_)
        RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
}
