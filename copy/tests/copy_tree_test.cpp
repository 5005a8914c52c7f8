#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "common/text.h"

#include "common/abort.h"
#include "common/progress_text.h"
#include "copy/copy_tree.h"
#include "copy/tests/tree_fixture.h"
#include "testing/file_tree.h"
#include "testing/paths.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

class CopyTreeTest : public testing::Test {
protected:
    CopyTreeTest() {
        job.devicePath = fx.DevicePath();
        source.topFolder = fx.Source() + L"\\";
        job.collaborators.source = &source;
        job.collaborators.questions = &noQuestions;
        // A file held open is tried again as usual, without the usual wait.
        job.options.retryWaitMilliseconds = 10;
    }

    void Copy(bool ignoreErrors = false) {
        job.options.ignoreErrors = ignoreErrors;
        CopyTree(job, TreeFixture::kShownSource, fx.Target());
    }
    Tree Copied() const { return TreeFixture::ReadTree(fx.Target()); }
    void Put(const std::wstring& relative, const std::string& content, DWORD attributes = 0) {
        WriteFileText(fx.Source(relative), content, attributes);
    }
    void PutTarget(const std::wstring& relative, const std::string& content, DWORD attributes = 0) {
        WriteFileText(fx.Target(relative), content, attributes);
    }
    // An open handle that shares nothing: copies from or onto the file fail.
    UniqueFileHandle Lock(const std::wstring& path) {
        UniqueFileHandle handle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(handle.Valid());
        return handle;
    }

    TreeFixture fx;
    ScriptedPrompts noQuestions;  // a question the test did not expect fails it
    ScriptedSource source;
    TreeCopyJob job;
};

TEST_F(CopyTreeTest, CopiesWholeTreeWithContentsAndCounts) {
    Put(L"a.txt", "alpha");
    Put(L"hidden.txt", "hid", FILE_ATTRIBUTE_HIDDEN);
    Put(L"system.sys", "sys", FILE_ATTRIBUTE_SYSTEM);
    MakeFolder(fx.Source(L"sub"));
    Put(L"sub\\b.bin", std::string("b\0b", 3));
    MakeFolder(fx.Source(L"sub\\deeper"));
    Put(L"sub\\deeper\\c", "charlie!");
    MakeFolder(fx.Source(L"empty"));
    Put(L"\x0414\x0430\x043D\x043D\x044B\x0435.txt", "cyrillic");
    MakeFolder(fx.Source(L"\x65E5\x672C"));
    Put(L"\x65E5\x672C\\\xD83D\xDE00.txt", "emoji");
    ScriptedPrompts prompts;
    job.collaborators.questions = &prompts;

    Copy();

    EXPECT_EQ(Copied(), TreeFixture::ReadTree(fx.Source()));
    EXPECT_EQ(job.outcome.counters.files, 7);
    EXPECT_EQ(job.outcome.counters.dirs, 4);  // sub, sub\deeper, empty, the CJK folder; not the top folder
    EXPECT_EQ(job.outcome.counters.bytes, 5 + 3 + 3 + 3 + 8 + 8 + 5);
    EXPECT_TRUE(GetFileAttributesW(fx.Target(L"hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(source.openListings, 0);
}

TEST_F(CopyTreeTest, TargetChainIsCreatedFirstEvenForMissingSource) {
    ScriptedPrompts prompts;
    job.collaborators.questions = &prompts;
    const std::wstring deepTarget = fx.Target(L"one\\two\\three");
    CopyTree(job, L"Z:\\does-not-exist", deepTarget);

    EXPECT_NE(GetFileAttributesW(deepTarget.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(job.outcome.counters.files, 0);
    EXPECT_EQ(job.outcome.counters.dirs, 0);
    EXPECT_EQ(job.outcome.counters.bytes, 0);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(CopyTreeTest, DriveRootSourceReadsTheDevicePathRoot) {
    // "Z:\" is the root of the stand-in drive: the fixture folder itself.
    Put(L"a.txt", "a");
    job.options.mask = L"*.txt";
    TreeFixture elsewhere;  // a target inside the source root would be copied into itself
    CopyTree(job, L"Z:\\", elsewhere.Target());
    EXPECT_EQ(TreeFixture::ReadTree(elsewhere.Target()), (Tree{{L"src\\", ""}, {L"src\\a.txt", "a"}}));
}

struct MaskCase {
    const wchar_t* mask;
    bool subfolders;
    Tree expected;
    int64_t dirs;
};

class MaskTable : public CopyTreeTest, public testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTable, ChoosesFilesByMaskAndEntersEveryFolder) {
    Put(L"a.txt", "a");
    Put(L"b.doc", "b");
    Put(L"README", "r");
    MakeFolder(fx.Source(L"docs"));
    Put(L"docs\\inner.txt", "i");
    Put(L"docs\\inner.doc", "d");
    MakeFolder(fx.Source(L"old.txt"));
    Put(L"old.txt\\z.txt", "z");
    job.options.mask = GetParam().mask;
    job.options.subfolders = GetParam().subfolders;

    Copy();

    EXPECT_EQ(Copied(), GetParam().expected);
    EXPECT_EQ(job.outcome.counters.dirs, GetParam().dirs);
    // A mask that matches nothing in a folder lists nothing there: no failure.
    EXPECT_EQ(job.outcome.foldersNotListed, 0);
    EXPECT_EQ(job.outcome.counters.files, static_cast<int64_t>(std::count_if(
                                      GetParam().expected.begin(), GetParam().expected.end(),
                                      [](const auto& item) { return item.first.back() != L'\\'; })));
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTable,
    testing::Values(
        MaskCase{L"*.*", true,
                 {{L"a.txt", "a"}, {L"b.doc", "b"}, {L"README", "r"}, {L"docs\\", ""}, {L"docs\\inner.txt", "i"},
                  {L"docs\\inner.doc", "d"}, {L"old.txt\\", ""}, {L"old.txt\\z.txt", "z"}},
                 2},
        // A folder that does not match is still entered; inside it only matching files.
        MaskCase{L"*.txt", true,
                 {{L"a.txt", "a"}, {L"docs\\", ""}, {L"docs\\inner.txt", "i"}, {L"old.txt\\", ""},
                  {L"old.txt\\z.txt", "z"}},
                 2},
        MaskCase{L"*.txt", false, {{L"a.txt", "a"}}, 0},
        MaskCase{L"*", false, {{L"a.txt", "a"}, {L"b.doc", "b"}, {L"README", "r"}}, 0},
        MaskCase{L"READ*", true, {{L"README", "r"}, {L"docs\\", ""}, {L"old.txt\\", ""}}, 2},
        MaskCase{L"?.doc", true, {{L"b.doc", "b"}, {L"docs\\", ""}, {L"old.txt\\", ""}}, 2},
        MaskCase{L"*.none", false, {}, 0}));

// A source folder whose listing cannot start (permissions that deny it, a
// folder gone meanwhile) or breaks off is named in the log and counted:
// nothing of it passes for copied. The rest of the tree is copied.
struct ListingFailureCase {
    const char* name;
    bool breaksOff;
    const wchar_t* mask;
    const char* error;  // in the log line
};

class ListingFailureTable : public CopyTreeTest, public testing::WithParamInterface<ListingFailureCase> {};

TEST_P(ListingFailureTable, IsNamedAndCountedAndTheRestIsCopied) {
    const ListingFailureCase& c = GetParam();
    Put(L"a.txt", "a");
    MakeFolder(fx.Source(L"sub"));
    Put(L"sub\\b.txt", "b");
    MakeFolder(fx.Source(L"other"));
    Put(L"other\\c.txt", "c");
    (c.breaksOff ? source.brokenOff : source.unlistable).insert(fx.Source(L"sub"));
    job.options.mask = c.mask;
    std::vector<std::wstring> notes;
    job.collaborators.note = [&notes](const std::wstring& line) { notes.push_back(line); };

    Copy();

    EXPECT_EQ(Copied().count(L"a.txt"), 1u);
    EXPECT_EQ(Copied().count(L"other\\c.txt"), 1u);
    EXPECT_EQ(job.outcome.foldersNotListed, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(WideToUtf8(notes[0]).rfind("Not copied: Z:\\src\\sub\\ => " + WideToUtf8(fx.ShownTarget()) +
                                         "\\sub\\: the folder could not be listed: error code " + c.error, 0),
              0u)
        << WideToUtf8(notes[0]);
    EXPECT_EQ(source.openListings, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingFailureTable,
    testing::Values(ListingFailureCase{"CannotStart", false, L"*.*", "5 "},
                    ListingFailureCase{"CannotStartWithAMask", false, L"*.txt", "5 "},
                    ListingFailureCase{"BreaksOff", true, L"*.*", "21 "}),
    [](const testing::TestParamInfo<ListingFailureCase>& info) { return std::string(info.param.name); });

// A folder that is gone when the walk comes to it is named as well.
TEST_F(CopyTreeTest, AFolderGoneMeanwhileIsNamedAndCounted) {
    std::vector<std::wstring> notes;
    job.collaborators.note = [&notes](const std::wstring& line) { notes.push_back(line); };
    CopyTree(job, L"Z:\\gone", fx.Target());
    EXPECT_EQ(job.outcome.foldersNotListed, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L"the folder could not be listed: error code 3 "), std::wstring::npos)
        << WideToUtf8(notes[0]);
}

TEST_F(CopyTreeTest, SkipsVolumeLabelAndDotEntries) {
    Put(L"a.txt", "a");
    source.extraTopEntries.push_back({L"LABEL", 0x08, 0});
    source.extraTopEntries.push_back({L"LABELDIR", 0x08 | FILE_ATTRIBUTE_ARCHIVE, 0});
    ScriptedPrompts prompts;  // copying a label would fail and prompt
    job.collaborators.questions = &prompts;

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"a.txt", "a"}}));
    EXPECT_EQ(job.outcome.counters.dirs, 0);  // "." and ".." are not entered
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(CopyTreeTest, JunctionFoldersFollowTheOption) {
    MakeFolder(fx.Source(L"junction"));
    Put(L"junction\\inside.txt", "in");
    Put(L"plain.txt", "p");
    Put(L"linked.txt", "l");  // a file that is a reparse point is copied either way
    source.junctionNames = {L"junction", L"linked.txt"};

    job.options.parseJunctions = false;
    Copy();
    EXPECT_EQ(Copied(), (Tree{{L"plain.txt", "p"}, {L"linked.txt", "l"}}));
    EXPECT_EQ(job.outcome.counters.dirs, 0);

    RemoveFolderTree(fx.Target());
    job.outcome.counters = {};
    job.options.parseJunctions = true;
    Copy();
    EXPECT_EQ(Copied(), (Tree{{L"plain.txt", "p"}, {L"linked.txt", "l"}, {L"junction\\", ""},
                              {L"junction\\inside.txt", "in"}}));
    EXPECT_EQ(job.outcome.counters.dirs, 1);
}

TEST_F(CopyTreeTest, JunctionLoopsAndRepeatsAreEnteredOnce) {
    // a\up leads back to the top folder, b_again leads to a: neither is entered again.
    MakeFolder(fx.Source(L"a"));
    Put(L"a\\file.txt", "f");
    MakeFolder(fx.Source(L"a\\up"));
    MakeFolder(fx.Source(L"b_again"));
    source.junctionNames = {L"up", L"b_again"};
    source.sameFolderAs[fx.Source(L"a\\up")] = fx.Source();
    source.sameFolderAs[fx.Source(L"b_again")] = fx.Source(L"a");
    job.options.parseJunctions = true;

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"a\\", ""}, {L"a\\file.txt", "f"}}));
    EXPECT_EQ(job.outcome.counters.dirs, 1);
    EXPECT_EQ(job.enteredFolders.size(), 2u);  // the top folder and a
}

// ---- Junctions read through the snapshot ----------------------------------

const std::wstring kVolumeGuidZ = L"Volume{0d1e2f3a-4b5c-6d7e-8f90-a1b2c3d4e5f6}";

struct LinkCase {
    const char* name;
    std::vector<uint8_t> data;
    bool throughSnapshot;  // else read as the link stands
};

class LinkTable : public CopyTreeTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTable, AbsoluteTargetsOnTheSourceDriveAreReadThroughTheSnapshot) {
    // The link as it stands shows what the system finds behind it (for an
    // absolute target: the live drive); "elsewhere" is the snapshot's copy.
    MakeFolder(fx.Source(L"link"));
    Put(L"link\\live.txt", "live");
    MakeFolder(fx.Root() + L"\\elsewhere");
    WriteFileText(fx.Root() + L"\\elsewhere\\frozen.txt", "frozen");
    source.junctionNames = {L"link"};
    source.reparseData[fx.Source(L"link")] = GetParam().data;
    source.volumeNames[L"Z:\\"] = L"\\\\?\\" + kVolumeGuidZ + L"\\";
    job.options.parseJunctions = true;

    Copy();

    const std::string file = GetParam().throughSnapshot ? "frozen" : "live";
    EXPECT_EQ(Copied(), (Tree{{L"link\\", ""}, {L"link\\" + std::wstring(file.begin(), file.end()) + L".txt", file}}));
    EXPECT_EQ(job.outcome.counters.dirs, 1);
    EXPECT_EQ(job.sourceVolume.letter, L'Z');
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTable,
    testing::Values(
        LinkCase{"MountPoint", MountPointData(L"\\??\\Z:\\elsewhere"), true},
        LinkCase{"MountPointByVolumeName", MountPointData(L"\\??\\" + kVolumeGuidZ + L"\\elsewhere"), true},
        LinkCase{"AbsoluteSymlink", SymlinkData(L"\\??\\z:\\ELSEWHERE", false), true},
        LinkCase{"RelativeSymlink", SymlinkData(L"..\\elsewhere", true), false},
        LinkCase{"OtherDrive", MountPointData(L"\\??\\Q:\\elsewhere"), false},
        LinkCase{"OtherVolume", MountPointData(L"\\??\\Volume{00000000-4b5c-6d7e-8f90-a1b2c3d4e5f6}\\elsewhere"),
                 false},
        LinkCase{"CutShort", std::vector<uint8_t>(10, 0x03), false},
        LinkCase{"Unreadable", {}, false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(CopyTreeTest, JunctionTargetsReadThroughTheSnapshotAreEnteredOnce) {
    // up leads to the top folder, zz_again to a: neither is entered again.
    MakeFolder(fx.Source(L"a"));
    Put(L"a\\file.txt", "f");
    for (const std::wstring link : {L"up", L"zz_again"}) {
        MakeFolder(fx.Source(link));
        Put(link + L"\\live.txt", "live");
    }
    source.junctionNames = {L"up", L"zz_again"};
    source.reparseData[fx.Source(L"up")] = MountPointData(L"\\??\\Z:\\src");
    source.reparseData[fx.Source(L"zz_again")] = SymlinkData(L"\\??\\Z:\\SRC\\a\\", false);
    job.options.parseJunctions = true;

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"a\\", ""}, {L"a\\file.txt", "f"}}));
    EXPECT_EQ(job.outcome.counters.dirs, 1);
    EXPECT_EQ(job.enteredFolders.size(), 2u);  // the top folder and a
}

// ---- Never into its own output ----------------------------------------------

struct OwnOutputCase {
    const char* name;
    const wchar_t* sourceBelowRoot;  // the source's real path; empty: as written
    const wchar_t* targetBelowRoot;  // empty: the target is not on the source's volume
    bool backupCopied, deepBackupCopied;
};

class OwnOutputTable : public CopyTreeTest, public testing::WithParamInterface<OwnOutputCase> {};

TEST_P(OwnOutputTable, TheSnapshotsFolderAtTheTargetsPlaceIsNotEntered) {
    Put(L"a.txt", "a");
    MakeFolder(fx.Source(L"backup"));
    Put(L"backup\\a.txt", "earlier output");
    MakeFolder(fx.Source(L"sub"));
    MakeFolder(fx.Source(L"sub\\backup"));
    Put(L"sub\\backup\\b.txt", "b");
    job.sourceBelowRoot = GetParam().sourceBelowRoot;
    job.targetBelowRoot = GetParam().targetBelowRoot;

    Copy();

    Tree expected{{L"a.txt", "a"}, {L"sub\\", ""}};
    if (GetParam().backupCopied) {
        expected[L"backup\\"] = "";
        expected[L"backup\\a.txt"] = "earlier output";
    }
    if (GetParam().deepBackupCopied) {
        expected[L"sub\\backup\\"] = "";
        expected[L"sub\\backup\\b.txt"] = "b";
    }
    EXPECT_EQ(Copied(), expected);
    EXPECT_EQ(job.outcome.counters.dirs, 1 + GetParam().backupCopied + GetParam().deepBackupCopied);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OwnOutputTable,
    testing::Values(OwnOutputCase{"InsideTheSource", L"", L"\\src\\backup", false, true},
                    OwnOutputCase{"OtherLetterCase", L"", L"\\SRC\\Backup", false, true},
                    OwnOutputCase{"Deeper", L"", L"\\src\\sub\\backup", true, false},
                    // Z:\src really is \Real\Src (a short name or a link on the way).
                    OwnOutputCase{"RealSourcePath", L"\\Real\\Src", L"\\real\\src\\backup", false, true},
                    OwnOutputCase{"SpellingIsNotThePlace", L"\\Real\\Src", L"\\src\\backup", true, true},
                    OwnOutputCase{"OutsideTheSource", L"", L"\\other\\backup", true, true},
                    OwnOutputCase{"TheSourceItself", L"", L"\\src", true, true},
                    OwnOutputCase{"NotOnTheSourceVolume", L"", L"", true, true}),
    [](const testing::TestParamInfo<OwnOutputCase>& info) { return std::string(info.param.name); });

TEST_F(CopyTreeTest, TargetReachedThroughALinkIsNotEnteredEither) {
    MakeFolder(fx.Root() + L"\\out");
    WriteFileText(fx.Root() + L"\\out\\old.txt", "earlier output");
    for (const wchar_t* link : {L"absolute", L"relative"}) MakeFolder(fx.Source(link));
    source.junctionNames = {L"absolute", L"relative"};
    source.reparseData[fx.Source(L"absolute")] = MountPointData(L"\\??\\Z:\\out");
    source.reparseData[fx.Source(L"relative")] = SymlinkData(L"..\\OUT", true);
    job.options.parseJunctions = true;
    job.targetBelowRoot = L"\\out";

    Copy();

    EXPECT_EQ(Copied(), Tree{});
    EXPECT_EQ(job.outcome.counters.dirs, 0);
}

// ---- Prompts ------------------------------------------------------------

struct PromptCase {
    const char* name;
    Answer overwriteStart, readOnlyStart;
    bool targetReadOnly;
    std::deque<Answer> script;
    std::vector<bool> readOnlyPrompts;  // per prompt shown: the read-only prompt?
    bool replaced;
    Answer overwriteAfter, readOnlyAfter;
};

class PromptTable : public CopyTreeTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTable, AsksInTurnAndRemembers) {
    const PromptCase& c = GetParam();
    Put(L"a.txt", "new");
    MakeFolder(fx.Target());
    PutTarget(L"a.txt", "old", c.targetReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    job.overwriteAnswer = c.overwriteStart;
    job.readOnlyAnswer = c.readOnlyStart;
    ScriptedPrompts prompts(c.script);
    job.collaborators.questions = &prompts;

    Copy();

    ASSERT_EQ(prompts.shown.size(), c.readOnlyPrompts.size());
    for (size_t i = 0; i < prompts.shown.size(); ++i) {
        const ScriptedPrompts::Asked& shown = prompts.shown[i];
        const std::wstring question =
            c.readOnlyPrompts[i] ? L"Do you want to overwrite READ-ONLY file:\r   " : L"Do you want to overwrite:\r   ";
        EXPECT_EQ(shown.text, question + fx.ShownTarget() + L"\\a.txt");
        EXPECT_EQ(shown.kind, c.readOnlyPrompts[i] ? ScriptedPrompts::Kind::OverwriteReadOnly
                                                   : ScriptedPrompts::Kind::Overwrite);
    }
    EXPECT_EQ(ReadFileText(fx.Target(L"a.txt")), c.replaced ? "new" : "old");
    EXPECT_EQ(job.outcome.counters.files, c.replaced ? 1 : 0);
    EXPECT_EQ(job.overwriteAnswer, c.overwriteAfter);
    EXPECT_EQ(job.readOnlyAnswer, c.readOnlyAfter);
    const bool readOnlyNow = GetFileAttributesW(fx.Target(L"a.txt").c_str()) & FILE_ATTRIBUTE_READONLY;
    EXPECT_EQ(readOnlyNow, c.targetReadOnly && !c.replaced);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()).size(), 1u);  // no temporary file left behind
}

const Answer Ask = Answer::Ok, Yes = Answer::Yes, No = Answer::No, YesAll = Answer::YesToAll,
             NoAll = Answer::NoToAll;

INSTANTIATE_TEST_SUITE_P(
    Flows, PromptTable,
    testing::Values(PromptCase{"Yes", Ask, Ask, false, {Yes}, {false}, true, Yes, Ask},
                    PromptCase{"No", Ask, Ask, false, {No}, {false}, false, No, Ask},
                    PromptCase{"NoToAll", Ask, Ask, false, {NoAll}, {false}, false, NoAll, Ask},
                    PromptCase{"OverwriteOn", YesAll, Ask, false, {}, {}, true, YesAll, Ask},
                    PromptCase{"RememberedNoToAll", NoAll, Ask, false, {}, {}, false, NoAll, Ask},
                    PromptCase{"ReadOnlyYesYes", Ask, Ask, true, {Yes, Yes}, {false, true}, true, Yes, Yes},
                    PromptCase{"ReadOnlyYesNo", Ask, Ask, true, {Yes, No}, {false, true}, false, Yes, No},
                    PromptCase{"ReadOnlyNoAsksOnce", Ask, Ask, true, {No}, {false}, false, No, Ask},
                    PromptCase{"ReadOnlyYesToAllTwice", Ask, Ask, true, {YesAll, YesAll}, {false, true}, true,
                               YesAll, YesAll},
                    PromptCase{"BothOptionsOn", YesAll, YesAll, true, {}, {}, true, YesAll, YesAll},
                    PromptCase{"OverwriteOnReadOnlyAsks", YesAll, Ask, true, {NoAll}, {true}, false, YesAll,
                               NoAll}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST_F(CopyTreeTest, NoToAllSkipsLaterExistingFilesButCopiesNewOnes) {
    MakeFolder(fx.Source(L"sub"));
    Put(L"1.txt", "new1");
    Put(L"sub\\2.txt", "new2");
    Put(L"sub\\3.txt", "new3");
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"sub"));
    PutTarget(L"1.txt", "old1");
    PutTarget(L"sub\\2.txt", "old2");
    ScriptedPrompts prompts({NoAll});
    job.collaborators.questions = &prompts;

    Copy();

    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(Copied(), (Tree{{L"1.txt", "old1"}, {L"sub\\", ""}, {L"sub\\2.txt", "old2"}, {L"sub\\3.txt", "new3"}}));
    EXPECT_EQ(job.outcome.counters.files, 1);
}

TEST_F(CopyTreeTest, ReadOnlyYesToAllStillAsksOverwriteForEachFile) {
    for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt"}) Put(name, "new");
    MakeFolder(fx.Target());
    for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt"}) PutTarget(name, "old", FILE_ATTRIBUTE_READONLY);
    // 1: Yes, then Yes to All for read-only; 2: Yes (no read-only prompt); 3: No.
    ScriptedPrompts prompts({Yes, YesAll, Yes, No});
    job.collaborators.questions = &prompts;

    Copy();

    ASSERT_EQ(prompts.shown.size(), 4u);
    EXPECT_NE(prompts.shown[1].text.find(L"READ-ONLY"), std::wstring::npos);
    EXPECT_EQ(prompts.shown[2].text.find(L"READ-ONLY"), std::wstring::npos);
    EXPECT_EQ(Copied(), (Tree{{L"1.txt", "new"}, {L"2.txt", "new"}, {L"3.txt", "old"}}));
}

TEST_F(CopyTreeTest, CancelAbortsSilentlyAndClosesEveryListing) {
    MakeFolder(fx.Source(L"a"));
    MakeFolder(fx.Source(L"a\\b"));
    Put(L"a\\1.txt", "new");
    Put(L"a\\b\\2.txt", "new");
    Put(L"a\\b\\3.txt", "new");
    Put(L"z.txt", "new");
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"a"));
    MakeFolder(fx.Target(L"a\\b"));
    PutTarget(L"a\\b\\3.txt", "old");
    ScriptedPrompts prompts({Answer::Cancel});
    job.collaborators.questions = &prompts;

    EXPECT_THROW(Copy(), EAbort);

    EXPECT_EQ(source.openListings, 0);
    EXPECT_EQ(job.overwriteAnswer, Answer::Cancel);
    EXPECT_EQ(job.outcome.counters.files, 2);  // what was copied before the cancel stays counted
    EXPECT_EQ(job.outcome.counters.dirs, 2);
    EXPECT_EQ(ReadFileText(fx.Target(L"a\\b\\3.txt")), "old");
    EXPECT_EQ(GetFileAttributesW(fx.Target(L"z.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- Copy errors --------------------------------------------------------

TEST_F(CopyTreeTest, FailedOverwriteShowsErrorAndKeepsOldTarget) {
    Put(L"a.txt", "new");
    Put(L"b.txt", "bee");
    MakeFolder(fx.Target());
    PutTarget(L"a.txt", "old");
    job.overwriteAnswer = YesAll;
    UniqueFileHandle lock = Lock(fx.Target(L"a.txt"));
    ScriptedPrompts prompts({Answer::Ignore});
    job.collaborators.questions = &prompts;

    Copy();
    lock.Reset();

    ASSERT_EQ(prompts.shown.size(), 1u);
    const ScriptedPrompts::Asked& shown = prompts.shown[0];
    const std::wstring expectedStart = L"Could not copy\rZ:\\src\\a.txt\r   =>\r" + fx.ShownTarget() +
                                       L"\\a.txt\rError code: ";
    ASSERT_EQ(shown.text.substr(0, expectedStart.size()), expectedStart);
    const std::wstring code = shown.text.substr(expectedStart.size());
    // The code, with the system's words for it beside it.
    EXPECT_TRUE(code == ErrorCodeText(5) || code == ErrorCodeText(32)) << testing::PrintToString(code);
    EXPECT_NE(code.find(L" ("), std::wstring::npos) << testing::PrintToString(code);
    EXPECT_EQ(shown.kind, ScriptedPrompts::Kind::CopyError);
    // The old target is whole, no partial copy is left, the next file went on.
    EXPECT_EQ(Copied(), (Tree{{L"a.txt", "old"}, {L"b.txt", "bee"}}));
    EXPECT_EQ(job.outcome.counters.files, 1);
    EXPECT_EQ(job.outcome.counters.bytes, 3);
}

TEST_F(CopyTreeTest, FailedNewCopyReportsSharingViolation) {
    Put(L"a.txt", "locked");
    UniqueFileHandle lock = Lock(fx.Source(L"a.txt"));
    ScriptedPrompts prompts({Answer::Ignore});
    job.collaborators.questions = &prompts;

    Copy();

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, L"Could not copy\rZ:\\src\\a.txt\r   =>\r" + fx.ShownTarget() +
                                         L"\\a.txt\rError code: " + ErrorCodeText(32));
    EXPECT_EQ(job.outcome.counters.files, 0);
    EXPECT_EQ(job.outcome.filesFailed, 1);
    EXPECT_EQ(Copied(), Tree{});
}

TEST_F(CopyTreeTest, IgnoreErrorsPassesFailuresSilently) {
    Put(L"a.txt", "locked");
    Put(L"b.txt", "free");
    UniqueFileHandle lock = Lock(fx.Source(L"a.txt"));
    ScriptedPrompts prompts;
    job.collaborators.questions = &prompts;

    Copy(/*ignoreErrors=*/true);

    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Copied(), (Tree{{L"b.txt", "free"}}));
    EXPECT_EQ(job.outcome.counters.files, 1);
}

TEST_F(CopyTreeTest, CancelAtCopyErrorAborts) {
    Put(L"a.txt", "locked");
    Put(L"b.txt", "free");
    UniqueFileHandle lock = Lock(fx.Source(L"a.txt"));
    ScriptedPrompts prompts({Answer::Cancel});
    job.collaborators.questions = &prompts;
    // Without retries the question comes before the next file is copied
    // (with them the files after a held one go on while it waits).
    job.options.retries = 0;

    EXPECT_THROW(Copy(), EAbort);
    EXPECT_EQ(source.openListings, 0);
    EXPECT_EQ(Copied(), Tree{});
}

TEST_F(CopyTreeTest, AllSilencesOnlyTheRestOfThatSubtree) {
    MakeFolder(fx.Source(L"a_sub"));
    MakeFolder(fx.Source(L"a_sub\\deeper"));
    MakeFolder(fx.Source(L"b_sub"));
    for (const wchar_t* name : {L"a_sub\\1.bin", L"a_sub\\deeper\\2.bin", L"a_sub\\x.bin", L"b_sub\\3.bin",
                                L"z.bin"})
        Put(name, "data");
    std::vector<UniqueFileHandle> locks;
    for (const wchar_t* name : {L"a_sub\\1.bin", L"a_sub\\deeper\\2.bin", L"a_sub\\x.bin", L"b_sub\\3.bin",
                                L"z.bin"})
        locks.push_back(Lock(fx.Source(name)));
    ScriptedPrompts prompts({Answer::All, Answer::Ignore, Answer::Ignore});
    job.collaborators.questions = &prompts;

    Copy();

    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_NE(prompts.shown[0].text.find(L"Z:\\src\\a_sub\\1.bin"), std::wstring::npos);
    EXPECT_NE(prompts.shown[1].text.find(L"Z:\\src\\b_sub\\3.bin"), std::wstring::npos);
    EXPECT_NE(prompts.shown[2].text.find(L"Z:\\src\\z.bin"), std::wstring::npos);
    EXPECT_EQ(job.outcome.counters.files, 0);
}

// ---- Links planted in the target --------------------------------------------

// The copy runs as administrator and writes into folders others may write
// to: a target folder that existed and is a link is not entered, whatever it
// points to. Wine cannot make links: the scripted target shows chosen
// folders as links.
class PlantedTargetLink : public CopyTreeTest {
protected:
    PlantedTargetLink() {
        job.collaborators.target = &target;
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
        Put(L"top.txt", "top");
        MakeFolder(fx.Source(L"sub"));
        Put(L"sub\\a.txt", "alpha");
        MakeFolder(fx.Source(L"sub\\deep"));
        Put(L"sub\\deep\\b.txt", "bravo");
    }
    std::wstring Shown(const std::wstring& relative) const { return fx.ShownTarget() + L"\\" + relative; }

    ScriptedTarget target;
    std::vector<std::wstring> notes;
};

TEST_F(PlantedTargetLink, FilesBelowALinkAreReportedAndNothingIsWrittenThere) {
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"sub"));
    PutTarget(L"sub\\theirs.txt", "where the link leads");
    target.links = {fx.Target(L"sub")};
    ScriptedPrompts prompts;  // none: not a copy error to answer, and errors are not ignored here

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"top.txt", "top"}, {L"sub\\", ""}, {L"sub\\theirs.txt", "where the link leads"}}));
    EXPECT_EQ(job.outcome.counters.files, 1);
    EXPECT_EQ(job.outcome.counters.dirs, 0);  // neither sub nor sub\deep was copied
    EXPECT_EQ(job.outcome.filesFailed, 2);
    const std::wstring reason = L": the target folder " + Shown(L"sub") +
                                L" is a link (junction or symbolic link), which the copy does not enter";
    EXPECT_EQ(notes, (std::vector<std::wstring>{
                         L"Not copied: Z:\\src\\sub\\a.txt => " + Shown(L"sub\\a.txt") + reason,
                         L"Not copied: Z:\\src\\sub\\deep\\b.txt => " + Shown(L"sub\\deep\\b.txt") + reason}));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(PlantedTargetLink, ALinkDeeperDownStopsOnlyWhatIsBelowIt) {
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"sub"));
    MakeFolder(fx.Target(L"sub\\deep"));
    target.links = {fx.Target(L"sub\\deep")};

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"top.txt", "top"}, {L"sub\\", ""}, {L"sub\\a.txt", "alpha"}, {L"sub\\deep\\", ""}}));
    EXPECT_EQ(job.outcome.counters.dirs, 1);
    EXPECT_EQ(job.outcome.filesFailed, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind(L"Not copied: Z:\\src\\sub\\deep\\b.txt => " + Shown(L"sub\\deep\\b.txt") +
                                 L": the target folder " + Shown(L"sub\\deep") + L" is a link",
                             0),
              0u)
        << testing::PrintToString(notes[0]);
}

TEST_F(PlantedTargetLink, AFolderThatCannotBeCheckedIsNotEnteredEither) {
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"sub"));
    target.unopenable = {{fx.Target(L"sub"), ERROR_ACCESS_DENIED}};

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"top.txt", "top"}, {L"sub\\", ""}}));
    EXPECT_EQ(job.outcome.filesFailed, 2);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find(L": the target folder " + Shown(L"sub") + L" cannot be checked: error code " +
                            ErrorCodeText(ERROR_ACCESS_DENIED)),
              std::wstring::npos)
        << testing::PrintToString(notes[0]);
}

TEST_F(PlantedTargetLink, TheTopTargetIsTakenAsGiven) {
    MakeFolder(fx.Target());
    target.links = {fx.Target()};

    Copy();

    EXPECT_EQ(job.outcome.filesFailed, 0);
    EXPECT_EQ(job.outcome.counters.files, 3);
    EXPECT_EQ(Copied(), TreeFixture::ReadTree(fx.Source()));
    EXPECT_TRUE(target.asked.empty()) << testing::PrintToString(target.asked);
}

// Only folders that were there are asked about: once as the run decides and
// once more as the copy enters them (it checks what it enters as it comes);
// the ones the copy makes cost nothing more.
TEST_F(PlantedTargetLink, OnlyFoldersThatExistedAreChecked) {
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"sub"));

    Copy();

    EXPECT_EQ(Copied(), TreeFixture::ReadTree(fx.Source()));
    EXPECT_EQ(target.asked, (std::vector<std::wstring>{fx.Target(L"sub"), fx.Target(L"sub")}));
    EXPECT_EQ(job.outcome.counters.dirs, 2);
    EXPECT_TRUE(notes.empty());
}

// A file where a target folder would go: the folder cannot be made, the
// files for it are not copied, and it is not counted as a folder copied.
TEST_F(PlantedTargetLink, AFileInTheFoldersPlaceIsNotCountedAsAFolder) {
    MakeFolder(fx.Target());
    PutTarget(L"sub", "a file of the folder's name");

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"top.txt", "top"}, {L"sub", "a file of the folder's name"}}));
    EXPECT_EQ(job.outcome.counters.files, 1);
    EXPECT_EQ(job.outcome.counters.dirs, 0);
    EXPECT_EQ(job.outcome.filesFailed, 2);
    const std::wstring reason = L": the target folder " + Shown(L"sub") + L" cannot be made: a file has its name";
    EXPECT_EQ(notes, (std::vector<std::wstring>{
                         L"Not copied: Z:\\src\\sub\\a.txt => " + Shown(L"sub\\a.txt") + reason,
                         L"Not copied: Z:\\src\\sub\\deep\\b.txt => " + Shown(L"sub\\deep\\b.txt") + reason}));
}

TEST(FileSystemTargetFolders, SeesAPlainFolderAsOneAndAMissingOneAsMissing) {
    TreeFixture fx;
    MakeFolder(fx.Target());
    const TargetFolderState plain = FileSystemTargetFolders().Inspect(fx.Target());
    EXPECT_TRUE(plain.opened);
    EXPECT_FALSE(plain.reparsePoint);
    const TargetFolderState missing = FileSystemTargetFolders().Inspect(fx.Target(L"missing"));
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// ---- Whole files only ------------------------------------------------------

// Copies in place of CopyFileExW for one test. They keep to its contract
// (COPY_FILE_FAIL_IF_EXISTS, the progress routine, the cancel flag) and, as
// Wine's copy does, leave a failed or cancelled part behind. Files named in
// `denied` it refuses with error 5, as the system does where a file's
// permissions deny the administrators reading it (Wine enforces none).
struct CopySeam {
    enum class Mode { Real, DiskFullHalfway, WaitForCancel };
    static inline Mode mode = Mode::Real;
    static inline std::vector<std::wstring> targets;  // every destination, in order
    static inline std::set<DWORD> copyThreads;
    static inline bool sawCancel = false;
    static inline std::set<std::wstring> denied;     // file names of sources it refuses
    static inline std::vector<std::wstring> refused;  // the destinations of those, in order

    explicit CopySeam(Mode m, std::set<std::wstring> deniedNames = {}) {
        mode = m;
        targets.clear();
        copyThreads.clear();
        sawCancel = false;
        denied = std::move(deniedNames);
        refused.clear();
    }

    static BOOL WINAPI Copy(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                            DWORD flags) {
        targets.push_back(target);
        copyThreads.insert(GetCurrentThreadId());
        const std::wstring from = source;
        if (denied.count(from.substr(from.rfind(L'\\') + 1))) {
            refused.push_back(target);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (mode == Mode::Real) return CopyFileExW(source, target, progress, data, cancel, flags);
        const std::string content = ReadFileText(source);
        UniqueFileHandle file(CreateFileW(target, GENERIC_WRITE, 0, nullptr,
                                          (flags & COPY_FILE_FAIL_IF_EXISTS) ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr));
        if (!file) return FALSE;
        const DWORD half = static_cast<DWORD>(content.size() / 2);
        DWORD written = 0;
        WriteFile(file.Get(), content.data(), half, &written, nullptr);
        if (mode == Mode::DiskFullHalfway) {
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        // Reports the half and goes on reporting it until told to stop (or
        // ten seconds have passed, when it finishes and the test fails).
        LARGE_INTEGER total{}, done{};
        total.QuadPart = static_cast<LONGLONG>(content.size());
        done.QuadPart = half;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            DWORD answer = progress ? progress(total, done, total, done, 1, CALLBACK_CHUNK_FINISHED, nullptr,
                                               file.Get(), data)
                                    : PROGRESS_CONTINUE;
            if (answer == PROGRESS_CANCEL || (cancel && *cancel)) {
                sawCancel = true;
                SetLastError(ERROR_REQUEST_ABORTED);
                return FALSE;
            }
            SwitchToThread();
        }
        WriteFile(file.Get(), content.data() + half, static_cast<DWORD>(content.size()) - half, &written, nullptr);
        return TRUE;
    }
};

enum class OldTarget { None, Writable, ReadOnly };

struct FailureCase {
    const char* name;
    size_t size;  // of the source file
    OldTarget old;
};

class FailedCopyTable : public CopyTreeTest, public testing::WithParamInterface<FailureCase> {};

// A full disk in the middle of a copy: no part of the file stays, an old
// target stays as it was, read-only bit included, and the error names its cause.
TEST_P(FailedCopyTable, LeavesNoPartAndTheOldTargetAsItWas) {
    const FailureCase& c = GetParam();
    Put(L"a.bin", std::string(c.size, 'n'));
    MakeFolder(fx.Target());
    if (c.old != OldTarget::None)
        PutTarget(L"a.bin", "old", c.old == OldTarget::ReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    job.overwriteAnswer = YesAll;
    job.readOnlyAnswer = YesAll;
    std::vector<std::wstring> notes;
    job.collaborators.note = [&](const std::wstring& line) { notes.push_back(line); };
    CopySeam seam(CopySeam::Mode::DiskFullHalfway);
    job.collaborators.copyFile = CopySeam::Copy;
    ScriptedPrompts prompts;
    job.collaborators.questions = &prompts;

    Copy(/*ignoreErrors=*/true);

    const Tree expected = c.old == OldTarget::None ? Tree() : Tree{{L"a.bin", "old"}};
    EXPECT_EQ(Copied(), expected);
    if (c.old != OldTarget::None) {
        const bool readOnly = GetFileAttributesW(fx.Target(L"a.bin").c_str()) & FILE_ATTRIBUTE_READONLY;
        EXPECT_EQ(readOnly, c.old == OldTarget::ReadOnly);
    }
    EXPECT_EQ(job.outcome.filesFailed, 1);
    EXPECT_EQ(job.outcome.counters.files, 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L": error code " + ErrorCodeText(ERROR_DISK_FULL)), std::wstring::npos)
        << testing::PrintToString(notes[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCopyTable,
    testing::Values(FailureCase{"SmallNewFile", 1000, OldTarget::None},
                    FailureCase{"LargeNewFile", static_cast<size_t>(kTemporaryFromBytes) + 1000, OldTarget::None},
                    FailureCase{"NewFileShowingProgress", static_cast<size_t>(kShowProgressFromBytes), OldTarget::None},
                    FailureCase{"Replacement", 1000, OldTarget::Writable},
                    FailureCase{"ReadOnlyReplacement", 1000, OldTarget::ReadOnly},
                    FailureCase{"ReadOnlyReplacementShowingProgress", static_cast<size_t>(kShowProgressFromBytes),
                                OldTarget::ReadOnly}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Killed in the middle of a large copy, the program leaves at most a
// temporary file: the real name appears only with the whole file.
TEST_F(CopyTreeTest, LargeNewFilesAreWrittenUnderATemporaryName) {
    const std::string large(static_cast<size_t>(kTemporaryFromBytes), 'L');
    Put(L"large.bin", large);
    Put(L"small.txt", "s");
    CopySeam seam(CopySeam::Mode::Real);
    job.collaborators.copyFile = CopySeam::Copy;

    Copy();

    ASSERT_EQ(CopySeam::targets.size(), 2u);
    EXPECT_EQ(CopySeam::targets[0].substr(0, fx.Target().size() + 10), fx.Target() + L"\\~vantorel");
    EXPECT_EQ(CopySeam::targets[1], fx.Target(L"small.txt"));
    EXPECT_EQ(Copied(), (Tree{{L"large.bin", large}, {L"small.txt", "s"}}));
}

// Only files that a journal names as half written by a killed run are ever
// removed: files that just have names like the program's temporary files
// are the user's, whatever their letter case.
TEST_F(CopyTreeTest, FilesNamedLikeOurTemporariesStay) {
    Put(L"a.txt", "a");
    MakeFolder(fx.Source(L"sub"));
    Put(L"sub\\b.txt", "b");
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"sub"));
    const Tree users = {{L"~vantorel0012ABCD.tmp", "the user's"}, {L"~VANTOREL00000000.TMP", "also the user's"},
                        {L"sub\\~vantorel00000001.tmp", "in a folder written into"}};
    for (const auto& [name, content] : users) PutTarget(name, content, FILE_ATTRIBUTE_READONLY);

    Copy();

    Tree expected = users;
    expected.insert({{L"a.txt", "a"}, {L"sub\\", ""}, {L"sub\\b.txt", "b"}});
    EXPECT_EQ(Copied(), expected);
}

// A case-sensitive source folder can hold a.txt and A.TXT. Where the target
// ignores case, the second would land on the file the run has just made: it
// is not copied, whatever the answers and options, and is named as a clash.
TEST_F(CopyTreeTest, TwinNamesNeverReplaceWhatTheRunHasJustCopied) {
    Put(L"a.txt", "lower");
    source.extraTopEntries.push_back({L"A.TXT", FILE_ATTRIBUTE_ARCHIVE, 5});
    for (Answer overwrite : {Ask, YesAll, NoAll}) {
        RemoveFolderTree(fx.Target());
        job = TreeCopyJob();
        job.devicePath = fx.DevicePath();
        job.collaborators.source = &source;
        job.collaborators.questions = &noQuestions;
        job.overwriteAnswer = overwrite;
        std::vector<std::wstring> notes;
        job.collaborators.note = [&](const std::wstring& line) { notes.push_back(line); };

        Copy();

        EXPECT_EQ(job.outcome.counters.files, 1);
        EXPECT_EQ(job.outcome.nameClashes, 1);
        EXPECT_EQ(job.outcome.filesKept, 0);
        EXPECT_EQ(job.outcome.filesFailed, 0);
        // The extra entry is listed first: A.TXT is copied, a.txt clashes.
        EXPECT_EQ(job.outcome.clashNames, std::vector<std::wstring>{L"Z:\\src\\a.txt"});
        EXPECT_EQ(Copied(), (Tree{{L"A.TXT", "lower"}}));  // the first copy, under its own name
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], L"Name clash: Z:\\src\\a.txt => " + fx.ShownTarget() +
                                L"\\a.txt: a file of that name was copied before in this run");
    }
}

// A twin of a file that was there before the run is an ordinary existing file.
TEST_F(CopyTreeTest, TwinOfAnEarlierFileMeetsTheQuestion) {
    Put(L"a.txt", "lower");
    source.extraTopEntries.push_back({L"A.TXT", FILE_ATTRIBUTE_ARCHIVE, 5});
    MakeFolder(fx.Target());
    PutTarget(L"a.txt", "old");
    ScriptedPrompts prompts({No, No});
    job.collaborators.questions = &prompts;

    Copy();

    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(job.outcome.filesKept, 2);
    EXPECT_EQ(job.outcome.nameClashes, 0);
    EXPECT_EQ(Copied(), (Tree{{L"a.txt", "old"}}));
}

struct CancelCase {
    const char* name;
    OldTarget old;
};

class LargeCopyCancel : public CopyTreeTest, public testing::WithParamInterface<CancelCase> {};

// A large file is copied on a copy thread; the status path runs on this
// thread once per frame with how far the copy has come, and a cancel there
// stops the copy at once: no part of it stays, an old target is whole.
TEST_P(LargeCopyCancel, StopsTheCopyAndLeavesNoPart) {
    const CancelCase& c = GetParam();
    const size_t size = static_cast<size_t>(kShowProgressFromBytes) * 2;
    Put(L"large.bin", std::string(size, 'L'));
    MakeFolder(fx.Target());
    if (c.old != OldTarget::None)
        PutTarget(L"large.bin", "old", c.old == OldTarget::ReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    job.overwriteAnswer = YesAll;
    job.readOnlyAnswer = YesAll;
    RecordingProgress progress;
    job.collaborators.progress = &progress;
    const std::wstring halfCopied = L"copying: Z:\\src\\large.bin 0/0/" + std::to_wstring(size / 2);
    progress.onEvent = [&](const std::wstring& line) {
        if (line == halfCopied) throw EAbort();
    };
    CopySeam seam(CopySeam::Mode::WaitForCancel);
    job.collaborators.copyFile = CopySeam::Copy;
    ScriptedPrompts prompts;
    job.collaborators.questions = &prompts;

    EXPECT_THROW(Copy(), EAbort);

    EXPECT_TRUE(CopySeam::sawCancel);
    EXPECT_EQ(CopySeam::copyThreads.size(), 1u);
    EXPECT_FALSE(CopySeam::copyThreads.count(GetCurrentThreadId()));
    EXPECT_EQ(progress.threads, std::set<DWORD>{GetCurrentThreadId()});
    ASSERT_GE(progress.events.size(), 2u);
    EXPECT_EQ(progress.events.front(), L"file: Z:\\src\\large.bin 0/0/0 size " + std::to_wstring(size));
    // Until the copy has stopped, the window is only told so (where that
    // takes a frame or more), and asks nothing.
    auto after = std::find(progress.events.begin(), progress.events.end(), halfCopied);
    ASSERT_NE(after, progress.events.end());
    for (++after; after != progress.events.end(); ++after) EXPECT_EQ(*after, L"closing: Cancelling...");
    const Tree expected = c.old == OldTarget::None ? Tree() : Tree{{L"large.bin", "old"}};
    EXPECT_EQ(Copied(), expected);
    if (c.old == OldTarget::ReadOnly) {
        EXPECT_TRUE(GetFileAttributesW(fx.Target(L"large.bin").c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_EQ(job.outcome.counters.files, 0);
    EXPECT_EQ(source.openListings, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeCopyCancel,
                         testing::Values(CancelCase{"NewFile", OldTarget::None},
                                         CancelCase{"Replacement", OldTarget::Writable},
                                         CancelCase{"ReadOnlyReplacement", OldTarget::ReadOnly}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// ---- Files only backup rights can read -----------------------------------

// Bytes that differ from place to place, so that a piece out of order shows.
std::string VariedBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) % 251);
    return bytes;
}

FILETIME WriteTimeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

uint64_t Ticks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// A source file last written long ago, with attributes the copy must keep.
void PutOld(const std::wstring& path, const std::string& content, DWORD attributes) {
    WriteFileText(path, content);
    const FILETIME longAgo{0x12345600, 0x01d00000};  // 2014
    UniqueFileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &longAgo));
    file.Reset();
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
}

struct DeniedCase {
    const char* name;
    size_t size;
    OldTarget old;
    bool viaTemporary;  // how the rules for new files and replacements write it
};

class DeniedSourceTable : public CopyTreeTest, public testing::WithParamInterface<DeniedCase> {};

// A file whose permissions deny the administrators reading it is read with
// the backup rights and written under the rules of every copy: a temporary
// name for large files and replacements, on the copy thread when large, and
// whole, with the attributes and last-write time the system copy keeps.
TEST_P(DeniedSourceTable, ArrivesWholeThroughTheBackupRead) {
    const DeniedCase& c = GetParam();
    const std::string content = VariedBytes(c.size);
    PutOld(fx.Source(L"denied.bin"), content, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    Put(L"plain.txt", "plain");
    MakeFolder(fx.Target());
    if (c.old != OldTarget::None)
        PutTarget(L"denied.bin", "old", c.old == OldTarget::ReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    job.overwriteAnswer = YesAll;
    job.readOnlyAnswer = YesAll;
    std::vector<std::wstring> notes;
    job.collaborators.note = [&](const std::wstring& line) { notes.push_back(line); };
    // What the system copy makes of the same file, to compare with.
    const std::wstring reference = fx.Root() + L"\\reference.bin";
    ASSERT_TRUE(CopyFileExW(fx.Source(L"denied.bin").c_str(), reference.c_str(), nullptr, nullptr, nullptr,
                            COPY_FILE_FAIL_IF_EXISTS));
    CopySeam seam(CopySeam::Mode::Real, {L"denied.bin"});
    job.collaborators.copyFile = CopySeam::Copy;

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"denied.bin", content}, {L"plain.txt", "plain"}}));
    EXPECT_EQ(job.outcome.counters.files, 2);
    EXPECT_EQ(job.outcome.counters.bytes, static_cast<int64_t>(c.size) + 5);
    EXPECT_EQ(job.outcome.filesFailed, 0);
    EXPECT_TRUE(notes.empty()) << testing::PrintToString(notes);
    ASSERT_EQ(CopySeam::refused.size(), 1u);
    if (c.viaTemporary)
        EXPECT_EQ(CopySeam::refused[0].substr(0, fx.Target().size() + 10), fx.Target() + L"\\~vantorel");
    else
        EXPECT_EQ(CopySeam::refused[0], fx.Target(L"denied.bin"));
    const std::wstring copy = fx.Target(L"denied.bin");
    EXPECT_EQ(GetFileAttributesW(copy.c_str()), GetFileAttributesW(reference.c_str()));
    EXPECT_EQ(GetFileAttributesW(copy.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY});
    EXPECT_EQ(Ticks(WriteTimeOf(copy)), Ticks(WriteTimeOf(reference)));
    EXPECT_EQ(Ticks(WriteTimeOf(copy)), Ticks(WriteTimeOf(fx.Source(L"denied.bin"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeniedSourceTable,
    testing::Values(
        DeniedCase{"SmallNewFile", 1000, OldTarget::None, false},
        DeniedCase{"EmptyNewFile", 0, OldTarget::None, false},
        DeniedCase{"LargeNewFile", static_cast<size_t>(kTemporaryFromBytes) + 1000, OldTarget::None, true},
        DeniedCase{"NewFileShowingProgress", static_cast<size_t>(kShowProgressFromBytes) * 3 + 7, OldTarget::None, true},
        DeniedCase{"Replacement", 1000, OldTarget::Writable, true},
        DeniedCase{"ReadOnlyReplacementShowingProgress", static_cast<size_t>(kShowProgressFromBytes) * 2,
                   OldTarget::ReadOnly, true}),
    [](const testing::TestParamInfo<DeniedCase>& info) { return std::string(info.param.name); });

enum class InTheWay { LockedSource, FolderOfTheName };

struct DeniedFailureCase {
    const char* name;
    size_t size;
    OldTarget old;
    InTheWay inTheWay;
    DWORD error;  // reported
};

class DeniedSourceFailureTable : public CopyTreeTest, public testing::WithParamInterface<DeniedFailureCase> {};

// Where the backup read cannot copy the file either, nothing of it is left,
// an old target stays as it was, and the error is reported as any copy's:
// the backup read's own (a source held open without sharing), or, where the
// refusal was the target's (a folder has the file's name), the refusal's.
TEST_P(DeniedSourceFailureTable, LeavesNothingAndReportsTheError) {
    const DeniedFailureCase& c = GetParam();
    Put(L"denied.bin", VariedBytes(c.size));
    MakeFolder(fx.Target());
    if (c.old != OldTarget::None)
        PutTarget(L"denied.bin", "old", c.old == OldTarget::ReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    UniqueFileHandle lock;
    if (c.inTheWay == InTheWay::LockedSource) lock = Lock(fx.Source(L"denied.bin"));
    if (c.inTheWay == InTheWay::FolderOfTheName) {
        MakeFolder(fx.Target(L"denied.bin"));
        PutTarget(L"denied.bin\\inside.txt", "inside");
    }
    job.overwriteAnswer = YesAll;
    job.readOnlyAnswer = YesAll;
    ScriptedPrompts prompts({Answer::Ignore});
    job.collaborators.questions = &prompts;
    CopySeam seam(CopySeam::Mode::Real, {L"denied.bin"});
    job.collaborators.copyFile = CopySeam::Copy;

    Copy();
    lock.Reset();

    Tree expected;
    if (c.old != OldTarget::None) expected = {{L"denied.bin", "old"}};
    if (c.inTheWay == InTheWay::FolderOfTheName)
        expected = {{L"denied.bin\\", ""}, {L"denied.bin\\inside.txt", "inside"}};
    EXPECT_EQ(Copied(), expected);
    if (c.old != OldTarget::None) {
        const bool readOnly = GetFileAttributesW(fx.Target(L"denied.bin").c_str()) & FILE_ATTRIBUTE_READONLY;
        EXPECT_EQ(readOnly, c.old == OldTarget::ReadOnly);
    }
    // A source held open may be let go: it is tried again; a refusal by the target is not.
    const size_t tries = c.error == ERROR_SHARING_VIOLATION ? 1 + static_cast<size_t>(job.options.retries) : 1;
    EXPECT_EQ(CopySeam::refused.size(), tries);
    EXPECT_EQ(job.outcome.counters.files, 0);
    EXPECT_EQ(job.outcome.filesFailed, 1);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, L"Could not copy\rZ:\\src\\denied.bin\r   =>\r" + fx.ShownTarget() +
                                         L"\\denied.bin\rError code: " + ErrorCodeText(c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeniedSourceFailureTable,
    testing::Values(
        DeniedFailureCase{"SmallNewFile", 1000, OldTarget::None, InTheWay::LockedSource, ERROR_SHARING_VIOLATION},
        DeniedFailureCase{"LargeNewFile", static_cast<size_t>(kTemporaryFromBytes) + 1000, OldTarget::None,
                          InTheWay::LockedSource, ERROR_SHARING_VIOLATION},
        DeniedFailureCase{"ReadOnlyReplacementShowingProgress", static_cast<size_t>(kShowProgressFromBytes),
                          OldTarget::ReadOnly, InTheWay::LockedSource, ERROR_SHARING_VIOLATION},
        DeniedFailureCase{"FolderOfTheName", 1000, OldTarget::None, InTheWay::FolderOfTheName,
                          ERROR_ACCESS_DENIED}),
    [](const testing::TestParamInfo<DeniedFailureCase>& info) { return std::string(info.param.name); });

// ---- Long paths ----------------------------------------------------------

TEST_F(CopyTreeTest, CopiesPathsLongerThanMaxPath) {
    std::wstring relative;
    for (int level = 0; level < 5; ++level) {
        relative += (relative.empty() ? L"" : L"\\") + std::wstring(60, static_cast<wchar_t>(L'a' + level));
        MakeFolder(fx.Source(relative));
    }
    const std::wstring file = relative + L"\\" + std::wstring(40, L'f') + L".txt";
    Put(file, "deep");
    ASSERT_GT(fx.Target(file).size(), 300u);

    Copy();

    EXPECT_EQ(ReadFileText(fx.Target(file)), "deep");
    EXPECT_EQ(job.outcome.counters.dirs, 5);
    EXPECT_EQ(job.outcome.counters.files, 1);
}

// ---- Progress texts --------------------------------------------------------

// Before each file the listener hears the counters so far, the file as the
// user knows it and its size; before a question and at the end it may
// catch up on what it held back.
TEST_F(CopyTreeTest, ProgressIsToldOfEachFileWithTheCountersSoFar) {
    Put(L"a.txt", "0123456789");
    MakeFolder(fx.Source(L"sub"));
    Put(L"sub\\b.txt", std::string(2000, 'x'));
    Put(L"z.txt", "zz");
    MakeFolder(fx.Target());
    PutTarget(L"z.txt", "old");  // kept by No: no file event
    RecordingProgress progress;
    job.collaborators.progress = &progress;
    ScriptedPrompts prompts({No});
    job.collaborators.questions = &prompts;

    Copy();

    EXPECT_EQ(progress.events, (std::vector<std::wstring>{
                                   L"file: Z:\\src\\a.txt 0/0/0 size 10",
                                   L"file: Z:\\src\\sub\\b.txt 1/1/10 size 2000",
                                   L"catch up",  // before "Do you want to overwrite"
                                   L"catch up",  // the tree is done
                               }));
    EXPECT_EQ(job.outcome.counters.bytes, 2010);
}

// Before it copies, a run tells what it will copy in all, as its progress
// shows it: what the mask and the names to leave out keep out is not counted,
// nor, in update mode, what is unchanged; the copy then copies just that.
TEST_F(CopyTreeTest, TotalsCountWhatTheCopyWillCopy) {
    struct Case {
        const char* name;
        bool update;
        int64_t files, bytes;
    };
    for (const Case& c : {Case{"plain, overwriting", false, 3, 2014}, Case{"update", true, 2, 2010}}) {
        SCOPED_TRACE(c.name);
        RemoveFolderTree(fx.Target());
        Put(L"a.txt", "0123456789");
        Put(L"b.log", "not in the mask");
        MakeFolder(fx.Source(L"sub"));
        Put(L"sub\\c.txt", std::string(2000, 'x'));
        Put(L"sub\\skip.txt", "left out by name");
        Put(L"same.txt", "same");
        MakeFolder(fx.Target());
        PutTarget(L"same.txt", "same");
        ASSERT_NO_FATAL_FAILURE(SetLastWrite(fx.Target(L"same.txt"), LastWrite(fx.Source(L"same.txt"))));
        Exclusions exclusions;
        exclusions.AddNames({L"skip.txt"});
        job = TreeCopyJob();
        job.devicePath = fx.DevicePath();
        job.collaborators.source = &source;
        job.exclusions = &exclusions;
        job.options.mask = L"*.txt";
        job.options.update = c.update;
        job.options.overwrite = true;
        RecordingProgress progress;
        job.collaborators.progress = &progress;

        Copy();

        EXPECT_EQ(job.outcome.filesExcluded, 1);  // by name; the mask takes only what it matches
        EXPECT_EQ(progress.totalsTold, 1);
        EXPECT_EQ(progress.totals.files, c.files);
        EXPECT_EQ(progress.totals.bytes, c.bytes);
        EXPECT_EQ(job.outcome.counters.files, c.files);
        EXPECT_EQ(job.outcome.counters.bytes, c.bytes);
    }
}

// The catch-up comes before the question, so the status line shows the file
// the job has come to while the question waits.
TEST_F(CopyTreeTest, ProgressCatchesUpBeforeEachQuestion) {
    Put(L"a.txt", "a");
    Put(L"b.txt", "b");
    MakeFolder(fx.Target());
    PutTarget(L"a.txt", "old", FILE_ATTRIBUTE_READONLY);
    std::vector<std::wstring> events;
    RecordingProgress progress;
    progress.onEvent = [&](const std::wstring& line) { events.push_back(line.substr(0, line.find(L' '))); };
    job.collaborators.progress = &progress;
    ScriptedPrompts prompts({Yes, Yes, Answer::Ignore});
    prompts.onQuestion = [&] { events.push_back(L"question"); };
    job.collaborators.questions = &prompts;
    // Overwrite, then read-only, then the copy of b.txt fails.
    UniqueFileHandle locked(CreateFileW(fx.Source(L"b.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                        nullptr));

    Copy(false);

    EXPECT_EQ(events, (std::vector<std::wstring>{L"catch", L"question", L"catch", L"question", L"file:", L"file:",
                                                 L"catch", L"question", L"catch"}));
}

TEST_F(CopyTreeTest, AbortFromTheProgressListenerStopsBeforeTheFile) {
    MakeFolder(fx.Source(L"sub"));
    Put(L"sub\\a.txt", "a");
    RecordingProgress progress;
    progress.onEvent = [](const std::wstring&) { throw EAbort(); };
    job.collaborators.progress = &progress;

    EXPECT_THROW(Copy(), EAbort);
    EXPECT_EQ(source.openListings, 0);
    EXPECT_EQ(job.outcome.counters.dirs, 1);
    EXPECT_EQ(Copied(), (Tree{{L"sub\\", ""}}));
}

}  // namespace

namespace {

TEST(FileSystemSourceFolders, APlainFolderHasNoReparseData) {
    TreeFixture fx;
    EXPECT_TRUE(FileSystemSourceFolders().ReparseData(fx.Source()).empty());
    EXPECT_TRUE(FileSystemSourceFolders().ReparseData(fx.Source(L"missing")).empty());
}

TEST(FileSystemSourceFolders, IdentifiesAFolderWhateverPathLeadsToIt) {
    TreeFixture fx;
    MakeFolder(fx.Source(L"a"));
    MakeFolder(fx.Source(L"b"));
    const SourceFolders& folders = FileSystemSourceFolders();
    auto a = folders.Identify(fx.Source(L"a"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(folders.Identify(fx.Source(L"A\\")), a);
    EXPECT_NE(folders.Identify(fx.Source(L"b")), a);
    EXPECT_FALSE(folders.Identify(fx.Source(L"missing")).has_value());
}

}  // namespace

namespace {

// A folder of 1 MB: a small file system that the test's fixture mounts where
// the machine allows it (VANTOREL_SMALL_DISK, a Unix path seen through Z:).
std::wstring SmallDiskFolder() { return L"\\\\?\\" + WindowsPathOf(VANTOREL_SMALL_DISK); }

class FullDisk : public testing::TestWithParam<bool> {};

// Also where each file is read with the backup rights (the plain copy is
// refused): their copy stops at the full disk just as the system's does.
TEST_P(FullDisk, AFailedCopyLeavesNoPartSoTheFilesAfterItFit) {
    const bool denied = GetParam();
    const std::wstring disk = SmallDiskFolder();
    ULARGE_INTEGER freeBytes{}, totalBytes{};
    if (!GetDiskFreeSpaceExW((disk + L"\\").c_str(), &freeBytes, &totalBytes, nullptr) ||
        totalBytes.QuadPart > 2 * 1024 * 1024)
        GTEST_SKIP() << "no size-limited folder at " << VANTOREL_SMALL_DISK
                     << " (its fixture could not mount one on this machine)";
    ASSERT_GE(freeBytes.QuadPart, 900u * 1024) << "the small disk is not empty";
    TreeFixture fx;
    ScriptedSource source;
    source.topFolder = fx.Source() + L"\\";
    // a fits; b does not, and half of it would leave no room for c.
    const std::string a(600 * 1024, 'a'), b(600 * 1024, 'b'), c(300 * 1024, 'c');
    WriteFileText(fx.Source(L"a.bin"), a);
    WriteFileText(fx.Source(L"b.bin"), b);
    WriteFileText(fx.Source(L"c.bin"), c);
    const std::wstring target = disk + L"\\dst-" + std::to_wstring(GetCurrentProcessId());
    RemoveFolderTree(target);
    TreeCopyJob job;
    job.devicePath = fx.DevicePath();
    job.collaborators.source = &source;
    std::vector<std::wstring> notes;
    job.collaborators.note = [&](const std::wstring& line) { notes.push_back(line); };
    CopySeam seam(CopySeam::Mode::Real);
    job.collaborators.copyFile = CopySeam::Copy;
    if (denied) CopySeam::denied = {L"a.bin", L"b.bin", L"c.bin"};

    job.options.ignoreErrors = true;
    CopyTree(job, TreeFixture::kShownSource, target);

    const auto copied = TreeFixture::ReadTree(target);
    RemoveFolderTree(target);
    EXPECT_EQ(copied, (Tree{{L"a.bin", a}, {L"c.bin", c}}));
    EXPECT_EQ(job.outcome.counters.files, 2);
    EXPECT_EQ(job.outcome.filesFailed, 1);
    EXPECT_EQ(CopySeam::refused.size(), denied ? 3u : 0u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L"b.bin: error code " + ErrorCodeText(ERROR_DISK_FULL)), std::wstring::npos)
        << testing::PrintToString(notes[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BackupRead" : "SystemCopy");
                         });

// ---- Update mode ---------------------------------------------------------

constexpr uint64_t kSecond = 10000000;

struct UpdateCase {
    const char* name;
    const char* target;       // content of the target file; null: none
    int64_t secondsApart;     // target's last-write time against the source's
    DWORD targetAttributes;
    std::deque<Answer> answers;
    const char* after;        // the target's content afterwards
    int64_t copied, unchanged, kept;
};

class UpdateTable : public CopyTreeTest, public testing::WithParamInterface<UpdateCase> {};

// A file is copied when the target has none of its name or one that differs
// in size or last-write time (by more than 2 seconds); one equal in both is
// not opened and counts as unchanged. A changed one is replaced as if /y
// were given; a read-only one still needs /r or the question.
TEST_P(UpdateTable, CopiesOnlyWhatIsNewOrChanged) {
    const UpdateCase& c = GetParam();
    Put(L"a.txt", "source");
    MakeFolder(fx.Target());
    if (c.target) {
        PutTarget(L"a.txt", c.target);
        ASSERT_NO_FATAL_FAILURE(SetLastWrite(fx.Target(L"a.txt"), LastWrite(fx.Source(L"a.txt")) + c.secondsApart * kSecond));
        if (c.targetAttributes) SetFileAttributesW(fx.Target(L"a.txt").c_str(), c.targetAttributes);
    }
    job.options.update = true;
    ScriptedPrompts prompts(c.answers);
    job.collaborators.questions = &prompts;
    CopySeam seam(CopySeam::Mode::Real);
    job.collaborators.copyFile = CopySeam::Copy;

    Copy();

    EXPECT_EQ(ReadFileText(fx.Target(L"a.txt")), c.after);
    EXPECT_EQ(job.outcome.counters.files, c.copied);
    EXPECT_EQ(job.outcome.filesUnchanged, c.unchanged);
    EXPECT_EQ(job.outcome.filesKept, c.kept);
    EXPECT_EQ(CopySeam::targets.size(), static_cast<size_t>(c.copied)) << "a file was opened";
    EXPECT_TRUE(prompts.answers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateTable,
    testing::Values(UpdateCase{"NoTarget", nullptr, 0, 0, {}, "source", 1, 0, 0},
                    UpdateCase{"SameSizeAndTime", "SOURCE", 0, 0, {}, "SOURCE", 0, 1, 0},
                    UpdateCase{"TimeWithinTwoSeconds", "SOURCE", -2, 0, {}, "SOURCE", 0, 1, 0},
                    UpdateCase{"TimeApart", "SOURCE", 3, 0, {}, "source", 1, 0, 0},
                    UpdateCase{"SizeDiffers", "sour", 0, 0, {}, "source", 1, 0, 0},
                    UpdateCase{"LeftShortByAKilledRun", "", 0, 0, {}, "source", 1, 0, 0},
                    UpdateCase{"ReadOnlyAsked", "old", 60, FILE_ATTRIBUTE_READONLY, {Yes}, "source", 1, 0, 0},
                    UpdateCase{"ReadOnlyKept", "old", 60, FILE_ATTRIBUTE_READONLY, {No}, "old", 0, 0, 1},
                    UpdateCase{"ReadOnlyUnchanged", "SOURCE", 0, FILE_ATTRIBUTE_READONLY, {}, "SOURCE", 0, 1, 0}),
    [](const testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// The whole tree: after a full copy, a second run in update mode opens only
// what changed since, in every folder.
TEST_F(CopyTreeTest, SecondRunCopiesOnlyTheChangedFiles) {
    for (int folder = 0; folder < 3; ++folder) {
        MakeFolder(fx.Source(L"f" + std::to_wstring(folder)));
        for (int file = 0; file < 10; ++file)
            Put(L"f" + std::to_wstring(folder) + L"\\" + std::to_wstring(file) + L".txt", "content");
    }
    job.options.update = true;
    Copy();
    ASSERT_EQ(job.outcome.counters.files, 30);
    ASSERT_EQ(job.outcome.filesUnchanged, 0);

    Put(L"f1\\4.txt", "changed content");
    Put(L"f2\\new.txt", "new");
    job.outcome.counters = {};
    job.outcome.filesUnchanged = 0;
    RecordingProgress progress;
    job.collaborators.progress = &progress;
    CopySeam seam(CopySeam::Mode::Real);
    job.collaborators.copyFile = CopySeam::Copy;
    Copy();

    EXPECT_EQ(job.outcome.counters.files, 2);
    EXPECT_EQ(job.outcome.filesUnchanged, 29);
    ASSERT_EQ(CopySeam::targets.size(), 2u);
    EXPECT_EQ(ReadFileText(fx.Target(L"f1\\4.txt")), "changed content");
    EXPECT_EQ(ReadFileText(fx.Target(L"f2\\new.txt")), "new");
    // Every file is told to the status line: the window answers meanwhile.
    EXPECT_EQ(std::count_if(progress.events.begin(), progress.events.end(),
                            [](const std::wstring& e) { return e.rfind(L"unchanged: ", 0) == 0; }),
              29);
}

// ---- Folders as they were -------------------------------------------------

struct FolderLookSeen {
    DWORD attributes;
    uint64_t lastWrite;
};

FolderLookSeen LookAt(const std::wstring& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) << WideToUtf8(folder);
    return {data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED),
            FileTimeTicks(data.ftLastWriteTime)};
}

// Folders the copy makes or writes into take their source folder's
// attributes and last-write time once their files are written, the top
// folder too; a copied file keeps what the system copy keeps.
TEST_F(CopyTreeTest, FoldersTakeTheirSourceFoldersAttributesAndTimes) {
    MakeFolder(fx.Source(L"hidden"));
    MakeFolder(fx.Source(L"hidden\\old"));
    Put(L"hidden\\old\\a.txt", "a");
    Put(L"hidden\\b.txt", "b");
    Put(L"top.txt", "t");
    const uint64_t longAgo = LastWrite(fx.Source(L"top.txt")) - 3650 * 24 * 3600 * kSecond;
    ASSERT_NO_FATAL_FAILURE(SetLastWrite(fx.Source(L"hidden\\old"), longAgo));
    ASSERT_NO_FATAL_FAILURE(SetLastWrite(fx.Source(L"hidden"), longAgo + 100 * kSecond));
    ASSERT_NO_FATAL_FAILURE(SetLastWrite(fx.Source(), longAgo + 200 * kSecond));
    ASSERT_TRUE(SetFileAttributesW(fx.Source(L"hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW(fx.Source(L"hidden\\old").c_str(), FILE_ATTRIBUTE_READONLY));
    // The target folder "hidden" was there before, with other attributes.
    MakeFolder(fx.Target());
    MakeFolder(fx.Target(L"hidden"));

    Copy();

    for (const wchar_t* folder : {L"", L"hidden", L"hidden\\old"}) {
        const FolderLookSeen source = LookAt(fx.Source(folder)), copied = LookAt(fx.Target(folder));
        EXPECT_EQ(copied.attributes, source.attributes) << WideToUtf8(folder);
        EXPECT_EQ(copied.lastWrite, source.lastWrite) << WideToUtf8(folder);
    }
    EXPECT_EQ(LookAt(fx.Target(L"hidden")).attributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(LookAt(fx.Target(L"hidden\\old")).lastWrite, longAgo);
    EXPECT_EQ(LastWrite(fx.Target(L"hidden\\b.txt")), LastWrite(fx.Source(L"hidden\\b.txt")));
}

// A 32-bit program on 64-bit Windows is shown SysWOW64 where it names the
// system folder. The copy means the real one, on the walking thread (one
// copy at a time) and on the copy threads alike: new folders and files,
// temporary names, a read-only file replaced, the update listing; while the
// progress listener, the window's code, never runs with redirection off.
TEST(CopyTreeSystemFolder, WritesIntoTheRealSystemFolderAndTellsWithRedirectionAsItIs) {
    TreeFixture fx;
    const Tree source = {{L"a.txt", "alpha"}, {L"ro.txt", "read-only"}, {L"sub\\", ""}, {L"sub\\b.txt", "beta"}};
    for (const auto& [name, content] : source)
        if (name.back() == L'\\')
            MakeFolder(fx.Source(name.substr(0, name.size() - 1)));
        else
            WriteFileText(fx.Source(name), content);
    wchar_t system[MAX_PATH] = {}, windows[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring name = L"vt-system-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring target = L"\\\\?\\" + std::wstring(system) + L"\\" + name;
    const std::wstring redirected = std::wstring(windows) + L"\\SysWOW64\\" + name;
    for (int copies : {1, 3}) {
        SCOPED_TRACE(copies);
        {
            Wow64RedirectionOff realSystemFolder;
            RemoveFolderTree(target);
        }
        int toldWithRedirectionOff = 0;
        RecordingProgress progress;
        progress.onEvent = [&](const std::wstring&) { toldWithRedirectionOff += Wow64RedirectionIsOff(); };
        progress.onWait = [&] { toldWithRedirectionOff += Wow64RedirectionIsOff(); };
        auto run = [&](bool update) {
            TreeCopyJob job;
            job.devicePath = fx.DevicePath();
            job.options.copyThreads = copies;
            job.options.temporaryFromBytes = 1;  // every new file under a temporary name first
            job.options.overwrite = job.options.overwriteReadOnly = true;
            job.options.update = update;
            job.collaborators.progress = &progress;
            CopyTree(job, TreeFixture::kShownSource, target);
            return job.outcome;
        };

        EXPECT_EQ(run(false).counters.files, 3);
        {
            Wow64RedirectionOff realSystemFolder;
            ASSERT_TRUE(SetFileAttributesW((target + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        }
        WriteFileText(fx.Source(L"ro.txt"), "read-only, changed");
        const CopyOutcome replaced = run(true);
        const CopyOutcome unchanged = run(true);

        EXPECT_EQ(replaced.counters.files, 1);
        EXPECT_EQ(replaced.filesUnchanged, 2);
        EXPECT_EQ(unchanged.counters.files, 0);
        EXPECT_EQ(unchanged.filesUnchanged, 3);
        EXPECT_EQ(replaced.filesFailed + unchanged.filesFailed, 0);
        Tree expected = source;
        expected[L"ro.txt"] = "read-only, changed";
        Wow64RedirectionOff realSystemFolder;
        EXPECT_EQ(TreeFixture::ReadTree(target), expected);
        EXPECT_EQ(GetFileAttributesW(redirected.c_str()), INVALID_FILE_ATTRIBUTES) << "written into SysWOW64";
        EXPECT_EQ(toldWithRedirectionOff, 0);
        RemoveFolderTree(target);
        WriteFileText(fx.Source(L"ro.txt"), "read-only");
    }
}

}  // namespace

