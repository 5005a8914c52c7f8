// Files read with the backup rights: the copy itself, its cancel, and the
// listing of a file's named streams from the format BackupRead gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "copy/backup_copy.h"
#include "copy/file_copy.h"
#include "copy/tests/tree_fixture.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

// ---- Named streams ---------------------------------------------------------

// A file's streams as BackupRead lays them out.
class StreamBytes {
public:
    StreamBytes& Add(DWORD id, const std::wstring& name, const std::string& data) {
        Put(id, 4);
        Put(0, 4);  // attributes
        Put(data.size(), 8);
        Put(name.size() * 2, 4);
        for (wchar_t c : name) Put(c, 2);
        bytes_ += data;
        return *this;
    }
    // A header with a size that the data after it does not have.
    StreamBytes& AddHeaderOnly(DWORD id, const std::wstring& name, uint64_t size) {
        Add(id, name, "");
        bytes_.replace(bytes_.size() - 12 - name.size() * 2, 8, LittleEndian(size, 8));
        return *this;
    }
    StreamBytes& Cut(size_t bytes) {
        bytes_.resize(bytes_.size() - bytes);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    static std::string LittleEndian(uint64_t value, int size) {
        std::string out;
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    }
    void Put(uint64_t value, int size) { bytes_ += LittleEndian(value, size); }
    std::string bytes_;
};

// Gives the bytes as BackupRead and BackupSeek would: a seek past the end
// stops there and fails. Counts how much was read, to show that data is
// passed over and not read.
class ScriptedBackupStreams : public BackupStreams {
public:
    explicit ScriptedBackupStreams(std::string bytes) : bytes_(std::move(bytes)) {}
    DWORD Read(void* buffer, DWORD size, DWORD* read) override {
        *read = static_cast<DWORD>(std::min<size_t>(size, bytes_.size() - at_));
        std::memcpy(buffer, bytes_.data() + at_, *read);
        at_ += *read;
        bytesRead += *read;
        return 0;
    }
    DWORD Skip(uint64_t bytes) override {
        if (bytes > bytes_.size() - at_) {
            at_ = bytes_.size();
            return ERROR_SEEK;
        }
        at_ += static_cast<size_t>(bytes);
        return 0;
    }
    size_t bytesRead = 0;

private:
    std::string bytes_;
    size_t at_ = 0;
};

struct ListingCase {
    const char* name;
    StreamBytes streams;
    std::vector<std::wstring> named;  // ":name:$DATA" (size)
    DWORD error;
};

class NamedStreamListing : public testing::TestWithParam<ListingCase> {};

std::wstring Shown(const NamedStream& stream) { return stream.name + L" (" + std::to_wstring(stream.size) + L")"; }

TEST_P(NamedStreamListing, NamesTheDataStreamsAndPassesOverTheRest) {
    const ListingCase& c = GetParam();
    ScriptedBackupStreams streams(c.streams.Bytes());
    std::vector<NamedStream> named;

    EXPECT_EQ(ListNamedStreams(streams, &named), c.error);

    std::vector<std::wstring> shown;
    for (const NamedStream& stream : named) shown.push_back(Shown(stream));
    if (c.error == 0) {
        EXPECT_EQ(shown, c.named);
    }
    // Only headers and names are read; the data of every stream is passed over.
    EXPECT_LT(streams.bytesRead, 1024u);
}

const std::string kMegabyte(1 << 20, 'd');

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedStreamListing,
    testing::Values(
        ListingCase{"NoStreamsAtAll", StreamBytes(), {}, 0},
        ListingCase{"OnlyTheFilesData", StreamBytes().Add(BACKUP_DATA, L"", kMegabyte), {}, 0},
        ListingCase{"EmptyFile", StreamBytes().Add(BACKUP_DATA, L"", ""), {}, 0},
        ListingCase{"NamedStreamsAmongOtherKinds",
                    StreamBytes()
                        .Add(BACKUP_DATA, L"", kMegabyte)
                        .Add(BACKUP_EA_DATA, L"", "extended attributes")
                        .Add(BACKUP_ALTERNATE_DATA, L":Zone.Identifier:$DATA", "[ZoneTransfer]\r\nZoneId=3\r\n")
                        .Add(BACKUP_OBJECT_ID, L"", std::string(64, 'o'))
                        .Add(BACKUP_ALTERNATE_DATA, L":empty:$DATA", "")
                        .Add(BACKUP_ALTERNATE_DATA, L":big:$DATA", kMegabyte)
                        .Add(BACKUP_SPARSE_BLOCK, L"", std::string(24, 's')),
                    {L":Zone.Identifier:$DATA (26)", L":empty:$DATA (0)", L":big:$DATA (1048576)"},
                    0},
        ListingCase{"HeaderCutShort", StreamBytes().Add(BACKUP_DATA, L"", "data").Add(BACKUP_EA_DATA, L"", "").Cut(3),
                    {}, ERROR_INVALID_DATA},
        ListingCase{"NameCutShort", StreamBytes().Add(BACKUP_ALTERNATE_DATA, L":cut:$DATA", "").Cut(2), {},
                    ERROR_INVALID_DATA},
        ListingCase{"DataCutShort", StreamBytes().AddHeaderOnly(BACKUP_ALTERNATE_DATA, L":s:$DATA", 100), {},
                    ERROR_SEEK},
        // The names are put after the source's and the target's path: one
        // that leads elsewhere is no stream of this file.
        ListingCase{"NameThatLeavesTheFile", StreamBytes().Add(BACKUP_ALTERNATE_DATA, L":..\\..\\x", "x"), {},
                    ERROR_INVALID_DATA},
        ListingCase{"NameWithoutItsColon", StreamBytes().Add(BACKUP_ALTERNATE_DATA, L"x:$DATA", "x"), {},
                    ERROR_INVALID_DATA}),
    [](const testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

TEST(NamedStreamListing, ANameSizeThatIsNoWholeCharacterIsRefused) {
    StreamBytes bytes;
    bytes.Add(BACKUP_ALTERNATE_DATA, L":s:$DATA", "");
    std::string raw = bytes.Bytes();
    raw[16] = static_cast<char>(raw[16] - 1);  // the name's size in bytes
    ScriptedBackupStreams streams(raw);
    std::vector<NamedStream> named;
    EXPECT_EQ(ListNamedStreams(streams, &named), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// ---- The copy --------------------------------------------------------------

// The plain copy of every file is refused, as permissions that deny the
// administrators make it (Wine enforces none).
BOOL WINAPI RefuseEveryCopy(LPCWSTR, LPCWSTR, LPPROGRESS_ROUTINE, LPVOID, LPBOOL, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

class BackupCopyTest : public testing::Test {
protected:
    BackupCopyTest() {
        MakeFolder(fx.Target());
    }

    TreeFixture fx;
};

struct CancelCase {
    const char* name;
    std::function<DWORD(const std::wstring& source, const std::wstring& target, CopyControl*)> copy;
    bool old;  // a file of the target's name is there before
};

class BackupCopyCancel : public BackupCopyTest, public testing::WithParamInterface<CancelCase> {};

// A cancel is heard after the first piece has been written: that piece goes
// again, and an old target stays as it was.
TEST_P(BackupCopyCancel, LeavesNoPieceBehind) {
    const CancelCase& c = GetParam();
    const std::string content(3 * 1024 * 1024 + 5, 'c');
    WriteFileText(fx.Source(L"big.bin"), content);
    if (c.old) WriteFileText(fx.Target(L"big.bin"), "old");
    CopyControl control;
    control.Cancel();

    EXPECT_EQ(c.copy(fx.Source(L"big.bin"), fx.Target(L"big.bin"), &control), DWORD{ERROR_REQUEST_ABORTED});

    EXPECT_GT(control.Transferred(), 0);
    EXPECT_LT(control.Transferred(), static_cast<int64_t>(content.size()));
    // Names and sizes: a piece of three megabytes left behind shows without its bytes.
    std::vector<std::wstring> left;
    for (const auto& [name, bytes] : TreeFixture::ReadTree(fx.Target()))
        left.push_back(name + L" " + std::to_wstring(bytes.size()));
    EXPECT_EQ(left, c.old ? std::vector<std::wstring>{L"big.bin 3"} : std::vector<std::wstring>{});
    if (c.old) {
        EXPECT_EQ(ReadFileText(fx.Target(L"big.bin")), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupCopyCancel,
    testing::Values(CancelCase{"NewFile",
                               [](const std::wstring& s, const std::wstring& t, CopyControl* c) {
                                   return CopyNewFile(s, t, false, {RefuseEveryCopy, c});
                               },
                               false},
                    CancelCase{"NewFileUnderATemporaryName",
                               [](const std::wstring& s, const std::wstring& t, CopyControl* c) {
                                   return CopyNewFile(s, t, true, {RefuseEveryCopy, c});
                               },
                               false},
                    CancelCase{"Replacement",
                               [](const std::wstring& s, const std::wstring& t, CopyControl* c) {
                                   return ReplaceFileByCopy(s, t, {RefuseEveryCopy, c});
                               },
                               true}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(BackupCopyTest, TellsHowFarItHasComeUntilTheWholeFile) {
    const std::string content(2 * 1024 * 1024 + 3, 'w');
    WriteFileText(fx.Source(L"big.bin"), content);
    CopyControl control;

    EXPECT_EQ(CopyNewFile(fx.Source(L"big.bin"), fx.Target(L"big.bin"), false, {RefuseEveryCopy, &control}), 0u);

    EXPECT_EQ(control.Transferred(), static_cast<int64_t>(content.size()));
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()).size(), 1u);
    EXPECT_TRUE(ReadFileText(fx.Target(L"big.bin")) == content);
}

// Straight, it keeps the rules of every new file: a file of the name stays
// as it is, and a folder is no file to copy.
TEST_F(BackupCopyTest, NeverWritesOverAFileOrCopiesAFolder) {
    WriteFileText(fx.Source(L"a.txt"), "new");
    WriteFileText(fx.Target(L"a.txt"), "old");
    MakeFolder(fx.Source(L"folder"));

    EXPECT_EQ(CopyWithBackupRights(fx.Source(L"a.txt"), fx.Target(L"a.txt"), nullptr), DWORD{ERROR_FILE_EXISTS});
    EXPECT_EQ(CopyWithBackupRights(fx.Source(L"folder"), fx.Target(L"folder"), nullptr), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(CopyWithBackupRights(fx.Source(L"none.txt"), fx.Target(L"none.txt"), nullptr),
              DWORD{ERROR_FILE_NOT_FOUND});

    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), (Tree{{L"a.txt", "old"}}));
}

}  // namespace
