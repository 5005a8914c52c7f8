/*
 * Checks that LocateFolder turns each tested spelling of one folder into one volume serial and one
 * path below the volume root, and that the handle-based and name-based ways of finding that path
 * agree. It also checks that SamePathIgnoringCase folds case beyond ASCII, and that VolumeRootOf
 * finds the drive root even for paths not yet made. Each test builds its folders in its own
 * TreeFixture, which removes them when it goes.
 */
#include <gtest/gtest.h>

#include "common/path.h"
#include "common/text.h"
#include "copy/target_location.h"
#include "copy/tests/tree_fixture.h"
#include "win32/handles.h"

namespace {

// Returns the 8.3 short form, or empty when the call fails or the buffer is too small; in that
// case the call returns the size it needs, which is at least the buffer's length.
std::wstring ShortForm(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? std::wstring(buffer, length) : std::wstring();
}

TEST(LocateFolder, EverySpellingOfAFolderLeadsToOnePlace) {
    TreeFixture fx;
    MakeFolder(fx.Source(L"Long Folder Name"));
    MakeFolder(fx.Source(L"Long Folder Name\\Backup"));
    const std::wstring folder = fx.Source(L"Long Folder Name\\Backup");
    const std::wstring plain = folder.substr(4);  // without the long-path prefix, which takes no ".."
    const std::wstring shortForm = ShortForm(plain);
    // A name with spaces gets a short name with a tilde only where the volume makes short names;
    // otherwise the test stops here.
    ASSERT_NE(shortForm.find(L'~'), std::wstring::npos) << WideToUtf8(shortForm);

    const auto place = LocateFolder(folder);
    ASSERT_TRUE(place.has_value());
    const std::wstring tail = L"\\src\\Long Folder Name\\Backup";
    ASSERT_GT(place->belowRoot.size(), tail.size()) << WideToUtf8(place->belowRoot);
    EXPECT_EQ(place->belowRoot[0], L'\\');
    EXPECT_TRUE(SamePathIgnoringCase(place->belowRoot.substr(place->belowRoot.size() - tail.size()), tail))
        << WideToUtf8(place->belowRoot);

    // The ".." spelling drops the six characters of "Backup" from the plain path, climbs out and
    // back in, and passes through ".".
    const std::wstring spellings[] = {
        plain,
        plain + L"\\",
        fx.Source(L"LONG FOLDER NAME\\backup"),
        plain.substr(0, plain.size() - 6) + L"..\\Long Folder Name\\.\\Backup",
        shortForm,
    };
    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(WideToUtf8(spelling));
        const auto other = LocateFolder(spelling);
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->volumeSerial, place->volumeSerial);
        EXPECT_TRUE(SamePathIgnoringCase(other->belowRoot, place->belowRoot)) << WideToUtf8(other->belowRoot);
        // By the name alone, as on systems without GetFinalPathNameByHandleW.
        const std::wstring byName = LongNameBelowRoot(spelling);
        EXPECT_TRUE(SamePathIgnoringCase(byName, LongNameBelowRoot(folder))) << WideToUtf8(byName);
        // LongNameBelowRoot must expand the short form too, so no tilde may remain.
        EXPECT_EQ(byName.find(L'~'), std::wstring::npos) << WideToUtf8(byName);
    }
    EXPECT_FALSE(LocateFolder(fx.Source(L"missing")).has_value());
}

TEST(LocateFolder, TheFinalPathAndTheLongNameAgree) {
    TreeFixture fx;
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder; attribute-only access with full
    // sharing is enough here.
    UniqueFileHandle handle(CreateFileW(fx.Source().c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(handle.Valid());
    const std::wstring byHandle = FinalPathBelowRoot(handle.Get());
    ASSERT_FALSE(byHandle.empty()) << "GetFinalPathNameByHandleW is there from Windows Vista on";
    // Compared exactly, letter case included, and as UTF-8 so a failure prints both.
    EXPECT_EQ(WideToUtf8(byHandle), WideToUtf8(LongNameBelowRoot(fx.Source())));
}

TEST(SamePathIgnoringCase, ComparesAsTheFileSystemDoes) {
    struct Case {
        const wchar_t *a, *b;
        bool same;
    };
    // Non-ASCII letters must match across case as well, and an empty path must not match "\Data".
    const Case cases[] = {
        {L"\\Data\\Backup", L"\\DATA\\backup", true},
        {L"\\Daten\\\x00C4rger", L"\\daten\\\x00E4RGER", true},
        {L"\\\x0414\x0430\x043D", L"\\\x0434\x0410\x041D", true},
        {L"\\", L"\\", true},
        {L"\\Data", L"\\Data2", false},
        {L"\\Data\\a", L"\\Data\\b", false},
        {L"\\Data", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::wstring(c.a) + L" / " + c.b));
        EXPECT_EQ(SamePathIgnoringCase(c.a, c.b), c.same);
    }
}

}  // namespace

// The volume's root, for a folder and for a path that does not exist yet,
// in either spelling.
TEST(VolumeRootOf, FindsTheRootAboveAnyPath) {
    TreeFixture fx;
    MakeFolder(fx.Source());
    const std::wstring drive = fx.Root().substr(4, 3);  // "C:\" of \\?\C:\...
    // The paths are an existing folder, a path that is never created, the same folder without the
    // long-path prefix, and the drive root itself. The root may come back with the prefix, which
    // is removed before comparing.
    for (const std::wstring& path :
         {fx.Source(), fx.Source(L"not\\made\\yet.txt"), fx.Source().substr(4), drive}) {
        const std::optional<std::wstring> root = VolumeRootOf(path);
        ASSERT_TRUE(root) << WideToUtf8(path);
        EXPECT_TRUE(SamePathIgnoringCase(WithoutLongPathPrefix(*root), drive)) << WideToUtf8(*root);
    }
}
