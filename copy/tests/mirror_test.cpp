#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/path_calls.h"
#include "copy/journal_format.h"
#include "copy/mirror_removal.h"
#include "copy/tests/tree_fixture.h"
#include "testing/paths.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;  // "a.txt" -> content, "sub\" -> "" (TreeFixture::ReadTree)

std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// The real file system, with entries of chosen names shown as links, moves
// of chosen names that fail, and what was listed and deleted. A link is
// deleted as a link is: it goes, and what it led to stays (here: the real
// folder moves aside to `beyond`).
class ScriptedEntries : public TargetEntries {
public:
    std::unique_ptr<FolderListing> List(const std::wstring& pattern) const override {
        listed.push_back(pattern);
        auto real = FileSystemTargetEntries().List(pattern);
        if (!real) return nullptr;
        return std::make_unique<Marked>(std::move(real), linkNames);
    }
    DWORD Move(const std::wstring& from, const std::wstring& to) const override {
        if (auto failure = failMoves.find(NameOf(from)); failure != failMoves.end()) return failure->second;
        return FileSystemTargetEntries().Move(from, to);
    }
    DWORD Delete(const std::wstring& path, bool folder) const override {
        deleted.push_back(path);
        if (linkNames.count(NameOf(path))) return MoveFileExW(path.c_str(), beyond.c_str(), 0) ? 0 : GetLastError();
        return FileSystemTargetEntries().Delete(path, folder);
    }

    std::set<std::wstring> linkNames;
    std::map<std::wstring, DWORD> failMoves;  // name -> the error
    std::wstring beyond;
    mutable std::vector<std::wstring> listed;
    mutable std::vector<std::wstring> deleted;

private:
    class Marked : public FolderListing {
    public:
        Marked(std::unique_ptr<FolderListing> real, const std::set<std::wstring>& links)
            : real_(std::move(real)), links_(links) {}
        bool Next(ListingEntry& entry) override {
            if (!real_->Next(entry)) return false;
            if (links_.count(entry.name)) entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            return true;
        }
        DWORD Error() const override { return real_->Error(); }

    private:
        std::unique_ptr<FolderListing> real_;
        const std::set<std::wstring>& links_;
    };
};

class MirrorTest : public testing::Test {
protected:
    MirrorTest() {
        job.devicePath = fx.DevicePath();
        source.topFolder = fx.Source() + L"\\";
        job.collaborators.source = &source;
        job.collaborators.target = &target;
        job.collaborators.targetEntries = &entries;
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
        job.options.mirror = true;
        entries.beyond = fx.Root() + L"\\beyond";
        MakeFolder(fx.Source());
        MakeFolder(fx.Target());
    }

    static void Make(const std::wstring& root, const Tree& tree) {
        for (const auto& [relative, content] : tree) {
            if (relative.back() == L'\\') {
                CreateFolderChain(root + L"\\" + relative);
            } else {
                CreateFolderChain(root + L"\\" + relative.substr(0, relative.rfind(L'\\') + 1));
                WriteFileText(root + L"\\" + relative, content);
            }
        }
    }
    void Run() { CopyTree(job, TreeFixture::kShownSource, fx.Target()); }

    std::wstring RemovalFolder() const { return fx.Target(kRemovalFolder); }
    // The run folders below the removal folder.
    std::vector<std::wstring> Runs() const {
        std::vector<std::wstring> runs;
        for (const auto& [relative, content] : TreeFixture::ReadTree(RemovalFolder())) {
            SYSTEMTIME time;
            if (relative.back() == L'\\' && relative.find(L'\\') == relative.size() - 1 &&
                ReadRemovalRunName(relative.substr(0, relative.size() - 1), &time))
                runs.push_back(relative.substr(0, relative.size() - 1));
        }
        return runs;
    }
    // What this run moved away: the tree of its one run folder.
    Tree Removed() const {
        const std::vector<std::wstring> runs = Runs();
        EXPECT_LE(runs.size(), 1u);
        return runs.empty() ? Tree{} : TreeFixture::ReadTree(RemovalFolder() + L"\\" + runs[0]);
    }
    bool Noted(const std::wstring& start) const {
        return std::any_of(notes.begin(), notes.end(), [&](const std::wstring& n) { return n.rfind(start, 0) == 0; });
    }

    TreeFixture fx;
    ScriptedSource source;
    ScriptedTarget target;
    ScriptedEntries entries;
    Exclusions exclusions;
    TreeCopyJob job;
    std::vector<std::wstring> notes;
};

// ---- What goes and what stays -----------------------------------------------

struct RemovalCase {
    const char* name;
    Tree source, target;
    Tree removed;  // the run folder's tree afterwards
    int64_t files, folders;
    std::wstring mask = L"*.*";
    bool subfolders = true;
    std::vector<std::wstring> leftOut;  // /x
};

class RemovalTable : public MirrorTest, public testing::WithParamInterface<RemovalCase> {};

// A file or folder the source folder lacks (whatever the letter case) is
// moved, with its content and its path below the target, into this run's
// folder of the removal folder, and logged; what is left out, the job's own
// files, the removal folder and the system's folders stay.
TEST_P(RemovalTable, MovesWhatTheSourceLacksAndNothingElse) {
    const RemovalCase& c = GetParam();
    Make(fx.Source(), c.source);
    Make(fx.Target(), c.target);
    job.options.mask = c.mask;
    job.options.subfolders = c.subfolders;
    exclusions.AddNames(c.leftOut);
    job.exclusions = &exclusions;

    Run();

    EXPECT_EQ(Removed(), c.removed);
    EXPECT_EQ(job.outcome.filesRemoved, c.files);
    EXPECT_EQ(job.outcome.foldersRemoved, c.folders);
    EXPECT_EQ(job.outcome.removalsFailed, 0);
    EXPECT_FALSE(job.outcome.guardHeld);
    const Tree after = TreeFixture::ReadTree(fx.Target());
    for (const auto& [relative, content] : c.target) {
        // Moved means gone from the target, but folders the source has.
        const bool moved = c.removed.count(relative) && !c.source.count(relative);
        EXPECT_EQ(after.count(relative), moved ? 0u : 1u) << WideToUtf8(relative);
        if (moved && relative.find(L'\\') == std::wstring::npos) {
            EXPECT_TRUE(Noted(L"Removed: " + fx.ShownTarget() + L"\\" + relative + L" => ")) << WideToUtf8(relative);
        }
    }
}

const std::wstring kJournal = JournalName(0xabcd), kTemporary = TemporaryCopyName(0xabcd);

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalTable,
    testing::Values(
        RemovalCase{"AFile", {{L"a.txt", "a"}}, {{L"a.txt", "a"}, {L"old.txt", "o"}}, {{L"old.txt", "o"}}, 1, 0},
        RemovalCase{"FoldersWithWhatTheyHold",
                    {{L"keep\\", ""}, {L"keep\\k.txt", "k"}},
                    {{L"keep\\", ""}, {L"keep\\k.txt", "k"}, {L"keep\\old.txt", "o"}, {L"gone\\", ""},
                     {L"gone\\x.txt", "x"}, {L"gone\\deep\\", ""}, {L"gone\\deep\\y.txt", "y"}},
                    {{L"keep\\", ""}, {L"keep\\old.txt", "o"}, {L"gone\\", ""}, {L"gone\\x.txt", "x"},
                     {L"gone\\deep\\", ""}, {L"gone\\deep\\y.txt", "y"}},
                    3, 2},
        RemovalCase{"LetterCaseDoesNotCount",
                    {{L"Report.TXT", "r"}, {L"Sub\\", ""}, {L"Sub\\x.txt", "x"}},
                    {{L"report.txt", "r"}, {L"sub\\", ""}, {L"sub\\X.TXT", "x"}},
                    {}, 0, 0},
        RemovalCase{"OnlyFilesOfTheMask", {{L"a.txt", "a"}}, {{L"old.txt", "o"}, {L"old.doc", "d"}},
                    {{L"old.txt", "o"}}, 1, 0, L"*.txt"},
        RemovalCase{"FoldersOnlyWithSubfolders", {{L"a.txt", "a"}},
                    {{L"old.txt", "o"}, {L"gone\\", ""}, {L"gone\\x.txt", "x"}},
                    {{L"old.txt", "o"}}, 1, 0, L"*.*", false},
        RemovalCase{"LeftOutNamesStay",
                    {{L"sub\\", ""}},
                    {{L"x.tmp", "t"}, {L"cache\\", ""}, {L"cache\\c.txt", "c"}, {L"sub\\", ""}, {L"sub\\y.tmp", "t"},
                     {L"sub\\z.txt", "z"}},
                    {{L"sub\\", ""}, {L"sub\\z.txt", "z"}}, 1, 0, L"*.*", true, {L"*.tmp", L"cache"}},
        RemovalCase{"OwnAndSystemNamesStay",
                    {{L"sub\\", ""}},
                    {{L"sub\\", ""}, {L"sub\\" + kJournal, "j"}, {L"sub\\" + kTemporary, "t"},
                     {L".vantorel-removed\\", ""}, {L".vantorel-removed\\notes.txt", "n"},
                     {L"System Volume Information\\", ""}, {L"System Volume Information\\x", "x"},
                     {L"$RECYCLE.BIN\\", ""}, {L"$RECYCLE.BIN\\y", "y"}},
                    {}, 0, 0}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

// ---- Never on a doubtful source ----------------------------------------------

struct DoubtCase {
    const char* name;
    std::function<void(MirrorTest&, ScriptedSource&, ScriptedTarget&, TreeCopyJob&)> doubt;
    std::set<std::wstring> removed;  // of old.txt, sub\old.txt, other\old.txt
    bool cancelled;
    int64_t failed = 0;  // files not copied
};

// A copy of a.txt fails as one held open by another program would.
BOOL WINAPI HeldOpen(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                     DWORD flags) {
    const std::wstring from = source;
    if (from.size() >= 6 && from.compare(from.size() - 6, 6, L"\\a.txt") == 0) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return CopyFileExW(source, target, progress, data, cancel, flags);
}

class DoubtTable : public MirrorTest, public testing::WithParamInterface<DoubtCase> {
public:
    const TreeFixture& Fixture() const { return fx; }
};

// A folder whose source listing failed or broke off, or whose target the
// copy refused to enter, loses nothing; a cancelled run removes nothing at all.
// A file that could not be copied tonight stops no removal elsewhere.
TEST_P(DoubtTable, RemovesNothingWhereTheSourceIsInDoubt) {
    const DoubtCase& c = GetParam();
    Make(fx.Source(), {{L"a.txt", "a"}, {L"sub\\", ""}, {L"sub\\s.txt", "s"}, {L"other\\", ""}});
    Make(fx.Target(), {{L"old.txt", "o"}, {L"sub\\", ""}, {L"sub\\old.txt", "o"}, {L"other\\", ""},
                       {L"other\\old.txt", "o"}});
    c.doubt(*this, source, target, job);
    RecordingProgress progress;
    if (c.cancelled) {
        progress.onEvent = [](const std::wstring& line) {
            if (line.rfind(L"file: ", 0) == 0) throw EAbort();
        };
        job.collaborators.progress = &progress;
        EXPECT_THROW(Run(), EAbort);
    } else {
        Run();
    }
    std::set<std::wstring> removed;
    for (const auto& [relative, content] : Removed())
        if (relative.back() != L'\\') removed.insert(relative);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(job.outcome.filesFailed, c.failed);
    for (const std::wstring old : {L"old.txt", L"sub\\old.txt", L"other\\old.txt"})
        EXPECT_EQ(PathAttributes(fx.Target(old)) == INVALID_FILE_ATTRIBUTES, c.removed.count(old) == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubtTable,
    testing::Values(
        DoubtCase{"NoDoubt", [](MirrorTest&, ScriptedSource&, ScriptedTarget&, TreeCopyJob&) {},
                  {L"old.txt", L"sub\\old.txt", L"other\\old.txt"}, false},
        DoubtCase{"SubfolderUnlistable",
                  [](MirrorTest& t, ScriptedSource& s, ScriptedTarget&, TreeCopyJob&) {
                      s.unlistable.insert(static_cast<DoubtTable&>(t).Fixture().Source(L"sub"));
                  },
                  {L"old.txt", L"other\\old.txt"}, false},
        DoubtCase{"SubfolderListingBrokeOff",
                  [](MirrorTest& t, ScriptedSource& s, ScriptedTarget&, TreeCopyJob&) {
                      s.brokenOff.insert(static_cast<DoubtTable&>(t).Fixture().Source(L"sub"));
                  },
                  {L"old.txt", L"other\\old.txt"}, false},
        DoubtCase{"TopUnlistable",
                  [](MirrorTest& t, ScriptedSource& s, ScriptedTarget&, TreeCopyJob&) {
                      s.unlistable.insert(static_cast<DoubtTable&>(t).Fixture().Source());
                  },
                  {}, false},
        DoubtCase{"TargetFolderIsALink",
                  [](MirrorTest& t, ScriptedSource&, ScriptedTarget& target, TreeCopyJob&) {
                      target.links.insert(static_cast<DoubtTable&>(t).Fixture().Target(L"sub"));
                  },
                  {L"old.txt", L"other\\old.txt"}, false, 1},
        DoubtCase{"Cancelled", [](MirrorTest&, ScriptedSource&, ScriptedTarget&, TreeCopyJob&) {}, {}, true},
        DoubtCase{"AFileNotCopied",
                  [](MirrorTest&, ScriptedSource&, ScriptedTarget&, TreeCopyJob& job) {
                      job.collaborators.copyFile = HeldOpen;
                      job.options.ignoreErrors = true;
                      job.options.retries = 0;
                  },
                  {L"old.txt", L"sub\\old.txt", L"other\\old.txt"}, false, 1}),
    [](const testing::TestParamInfo<DoubtCase>& info) { return std::string(info.param.name); });

// ---- The guard ----------------------------------------------------------------

struct GuardCase {
    const char* name;
    int sourceFiles;   // the files both have, the same
    int changedFiles;  // the files both have, changed in the source
    int extraFiles;    // the files only the target has
    bool confirmed;    // /f
    bool held;
    bool mirror = true;  // else update mode (/u), which removes nothing
};

class GuardTable : public MirrorTest, public testing::WithParamInterface<GuardCase> {};

// More than 10 files and more than half of the target's files replaced or
// removed: nothing at all is written, not even the new file, and the outcome
// says why, unless the run was confirmed. A first run into an empty target
// is never held.
TEST_P(GuardTable, HoldsARunThatWouldChangeMostOfTheTarget) {
    const GuardCase& c = GetParam();
    job.options.mirror = c.mirror;
    job.options.update = !c.mirror;
    for (int i = 0; i < c.sourceFiles; ++i) {
        WriteFileText(fx.Source(L"s" + std::to_wstring(i) + L".txt"), "s");
        WriteFileText(fx.Target(L"s" + std::to_wstring(i) + L".txt"), "s");
    }
    for (int i = 0; i < c.changedFiles; ++i) {
        WriteFileText(fx.Source(L"c" + std::to_wstring(i) + L".txt"), "changed");
        WriteFileText(fx.Target(L"c" + std::to_wstring(i) + L".txt"), "old");
    }
    for (int i = 0; i < c.extraFiles; ++i) WriteFileText(fx.Target(L"x" + std::to_wstring(i) + L".txt"), "x");
    WriteFileText(fx.Source(L"new.txt"), "new");
    job.options.mirrorConfirmed = c.confirmed;
    const Tree before = TreeFixture::ReadTree(fx.Target());

    Run();

    EXPECT_EQ(job.outcome.guardHeld, c.held);
    if (c.held) {
        EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), before) << "a held run wrote into the target";
        EXPECT_EQ(job.outcome.guardText,
                  L"Nothing was written: the run would have replaced " + std::to_wstring(c.changedFiles) +
                      L" and removed " + std::to_wstring(c.mirror ? c.extraFiles : 0) + L" of the target's " +
                      std::to_wstring(c.sourceFiles + c.changedFiles + c.extraFiles) +
                      L" files. Check the source; /f confirms.");
        return;
    }
    EXPECT_EQ(ReadFileText(fx.Target(L"new.txt")), "new");
    EXPECT_EQ(job.outcome.filesRemoved, c.mirror ? c.extraFiles : 0);
    if (c.changedFiles > 0) EXPECT_EQ(ReadFileText(fx.Target(L"c0.txt")), "changed");
    if (c.extraFiles > 0) EXPECT_EQ(PathAttributes(fx.Target(L"x0.txt")) == INVALID_FILE_ATTRIBUTES, c.mirror);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardTable,
    testing::Values(GuardCase{"MostAndMoreThanTen", 9, 0, 11, false, true},
                    GuardCase{"EmptySource", 0, 0, 11, false, true},
                    GuardCase{"Confirmed", 9, 0, 11, true, false},
                    GuardCase{"TenAreFew", 0, 0, 10, false, false},
                    GuardCase{"HalfIsNotMore", 11, 0, 11, false, false},
                    GuardCase{"ElevenReplacedInUpdateMode", 9, 11, 0, false, true, false},
                    GuardCase{"TenReplacedAreFew", 0, 10, 0, false, false, false},
                    GuardCase{"ReplacedAndRemovedTogether", 8, 6, 6, false, true},
                    GuardCase{"ReplacedAndRemovedConfirmed", 8, 6, 6, true, false},
                    GuardCase{"FirstRunIntoAnEmptyTarget", 0, 0, 0, false, false}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// ---- Links, failures, folder times -----------------------------------------------

// A link the source lacks is moved as itself, never entered; deleted once
// aged, the link goes and what it led to stays.
TEST_F(MirrorTest, ALinkIsMovedAndDeletedAsItselfNeverEntered) {
    Make(fx.Source(), {{L"a.txt", "a"}});
    Make(fx.Target(), {{L"linked\\", ""}, {L"linked\\inside.txt", "precious"}});
    entries.linkNames = {L"linked"};
    job.options.mirrorKeepDays = 0;

    Run();

    EXPECT_EQ(job.outcome.foldersRemoved, 1);
    EXPECT_EQ(job.outcome.filesRemoved, 0);
    EXPECT_TRUE(Noted(L"Removed: " + fx.ShownTarget() + L"\\linked\\ (a link, moved as itself) => "));
    for (const std::wstring& pattern : entries.listed)
        EXPECT_EQ(pattern.find(L"\\linked\\"), std::wstring::npos) << "entered: " << WideToUtf8(pattern);
    for (const std::wstring& path : entries.deleted)
        EXPECT_EQ(path.find(L"\\linked\\"), std::wstring::npos) << "deleted below the link: " << WideToUtf8(path);
    EXPECT_EQ(ReadFileText(entries.beyond + L"\\inside.txt"), "precious");
    EXPECT_EQ(PathAttributes(RemovalFolder()), INVALID_FILE_ATTRIBUTES);
}

// A real link of the file system below Wine, to a folder outside the
// target: Wine opens and renames only what such a link leads to, so the
// link is not moved and what it leads to stays where it is, also when the
// removal folder keeps nothing (/m:0). (Windows moves the link itself:
// docs/MANUAL-TEST-PLAN.md checks that.)
TEST(MirrorLinks, WhatALinkLeadsToIsNeverMovedAlong) {
    const std::wstring area = L"\\\\?\\" + WindowsPathOf(VANTOREL_LINK_AREA);
    ASSERT_NE(PathAttributes(area + L"\\target\\linked") & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
        << "no link at " << VANTOREL_LINK_AREA << "/target/linked: run through ctest";
    TreeFixture fx;
    TreeCopyJob job;
    job.devicePath = fx.DevicePath();
    job.options.mirror = true;
    job.options.mirrorKeepDays = 0;
    std::vector<std::wstring> notes;
    job.collaborators.note = [&notes](const std::wstring& line) { notes.push_back(line); };

    CopyTree(job, TreeFixture::kShownSource, area + L"\\target");

    EXPECT_EQ(ReadFileText(area + L"\\outside\\p.txt"), "precious\n");
    EXPECT_NE(PathAttributes(area + L"\\target\\linked") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(job.outcome.removalsFailed, 1);
    EXPECT_EQ(job.outcome.foldersRemoved, 0);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0], L"Not removed: " + (area + L"\\target\\linked\\").substr(4) +
                            L": a link this system cannot move as itself; what it leads to stays");
}

// An entry that cannot be moved stays, is logged and counted; the others go.
TEST_F(MirrorTest, AnEntryThatCannotBeMovedStaysAndIsLogged) {
    Make(fx.Source(), {{L"a.txt", "a"}});
    Make(fx.Target(), {{L"held.txt", "h"}, {L"old.txt", "o"}});
    entries.failMoves[L"held.txt"] = ERROR_SHARING_VIOLATION;

    Run();

    EXPECT_EQ(job.outcome.filesRemoved, 1);
    EXPECT_EQ(job.outcome.removalsFailed, 1);
    EXPECT_EQ(ReadFileText(fx.Target(L"held.txt")), "h");
    EXPECT_EQ(Removed(), (Tree{{L"old.txt", "o"}}));
    EXPECT_TRUE(Noted(L"Not removed: " + fx.ShownTarget() + L"\\held.txt: error code 32"));
}

// Taking an entry out of a folder keeps the look the folder took from its source.
TEST_F(MirrorTest, AFolderThatLostEntriesKeepsItsSourceFoldersTimes) {
    Make(fx.Source(), {{L"sub\\", ""}, {L"sub\\a.txt", "a"}});
    Make(fx.Target(), {{L"sub\\", ""}, {L"sub\\old.txt", "o"}});
    SetLastWrite(fx.Source(L"sub"), 130000000000000000ull);

    Run();

    ASSERT_EQ(job.outcome.filesRemoved, 1);
    EXPECT_EQ(LastWrite(fx.Target(L"sub")), 130000000000000000ull);
}

// ---- Aging ----------------------------------------------------------------------

std::wstring RunNameDaysAgo(int days) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    const uint64_t ticks = FileTimeTicks(file) - static_cast<uint64_t>(days) * 24 * 3600 * 10000000ull;
    const FILETIME then = TicksFileTime(ticks);
    SYSTEMTIME time;
    FileTimeToSystemTime(&then, &time);
    return RemovalRunName(time);
}

struct AgingCase {
    const char* name;
    int keepDays;
    std::set<int> kept;  // of the runs 40 and 5 days old
    bool thisRunKept;
};

class AgingTable : public MirrorTest, public testing::WithParamInterface<AgingCase> {};

// At the end of a mirror run the run folders older than the days kept are
// deleted, at 0 days this run's too; what is not a run folder stays.
TEST_P(AgingTable, DeletesTheRunsOlderThanTheDaysKept) {
    const AgingCase& c = GetParam();
    Make(fx.Source(), {{L"a.txt", "a"}});
    Make(fx.Target(), {{L"old.txt", "o"}});
    const std::wstring removal = std::wstring(kRemovalFolder) + L"\\";
    const std::map<int, std::wstring> earlier{{40, RunNameDaysAgo(40)}, {5, RunNameDaysAgo(5)}};
    for (const auto& [days, name] : earlier) Make(fx.Target(), {{removal + name + L"\\sub\\x.txt", "x"}});
    Make(fx.Target(), {{removal + L"notes\\n.txt", "n"}});
    job.options.mirrorKeepDays = c.keepDays;

    Run();

    std::vector<std::wstring> runs = Runs();
    for (const auto& [days, name] : earlier) {
        const bool kept = std::find(runs.begin(), runs.end(), name) != runs.end();
        EXPECT_EQ(kept, c.kept.count(days) == 1) << days << " days";
        runs.erase(std::remove(runs.begin(), runs.end(), name), runs.end());
        if (!kept) {
            EXPECT_TRUE(Noted(L"Removal folder deleted after ")) << days << " days";
        }
    }
    EXPECT_EQ(runs.size(), c.thisRunKept ? 1u : 0u);
    EXPECT_EQ(ReadFileText(fx.Target(removal + L"notes\\n.txt")), "n");
    EXPECT_EQ(PathAttributes(fx.Target(L"old.txt")), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgingTable,
                         testing::Values(AgingCase{"Month", 30, {5}, true}, AgingCase{"AtOnce", 0, {}, false},
                                         AgingCase{"TenYears", 3650, {5, 40}, true}),
                         [](const testing::TestParamInfo<AgingCase>& info) { return std::string(info.param.name); });

// The removal folder is hidden, and gone again when /m:0 leaves it empty.
TEST_F(MirrorTest, TheRemovalFolderIsHiddenAndGoneWhenEmptied) {
    Make(fx.Source(), {{L"a.txt", "a"}});
    Make(fx.Target(), {{L"old.txt", "o"}});
    Run();
    const DWORD attributes = PathAttributes(RemovalFolder());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);

    WriteFileText(fx.Target(L"old2.txt"), "o");
    job.options.mirrorKeepDays = 0;
    job.outcome = {};
    Run();
    EXPECT_EQ(job.outcome.filesRemoved, 1);
    EXPECT_EQ(PathAttributes(RemovalFolder()), INVALID_FILE_ATTRIBUTES);
}

TEST(RemovalRunName, ReadsBackWhatItWritesAndNothingElse) {
    const SYSTEMTIME time{2026, 12, 0, 13, 22, 15, 3, 0};
    EXPECT_EQ(RemovalRunName(time), L"2026-12-13 22-15-03");
    for (const wchar_t* name : {L"2026-12-13 22-15-03", L"2026-12-13 22-15-03 (2)"}) {
        SYSTEMTIME read{};
        ASSERT_TRUE(ReadRemovalRunName(name, &read)) << WideToUtf8(name);
        EXPECT_EQ(RemovalRunName(read), L"2026-12-13 22-15-03");
    }
    SYSTEMTIME read{};
    for (const wchar_t* name : {L"notes", L"2026-13-13 22-15-03", L"2026-12-13", L"2026-12-13 22-15-03x"})
        EXPECT_FALSE(ReadRemovalRunName(name, &read)) << WideToUtf8(name);
}

}  // namespace
