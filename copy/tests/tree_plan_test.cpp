// A run into a target that holds files already decides every action before it
// writes: the same walk counts what it would do (a dry run stops there), the
// copy then does it, and mirror mode keeps what it replaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/exclusions.h"
#include "copy/journal_format.h"
#include "copy/mirror_removal.h"
#include "copy/path_calls.h"
#include "copy/tests/tree_fixture.h"
#include "testing/files.h"
#include "testing/processes.h"
#include "testing/program_driver.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;
constexpr uint64_t kSecond = 10000000ull;

// Every name below a folder with its bytes, attributes and last-write time:
// a target that must stay as it was, name for name and byte for byte.
std::map<std::wstring, std::string> Everything(const std::wstring& folder) {
    std::map<std::wstring, std::string> all;
    for (const auto& [relative, content] : TreeFixture::ReadTree(folder)) {
        const std::wstring path = folder + L"\\" + relative;
        all[relative] = content + "|" + std::to_string(PathAttributes(path)) + "|" + std::to_string(LastWrite(path));
    }
    return all;
}

bool StartsWith(const std::wstring& line, const std::wstring& start) { return line.rfind(start, 0) == 0; }

class TreePlanTest : public testing::Test {
protected:
    TreePlanTest() {
        job.devicePath = fx.DevicePath();
        source.topFolder = fx.Source() + L"\\";
        job.collaborators.source = &source;
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
        MakeFolder(fx.Target());
    }
    // A file in both trees, the target's written `seconds` after the source's.
    void Both(const std::wstring& name, const std::string& source, const std::string& target, int64_t seconds = 0) {
        WriteFileText(fx.Source(name), source);
        WriteFileText(fx.Target(name), target);
        SetLastWrite(fx.Target(name), LastWrite(fx.Source(name)) + seconds * static_cast<int64_t>(kSecond));
    }
    void Run() { CopyTree(job, TreeFixture::kShownSource, fx.Target()); }
    std::vector<std::wstring> NotesStarting(const std::wstring& start) const {
        std::vector<std::wstring> found;
        for (const std::wstring& note : notes)
            if (StartsWith(note, start)) found.push_back(note);
        return found;
    }
    // The one run folder below the removal folder.
    std::wstring RunFolder() const {
        for (const auto& [relative, content] : TreeFixture::ReadTree(fx.Target(kRemovalFolder))) {
            SYSTEMTIME time;
            if (relative.back() == L'\\' && relative.find(L'\\') == relative.size() - 1 &&
                ReadRemovalRunName(relative.substr(0, relative.size() - 1), &time))
                return fx.Target(kRemovalFolder) + L"\\" + relative.substr(0, relative.size() - 1);
        }
        return {};
    }

    TreeFixture fx;
    ScriptedSource source;
    TreeCopyJob job;
    std::vector<std::wstring> notes;
};

// Each kind of decision, made by the dry run and by the mirror run alike: a
// new file, changed by size, by time beyond the 2 s that file systems keep and
// within it, newer in the target, unchanged, only in the target, left out,
// another letter case. The dry run leaves the target as it was, name for name
// and byte for byte (no journal, no removal folder, no times touched), notes
// each action, and counts what the mirror run then does.
TEST_F(TreePlanTest, TheDryRunDecidesWhatTheRunDoesAndWritesNothing) {
    WriteFileText(fx.Source(L"new.txt"), "new");
    Both(L"size.txt", "longer now", "short");
    Both(L"older.txt", "same", "fail", -10);
    Both(L"slack.txt", "same", "same", 1);
    Both(L"newer.txt", "same", "edit", 3600);
    Both(L"same.txt", "same", "same");
    Both(L"Case.TXT", "same", "same");
    WriteFileText(fx.Target(L"gone.txt"), "gone");
    WriteFileText(fx.Source(L"skip.tmp"), "left out");
    WriteFileText(fx.Target(L"keep.tmp"), "left out, never removed");
    Exclusions exclusions;
    exclusions.AddNames({L"*.tmp"});
    job.exclusions = &exclusions;
    job.options.mirror = true;
    job.options.dryRun = true;
    const auto before = Everything(fx.Target());

    Run();

    EXPECT_EQ(Everything(fx.Target()), before);
    const TreePlan plan = job.plan;
    EXPECT_EQ(plan.filesNew, 1);
    EXPECT_EQ(plan.bytesNew, 3);
    EXPECT_EQ(plan.filesReplaced, 3);  // size, older, newer
    EXPECT_EQ(plan.bytesReplaced, 10 + 4 + 4);
    EXPECT_EQ(job.outcome.filesUnchanged, 3);  // slack, same, Case
    EXPECT_EQ(plan.filesRemoved, 1);
    EXPECT_EQ(plan.targetFiles, 8);
    EXPECT_EQ(job.outcome.filesExcluded, 1);
    EXPECT_FALSE(job.outcome.guardHeld);
    const std::wstring target = fx.ShownTarget() + L"\\";
    EXPECT_EQ(NotesStarting(L"Would copy: "),
              (std::vector<std::wstring>{L"Would copy: Z:\\src\\new.txt => " + target + L"new.txt (3.000 B)"}));
    EXPECT_EQ(NotesStarting(L"Would replace: ").size(), 3u);
    EXPECT_EQ(NotesStarting(L"Would replace: Z:\\src\\newer.txt => " + target + L"newer.txt (4.000 B), newer in the target").size(), 1u);
    EXPECT_EQ(NotesStarting(L"Would remove: "), (std::vector<std::wstring>{L"Would remove: " + target + L"gone.txt"}));

    // The run itself does what the dry run said, and keeps what it replaces.
    job = TreeCopyJob{};
    job.devicePath = fx.DevicePath();
    job.collaborators.source = &source;
    job.exclusions = &exclusions;
    job.options.mirror = true;
    notes.clear();
    job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };

    Run();

    EXPECT_EQ(job.outcome.counters.files, plan.filesNew + plan.filesReplaced);
    EXPECT_EQ(job.outcome.counters.bytes, plan.bytesNew + plan.bytesReplaced);
    EXPECT_EQ(job.outcome.filesUnchanged, 3);
    EXPECT_EQ(job.outcome.filesRemoved, plan.filesRemoved);
    EXPECT_EQ(job.outcome.filesReplaced, plan.filesReplaced);
    EXPECT_EQ(ReadFileText(fx.Target(L"newer.txt")), "same");
    const std::wstring kept = RunFolder();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(TreeFixture::ReadTree(kept), (Tree{{L"gone.txt", "gone"}, {L"newer.txt", "edit"},
                                                  {L"older.txt", "fail"}, {L"size.txt", "short"}}));
    EXPECT_EQ(ReadFileText(fx.Target(L"keep.tmp")), "left out, never removed");
    EXPECT_EQ(NotesStarting(L"Replaced: " + target + L"newer.txt (newer in the target); the old version is kept as ").size(),
              1u);
}

// A replaced file keeps its attributes where it is kept; update mode without
// mirror replaces in place as before, and says when the target was newer.
TEST_F(TreePlanTest, WhatMirrorModeReplacesIsKeptAsItWas) {
    Both(L"locked.txt", "new", "old", -10);
    SetPathAttributes(fx.Target(L"locked.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    job.options.mirror = true;
    job.options.overwriteReadOnly = true;

    Run();

    EXPECT_EQ(ReadFileText(fx.Target(L"locked.txt")), "new");
    const std::wstring kept = RunFolder() + L"\\locked.txt";
    EXPECT_EQ(ReadFileText(kept), "old");
    EXPECT_EQ(PathAttributes(kept) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(job.outcome.filesReplaced, 1);

    TreeFixture plain;
    WriteFileText(plain.Source(L"a.txt"), "source");
    MakeFolder(plain.Target());
    WriteFileText(plain.Target(L"a.txt"), "edited in the backup");
    SetLastWrite(plain.Target(L"a.txt"), LastWrite(plain.Source(L"a.txt")) + 3600 * kSecond);
    TreeCopyJob update;
    update.devicePath = plain.DevicePath();
    update.options.update = true;
    std::vector<std::wstring> said;
    update.collaborators.note = [&said](const std::wstring& line) { said.push_back(line); };
    CopyTree(update, TreeFixture::kShownSource, plain.Target());
    EXPECT_EQ(ReadFileText(plain.Target(L"a.txt")), "source");
    EXPECT_EQ(PathAttributes(plain.Target(kRemovalFolder)), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(update.outcome.filesReplaced, 0);
    EXPECT_NE(std::find(said.begin(), said.end(), L"Replaced: " + plain.ShownTarget() + L"\\a.txt (newer in the target)"),
              said.end());
}

// A target that is the source's image already: the deciding walk is the
// whole run; it reports what it found, and writes nothing (the removal
// folder of earlier runs still ages).
TEST_F(TreePlanTest, AnUpToDateTargetIsOnlyListed) {
    Both(L"a.txt", "same", "same");
    MakeFolder(fx.Source(L"sub"));
    MakeFolder(fx.Target(L"sub"));
    Both(L"sub\\b.txt", "same", "same");
    SetLastWrite(fx.Target(L"sub"), LastWrite(fx.Source(L"sub")));
    job.options.mirror = true;
    RecordingProgress progress;
    job.collaborators.progress = &progress;
    const auto before = Everything(fx.Target());

    Run();

    EXPECT_EQ(job.outcome.filesUnchanged, 2);
    EXPECT_EQ(job.outcome.counters.dirs, 1);
    EXPECT_TRUE(job.plan.NothingToWrite());
    EXPECT_EQ(Everything(fx.Target()), before);
    EXPECT_EQ(progress.decided, 2);
    // No file was handed out: each was decided once, never copied.
    EXPECT_TRUE(std::none_of(progress.events.begin(), progress.events.end(),
                             [](const std::wstring& e) { return StartsWith(e, L"file: ") || StartsWith(e, L"unchanged: "); }));
}

// ---- A kill between moving the old version aside and the new copy's rename ----

// The target's entries as the file system moves them, but the move of a.bin
// into the removal folder, after which the program waits to be killed.
class KilledAfterMovingAside : public TargetEntries {
public:
    DWORD Move(const std::wstring& from, const std::wstring& to) const override {
        const DWORD error = FileSystemTargetEntries().Move(from, to);
        if (to.find(kRemovalFolder) != std::wstring::npos && from.size() > 6 &&
            from.compare(from.size() - 6, 6, L"\\a.bin") == 0) {
            WriteWholeFile(EnvironmentValue(L"VANTOREL_KILL_READY"), "moved aside");
            Sleep(INFINITE);
        }
        return error;
    }
};

// Run by the test below as a program of its own, which it kills.
TEST(KilledReplacement, DISABLED_ChildMovesAsideUntilKilled) {
    KilledAfterMovingAside entries;
    TreeCopyJob job;
    job.devicePath = EnvironmentValue(L"VANTOREL_KILL_DEVICE");
    job.collaborators.targetEntries = &entries;
    job.options.mirror = true;
    CopyTree(job, L"Z:\\src", EnvironmentValue(L"VANTOREL_KILL_TARGET"));
    ADD_FAILURE() << "the copy ended: it was to be killed";
}

// Killed with the old version moved aside and the new copy not yet under its
// name: nothing is lost. The old version is where a mirror run keeps it, the
// journal named it, and the next run copies the file and says what it found.
TEST(KilledReplacement, NothingIsLostAndTheNextRunCompletesIt) {
    TreeFixture fx;
    WriteFileText(fx.Source(L"a.bin"), "the new version");
    WriteFileText(fx.Source(L"b.bin"), "b");
    MakeFolder(fx.Target());
    WriteFileText(fx.Target(L"a.bin"), "the old version");
    SetLastWrite(fx.Target(L"a.bin"), LastWrite(fx.Source(L"a.bin")) - 3600 * kSecond);
    WriteFileText(fx.Target(L"b.bin"), "b");
    SetLastWrite(fx.Target(L"b.bin"), LastWrite(fx.Source(L"b.bin")));

    const std::wstring ready = fx.Root() + L"\\child-ready";
    SetEnvironmentVariableW(L"VANTOREL_KILL_READY", ready.c_str());
    SetEnvironmentVariableW(L"VANTOREL_KILL_DEVICE", fx.DevicePath().c_str());
    SetEnvironmentVariableW(L"VANTOREL_KILL_TARGET", fx.Target().c_str());
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(program) +
                               L"\" --gtest_also_run_disabled_tests --gtest_filter=KilledReplacement.DISABLED_*";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
    UniqueKernelHandle child(started.hProcess), childThread(started.hThread);
    const bool movedAside =
        WaitUntil([&] { return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    TerminateProcess(child.Get(), 9);
    WaitForSingleObject(child.Get(), 30000);
    ASSERT_TRUE(movedAside) << "the child did not come to the move";

    // The kill left the name free and the old version kept.
    EXPECT_EQ(PathAttributes(fx.Target(L"a.bin")), INVALID_FILE_ATTRIBUTES);
    std::wstring kept;
    for (const auto& [relative, content] : TreeFixture::ReadTree(fx.Target(kRemovalFolder)))
        if (content == "the old version") kept = relative;
    ASSERT_FALSE(kept.empty()) << "the old version was lost";

    TreeCopyJob next;
    next.devicePath = fx.DevicePath();
    next.options.mirror = true;
    std::vector<std::wstring> notes;
    next.collaborators.note = [&notes](const std::wstring& line) { notes.push_back(line); };
    CopyTree(next, TreeFixture::kShownSource, fx.Target());

    EXPECT_EQ(ReadFileText(fx.Target(L"a.bin")), "the new version");
    EXPECT_EQ(ReadFileText(fx.Target(kRemovalFolder) + L"\\" + kept), "the old version");
    EXPECT_EQ(next.outcome.counters.files, 1);
    const std::wstring said = L"A run that was killed had moved the file aside before its new copy took its place: " +
                              fx.ShownTarget() + L"\\a.bin (the old version is kept as " + kRemovalFolder + L"\\";
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::wstring& n) { return StartsWith(n, said); }))
        << WideToUtf8(said);
    for (const auto& [relative, content] : TreeFixture::ReadTree(fx.Target()))
        EXPECT_FALSE(IsJournalName(relative.substr(relative.rfind(L'\\') + 1))) << WideToUtf8(relative);
}

}  // namespace
