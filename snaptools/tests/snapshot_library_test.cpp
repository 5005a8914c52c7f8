#include <gtest/gtest.h>

#include "snaptools/snapshot_library.h"
#include "snaptools/tests/fake_shadow_service.h"

namespace {

struct LibraryFixture {
    std::shared_ptr<FakeJournal> journal = std::make_shared<FakeJournal>();
    LibrarySnapshot library{[this]() -> ShadowServicePtr { return std::make_unique<FakeShadowService>(journal); }};
    wchar_t buffer[201] = {};
};

TEST(SnapshotLibrary, TakeWritesTheDevicePathAndHoldsTheCopyUntilFree) {
    LibraryFixture f;
    ASSERT_EQ(f.library.Take(L"c:", f.buffer, 200), S_OK);
    EXPECT_EQ(std::wstring(f.buffer), f.journal->deviceName);
    EXPECT_EQ(f.journal->addedVolume, L"C:\\");
    EXPECT_TRUE(f.journal->Called("SetContext:" + std::to_string(VSS_CTX_BACKUP)));
    EXPECT_TRUE(f.library.Holding());
    EXPECT_EQ(f.journal->alive, 1);
    EXPECT_FALSE(f.journal->Called("BackupComplete"));

    f.journal->calls.clear();
    EXPECT_EQ(f.library.Free(), S_OK);
    EXPECT_EQ(f.journal->calls,
              (std::vector<std::string>{"BackupComplete", "Wait:BackupComplete", "QueryStatus:BackupComplete",
                                        "Release"}));
    EXPECT_FALSE(f.library.Holding());
    EXPECT_EQ(f.journal->alive, 0);
}

TEST(SnapshotLibrary, FailedTakeReturnsTheCodeAndHoldsNothing) {
    LibraryFixture f;
    f.journal->failures["Status:DoSnapshotSet"] = VSS_E_PROVIDER_VETO;
    EXPECT_EQ(f.library.Take(L"C:", f.buffer, 200), VSS_E_PROVIDER_VETO);
    EXPECT_EQ(f.buffer[0], L'\0');
    EXPECT_FALSE(f.library.Holding());
    EXPECT_EQ(f.journal->alive, 0);
    EXPECT_TRUE(f.journal->Called("AbortBackup"));
}

TEST(SnapshotLibrary, FailedCompletionStillLetsTheCopyGo) {
    LibraryFixture f;
    f.journal->failures["BackupComplete"] = VSS_E_BAD_STATE;
    ASSERT_EQ(f.library.Take(L"C:", f.buffer, 200), S_OK);
    EXPECT_EQ(f.library.Free(), S_OK);  // the copy is gone all the same
    EXPECT_FALSE(f.library.Holding());
    EXPECT_EQ(f.journal->alive, 0);
}

TEST(SnapshotLibrary, SecondTakeWithoutFreeIsRefusedAndKeepsTheFirst) {
    LibraryFixture f;
    ASSERT_EQ(f.library.Take(L"C:", f.buffer, 200), S_OK);
    wchar_t second[201] = {L'x'};
    EXPECT_EQ(f.library.Take(L"D:", second, 200), VSS_E_SNAPSHOT_SET_IN_PROGRESS);
    EXPECT_EQ(second[0], L'\0');
    EXPECT_TRUE(f.library.Holding());
    EXPECT_EQ(f.journal->alive, 1);
    EXPECT_EQ(f.journal->addedVolume, L"C:\\");
}

TEST(SnapshotLibrary, FreeWithNothingHeldSucceeds) {
    LibraryFixture f;
    EXPECT_EQ(f.library.Free(), S_OK);
    EXPECT_TRUE(f.journal->calls.empty());
}

TEST(SnapshotLibrary, RefusesBadArgumentsBeforeTouchingTheService) {
    struct Case {
        const wchar_t* volume;
        bool buffer;
        int length;
        HRESULT expected;
    } cases[] = {
        {nullptr, true, 200, E_POINTER}, {L"C:", false, 200, E_POINTER}, {L"C:", true, 0, E_INVALIDARG},
        {L"cd", true, 200, E_INVALIDARG}, {L"C:\\Data", true, 200, E_INVALIDARG}, {L"", true, 200, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        LibraryFixture f;
        EXPECT_EQ(f.library.Take(c.volume, c.buffer ? f.buffer : nullptr, c.length), c.expected);
        EXPECT_TRUE(f.journal->calls.empty());
        EXPECT_FALSE(f.library.Holding());
    }
}

TEST(SnapshotLibrary, PathLongerThanTheBufferIsRefusedAndReleased) {
    LibraryFixture f;
    f.journal->deviceName = std::wstring(L"\\\\?\\GLOBALROOT\\") + std::wstring(190, L'x');  // 205 characters
    EXPECT_EQ(f.library.Take(L"C:", f.buffer, 200), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(f.buffer[0], L'\0');
    EXPECT_FALSE(f.library.Holding());
    EXPECT_EQ(f.journal->alive, 0);
    EXPECT_TRUE(f.journal->Called("AbortBackup"));
}

TEST(SnapshotLibrary, PathOfExactlyTheLengthFits) {
    LibraryFixture f;
    f.journal->deviceName = std::wstring(L"\\\\?\\GLOBALROOT\\") + std::wstring(185, L'x');  // 200 characters
    f.buffer[200] = L'#';
    ASSERT_EQ(f.library.Take(L"C:", f.buffer, 200), S_OK);
    EXPECT_EQ(std::wstring(f.buffer), f.journal->deviceName);
    EXPECT_EQ(f.buffer[200], L'\0');
}

}  // namespace
