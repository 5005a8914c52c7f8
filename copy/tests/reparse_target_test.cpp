/*
 * Tests how reparse data is classified against the snapshotted source volume, and how relative
 * link text is resolved. `ReadReparseTarget` takes the raw buffer of a mount point or symbolic
 * link and a `SourceVolume` that has a drive letter and a volume name. It returns a kind and a
 * path: the source volume with the path below its root, relative text kept as written, or another
 * volume with an empty path. Rejected data gives a default-constructed result.
 * `ResolveRelativeTarget` joins relative text onto the link's own place below the root.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "copy/reparse_target.h"
#include "copy/tests/tree_fixture.h"

namespace {

using Kind = ReparseTarget::Kind;

const SourceVolume kDriveZ{L'Z', L"\\\\?\\Volume{1b3c5d7e-0000-1111-2222-333344445555}\\"};

// A default `expected` ({}) is the result wanted for data that must be rejected; only its kind and
// path are compared.
struct ReparseCase {
    const char* name;
    std::vector<uint8_t> data;
    ReparseTarget expected;
};

// A whole buffer cut short, or with one of its length fields made too large.
std::vector<uint8_t> Cut(std::vector<uint8_t> data, size_t size) {
    // Shrinking a well-formed buffer leaves its stored lengths promising more bytes than remain.
    data.resize(size);
    return data;
}
// Stores `value` low byte first at `at` and `at + 1`; for example, 200 at offset 10 makes those
// bytes 200 and 0. `at + 1` must lie inside `data`, which is why the short case cuts to 12 bytes
// before writing at 4.
std::vector<uint8_t> WithField(std::vector<uint8_t> data, size_t at, uint16_t value) {
    data[at] = static_cast<uint8_t>(value);
    data[at + 1] = static_cast<uint8_t>(value >> 8);
    return data;
}

TEST(ReadReparseTarget, MountPointsAndSymbolicLinksByTable) {
    const std::wstring ours = L"\\??\\Volume{1B3C5D7E-0000-1111-2222-333344445555}";
    const std::vector<uint8_t> good = MountPointData(L"\\??\\Z:\\elsewhere");
    const std::vector<ReparseCase> cases = {
        // Absolute targets on the snapshotted drive, by letter and by volume name.
        {"mount point", good, {Kind::kSourceVolume, L"\\elsewhere"}},
        {"mount point, lower-case letter, trailing backslash", MountPointData(L"\\??\\z:\\Deep\\Er\\"),
         {Kind::kSourceVolume, L"\\Deep\\Er"}},
        {"mount point at the drive root", MountPointData(L"\\??\\Z:\\"), {Kind::kSourceVolume, L"\\"}},
        {"mount point by volume name", MountPointData(ours + L"\\x\\y"), {Kind::kSourceVolume, L"\\x\\y"}},
        {"volume mount point of the drive itself", MountPointData(ours + L"\\"), {Kind::kSourceVolume, L"\\"}},
        {"absolute symbolic link", SymlinkData(L"\\??\\Z:\\x", false), {Kind::kSourceVolume, L"\\x"}},
        {"absolute symbolic link, names in the other order", ReparseBuffer(kSymlinkTag, L"\\??\\Z:\\x", 0, false),
         {Kind::kSourceVolume, L"\\x"}},
        {"absolute symbolic link by volume name", SymlinkData(ours + L"\\x", false), {Kind::kSourceVolume, L"\\x"}},
        // Relative links keep their text; the system resolves them inside the snapshot.
        {"relative symbolic link", SymlinkData(L"..\\x", true), {Kind::kRelative, L"..\\x"}},
        {"relative symbolic link from the root", SymlinkData(L"\\x", true), {Kind::kRelative, L"\\x"}},
        // Other volumes.
        {"mount point on another drive", MountPointData(L"\\??\\Q:\\x"), {Kind::kElsewhere, L""}},
        {"mount point on another volume",
         MountPointData(L"\\??\\Volume{1b3c5d7e-0000-1111-2222-333344445556}\\x"), {Kind::kElsewhere, L""}},
        {"symbolic link on another drive", SymlinkData(L"\\??\\Y:\\x", false), {Kind::kElsewhere, L""}},
        {"symbolic link to a share", SymlinkData(L"\\??\\UNC\\server\\share\\x", false), {Kind::kElsewhere, L""}},
        {"mount point to a device path", MountPointData(L"\\Device\\HarddiskVolume9\\x"), {Kind::kElsewhere, L""}},
        // Data that cannot be trusted is read as it stands.
        {"dot segments", MountPointData(L"\\??\\Z:\\a\\..\\b"), {}},
        {"another tag", ReparseBuffer(0x80000013, L"\\??\\Z:\\x"), {}},
        {"empty", {}, {}},
        {"shorter than the header", Cut(good, 6), {}},
        {"shorter than its data length", Cut(good, good.size() - 2), {}},
        {"no room for the fields", WithField(Cut(good, 12), 4, 4), {}},
        {"name beyond the data", WithField(good, 10, 200), {}},
        {"odd name length", WithField(good, 10, 7), {}},
        {"empty name", WithField(good, 10, 0), {}},
        {"name offset beyond the data", WithField(good, 8, 0xFFFE), {}},
    };
    // Each row runs on its own; `SCOPED_TRACE` names the failing row, and paths are compared as
    // UTF-8 so a mismatch prints readable text.
    for (const ReparseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReparseTarget target = ReadReparseTarget(c.data, kDriveZ);
        EXPECT_EQ(target.kind, c.expected.kind);
        EXPECT_EQ(WideToUtf8(target.path), WideToUtf8(c.expected.path));
    }
}

// A volume-name target matches only when the source volume carries a name, and a letter target
// only when it carries a letter: `SourceVolume{}` has neither, so `Z:` counts as elsewhere.
TEST(ReadReparseTarget, VolumeNameOnlyCountsWhenKnown) {
    const std::vector<uint8_t> byName = MountPointData(L"\\??\\Volume{1b3c5d7e-0000-1111-2222-333344445555}\\x");
    EXPECT_EQ(ReadReparseTarget(byName, SourceVolume{L'Z', L""}).kind, Kind::kElsewhere);
    EXPECT_EQ(ReadReparseTarget(MountPointData(L"\\??\\Z:\\x"), SourceVolume{}).kind, Kind::kElsewhere);
}

// `link` is the link's own path below the root, and an empty `expected` means no result. For
// example, from `\data\link`, `..\x` starts in `\data`, climbs to the root and gives `\x`.
// Climbing past the root, or an unknown link place, gives empty.
TEST(ResolveRelativeTarget, FromTheLinksFolderOrTheRoot) {
    struct Case {
        const wchar_t* link;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"\\data\\link", L"..\\x", L"\\x"},
        {L"\\data\\link", L"x\\y", L"\\data\\x\\y"},
        {L"\\data\\link", L".\\x\\.\\y\\", L"\\data\\x\\y"},
        {L"\\data\\link", L"..\\..", L""},  // above the root
        {L"\\data\\link", L"\\other", L"\\other"},
        {L"\\link", L"..", L""},
        {L"\\a\\b\\link", L"..\\..", L"\\"},
        {L"", L"x", L""},  // the link's own place is not known
    };
    // The trace shows the link and text joined with ` + `, so a failing row can be told from its
    // inputs.
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::wstring(c.link) + L" + " + c.text));
        EXPECT_EQ(WideToUtf8(ResolveRelativeTarget(c.link, c.text)), WideToUtf8(c.expected));
    }
}

}  // namespace
