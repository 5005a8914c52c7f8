// What a killed run leaves half written in its target, and what the next
// run does with it: the journal of the files being written.
#include <gtest/gtest.h>


#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/tests/tree_fixture.h"
#include "copy/journal_recovery.h"
#include "copy/write_journal.h"
#include "testing/files.h"
#include "testing/processes.h"
#include "testing/program_driver.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

std::string Bytes(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 97);
    return bytes;
}

constexpr uint64_t kSecond = 10000000ull;

uint64_t CurrentTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
}

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::vector<std::wstring> JournalsIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& [name, content] : TreeFixture::ReadTree(folder))
        if (IsJournalName(name)) names.push_back(name);
    return names;
}

// The copy of the child below: each file whole, but the one named in
// VANTOREL_KILL_AT, of which half is written before it waits to be killed.
// As on Windows, the progress routine hears of the new file before any of
// its data is written (Wine's own copy never calls it). With
// VANTOREL_KILL_SLOWLY, from a slow source: the half comes in pieces over
// some seconds, and the progress routine is never called, as under Wine.
BOOL WINAPI HalfThenWait(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL,
                         DWORD flags) {
    const std::wstring at = EnvironmentValue(L"VANTOREL_KILL_AT");
    const std::wstring from = source;
    if (from.size() < at.size() || from.compare(from.size() - at.size(), at.size(), at) != 0)
        return CopyFileExW(source, target, nullptr, nullptr, nullptr, flags);
    const std::string content = ReadFileText(source);
    UniqueFileHandle file(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!file) return FALSE;
    const bool slowly = !EnvironmentValue(L"VANTOREL_KILL_SLOWLY").empty();
    LARGE_INTEGER total{}, none{};
    total.QuadPart = static_cast<LONGLONG>(content.size());
    if (progress && !slowly)
        progress(total, none, total, none, 1, CALLBACK_STREAM_SWITCH, nullptr, file.Get(), data);
    const int pieces = slowly ? 8 : 1;
    const size_t piece = content.size() / 2 / pieces;
    for (int i = 0; i < pieces; ++i) {
        if (slowly) Sleep(400);
        DWORD written = 0;
        WriteFile(file.Get(), content.data() + i * piece, static_cast<DWORD>(piece), &written, nullptr);
    }
    WriteWholeFile(EnvironmentValue(L"VANTOREL_KILL_READY"), "half written");
    Sleep(INFINITE);
    return FALSE;
}

// Run by the test below as a program of its own, which it kills.
TEST(KilledRun, DISABLED_ChildCopiesUntilKilled) {
    TreeCopyJob job;
    job.collaborators.copyFile = HalfThenWait;
    job.devicePath = EnvironmentValue(L"VANTOREL_KILL_DEVICE");
    job.options.temporaryFromBytes = 256 * 1024;
    CopyTree(job, L"Z:\\src", EnvironmentValue(L"VANTOREL_KILL_TARGET"));
    ADD_FAILURE() << "the copy ended: it was to be killed";
}

struct KillCase {
    const char* name;
    const wchar_t* killedAt;   // the file being written when the program is killed
    bool underTemporaryName;   // how it was being written
    bool slowly = false;       // over more than 3 s, the system's copy telling nothing meanwhile
};

class KilledRunTest : public testing::TestWithParam<KillCase> {};

// A program killed in the middle of a file leaves part of it: a small file
// under its own name, a large one under a temporary name. The next run into
// the same target removes exactly that, says so, and copies the file whole;
// files of the user that merely look like ours stay. A small file that was
// written for seconds after the journal's last file line, with no identity
// noted, is still known as half written: the journal notes while copies run.
TEST_P(KilledRunTest, NextRunRemovesWhatWasHalfWrittenAndCopiesItWhole) {
    TreeFixture fx;
    const Tree source = {{L"a.bin", Bytes(250000, 'a')}, {L"b.bin", Bytes(300000, 'b')},
                         {L"c.bin", Bytes(1000, 'c')}};
    for (const auto& [name, content] : source) WriteFileText(fx.Source(name), content);
    MakeFolder(fx.Target());
    const Tree users = {{L"~vantorel0000ABCD.tmp", "the user's"}, {L"~VANTOREL-0000ABCD.JOURNAL", "the user's too"}};
    for (const auto& [name, content] : users) WriteFileText(fx.Target(name), content);

    const std::wstring ready = fx.Root() + L"\\child-ready";
    SetEnvironmentVariableW(L"VANTOREL_KILL_AT", GetParam().killedAt);
    SetEnvironmentVariableW(L"VANTOREL_KILL_SLOWLY", GetParam().slowly ? L"1" : nullptr);
    SetEnvironmentVariableW(L"VANTOREL_KILL_READY", ready.c_str());
    SetEnvironmentVariableW(L"VANTOREL_KILL_DEVICE", fx.DevicePath().c_str());
    SetEnvironmentVariableW(L"VANTOREL_KILL_TARGET", fx.Target().c_str());
    std::wstring commandLine = L"\"" + ThisProgram() +
                               L"\" --gtest_also_run_disabled_tests --gtest_filter=KilledRun.DISABLED_ChildCopiesUntilKilled";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
    UniqueKernelHandle child(started.hProcess), childThread(started.hThread);
    const bool halfWritten = WaitUntil([&] { return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                       60000);
    TerminateProcess(child.Get(), 9);
    WaitForSingleObject(child.Get(), 30000);
    ASSERT_TRUE(halfWritten) << "the child did not come to the file";

    // What the kill left: part of the file, and the journal naming it
    // (beside the user's file of a journal's name).
    const Tree left = TreeFixture::ReadTree(fx.Target());
    ASSERT_EQ(JournalsIn(fx.Target()).size(), 2u);
    bool partial = false;
    for (const auto& [name, content] : left) {
        const bool temporary = name.rfind(L"~vantorel", 0) == 0 && !users.count(name);
        if (GetParam().underTemporaryName ? temporary : name == GetParam().killedAt)
            partial = content.size() < source.at(GetParam().killedAt).size();
    }
    ASSERT_TRUE(partial) << "no half file left";
    // The journal names which file the half one is, as the system made it.
    bool identified = false;
    for (const std::wstring& name : JournalsIn(fx.Target())) {
        if (users.count(name)) continue;
        for (const std::string& line : SplitLines(ReadFileText(fx.Target(name)))) {
            const size_t blank = line.find(' ');
            if (line.empty() || line[0] != '=' || blank == std::string::npos) continue;
            const std::wstring path = Utf8ToWide(line.substr(blank + 1));
            identified |= GetParam().underTemporaryName ? IsTemporaryCopyName(path) : path == GetParam().killedAt;
        }
    }
    EXPECT_EQ(identified, !GetParam().slowly);

    TreeCopyJob job;
    job.devicePath = fx.DevicePath();
    job.overwriteAnswer = Answer::NoToAll;  // as unattended: an existing file is kept
    std::vector<std::wstring> notes;
    job.collaborators.note = [&](const std::wstring& line) { notes.push_back(line); };
    CopyTree(job, TreeFixture::kShownSource, fx.Target());

    Tree expected = source;
    expected.insert(users.begin(), users.end());
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), expected);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].rfind(L"Removed what a run that was killed left half written: " + fx.ShownTarget() + L"\\", 0),
              0u)
        << WideToUtf8(notes[0]);
    // The files copied whole before the kill are kept: all it left but the journal and the half file.
    EXPECT_EQ(job.outcome.filesKept, static_cast<int64_t>(left.size() - users.size() - 2));
}

INSTANTIATE_TEST_SUITE_P(Files, KilledRunTest,
                         testing::Values(KillCase{"SmallUnderItsName", L"a.bin", false},
                                         KillCase{"LargeUnderATemporaryName", L"b.bin", true},
                                         KillCase{"SmallWrittenSlowlyUntold", L"a.bin", false, true}),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// A journal left in the target by hand, as someone who may write there could.
class JournalEntries : public testing::Test {
protected:
    JournalEntries() { MakeFolder(fx.Target()); }
    void Journal(const std::string& lines, const wchar_t* name = L"~vantorel-00000001.journal") {
        WriteFileText(fx.Target(name), "vantorel write journal 1\n" + lines);
    }
    // The paths removed; every note in `notes`.
    std::vector<std::wstring> Recover(const FileFacts& facts = FileSystemFileFacts()) {
        std::vector<std::wstring> removed;
        notes.clear();
        RemoveWhatKilledJobsLeft(
            fx.Target(),
            [&](const JournalNote& note) {
                notes.push_back(note.text + note.path + note.after);
                if (note.text.rfind(L"Removed", 0) == 0) removed.push_back(note.path);
            },
            facts);
        return removed;
    }
    std::vector<std::wstring> notes;
    TreeFixture fx;
};

// Only a begun and unended file below the target that was there when the
// journal was last written is removed; nothing outside, nothing through a
// stream, and nothing made later by someone else.
TEST_F(JournalEntries, OnlyUnfinishedFilesBelowTheTargetGo) {
    MakeFolder(fx.Target(L"sub"));
    for (const wchar_t* name : {L"half.bin", L"sub\\half.bin", L"done.bin", L"ads.bin"})
        WriteFileText(fx.Target(name), "x");
    WriteFileText(fx.Root() + L"\\outside.bin", "outside");
    Journal("+half.bin\n+sub\\half.bin\n+done.bin\n-done.bin\n+..\\outside.bin\n+" + WideToUtf8(fx.Root()) +
            "\\outside.bin\n+ads.bin:stream\n+sub\\..\\done.bin\n+missing.bin\n+cut");

    const std::vector<std::wstring> removed = Recover();

    EXPECT_EQ(removed, (std::vector<std::wstring>{fx.Target(L"half.bin"), fx.Target(L"sub\\half.bin")}));
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), (Tree{{L"sub\\", ""}, {L"done.bin", "x"}, {L"ads.bin", "x"}}));
    EXPECT_EQ(ReadFileText(fx.Root() + L"\\outside.bin"), "outside");
}

// A running job holds its journal: another job into the same target leaves
// its files alone. A file that only has a journal's name is not ours.
TEST_F(JournalEntries, RunningJobsAndForeignFilesAreLeftAlone) {
    WriteFileText(fx.Target(L"busy.bin"), "being written");
    WriteFileText(fx.Target(L"~vantorel-0000000A.journal"), "notes of the user, not a journal");
    {
        WriteJournal running(fx.Target());
        running.Begin(fx.Target(L"busy.bin"));
        ASSERT_EQ(JournalsIn(fx.Target()).size(), 2u);
        EXPECT_TRUE(Recover().empty());
        EXPECT_EQ(ReadFileText(fx.Target(L"busy.bin")), "being written");
        EXPECT_EQ(JournalsIn(fx.Target()).size(), 2u);
    }
    // A job that ends removes its journal.
    EXPECT_EQ(JournalsIn(fx.Target()), std::vector<std::wstring>{L"~vantorel-0000000A.journal"});
    EXPECT_EQ(ReadFileText(fx.Target(L"~vantorel-0000000A.journal")), "notes of the user, not a journal");
}

// A file made after the journal's last line is not what the killed run left.
TEST_F(JournalEntries, FilesMadeAfterTheLastLineStay) {
    Journal("+later.bin\n");
    SetLastWrite(fx.Target(L"~vantorel-00000001.journal"), CurrentTime() - 3600 * kSecond);
    WriteFileText(fx.Target(L"later.bin"), "made since");

    EXPECT_TRUE(Recover().empty());
    EXPECT_EQ(ReadFileText(fx.Target(L"later.bin")), "made since");
}

// Times and identities as Windows keeps them, which Wine does not: a file
// rewritten in place keeps its identity and creation time, one made again
// under the same name within seconds gets the old one's creation time back.
class ScriptedFacts : public FileFacts {
public:
    std::optional<FoundFile> Look(const std::wstring& path) const override {
        const auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional<FoundFile>(it->second);
    }
    std::map<std::wstring, FoundFile> files;
};

constexpr uint64_t kBegun = 133000000000000000ull;  // a day in 2022
constexpr uint64_t kLastLine = kBegun + 600 * kSecond;
constexpr FileIdentity kMade{0x1234, 77}, kOther{0x1234, 78};

struct LeftCase {
    const char* name;
    const wchar_t* file;
    bool identityNoted;       // the journal has the file's "=" line (kMade)
    FileIdentity found;       // what is under the name now
    int64_t writtenAfterLastLine;  // seconds; negative: before
    LeftFile verdict;
};

class LeftFileTable : public JournalEntries, public testing::WithParamInterface<LeftCase> {};

// What a journal names as unfinished goes only when it is still the file the
// killed run was writing and nobody wrote to it since; the reason of each
// file kept is logged.
TEST_P(LeftFileTable, GoesOnlyWhenItIsStillTheKilledRunsFile) {
    const LeftCase& c = GetParam();
    WriteFileText(fx.Target(c.file), "left");
    const std::string path = WideToUtf8(c.file);
    char begun[40];
    snprintf(begun, sizeof begun, "@%016llX\n", static_cast<unsigned long long>(kBegun));
    Journal(begun + ("+" + path + "\n") + (c.identityNoted ? MadeLine(c.file, kMade) : std::string()));
    SetLastWrite(fx.Target(L"~vantorel-00000001.journal"), kLastLine);
    ScriptedFacts facts;
    facts.files[fx.Target(c.file)] = {c.found, kLastLine + c.writtenAfterLastLine * static_cast<int64_t>(kSecond)};

    const std::vector<std::wstring> removed = Recover(facts);

    const bool goes = c.verdict == LeftFile::kHalfWritten;
    EXPECT_EQ(removed.size(), goes ? 1u : 0u);
    EXPECT_EQ(GetFileAttributesW(fx.Target(c.file).c_str()) == INVALID_FILE_ATTRIBUTES, goes);
    ASSERT_EQ(notes.size(), 1u);
    if (!goes) {
        EXPECT_EQ(notes[0], L"Kept a file that a run which was killed was writing: " + fx.Target(c.file) + L" (" +
                                LeftFileReason(c.verdict) + L")");
    }
    EXPECT_TRUE(JournalsIn(fx.Target()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LeftFileTable,
    testing::Values(
        LeftCase{"HalfWrittenWhenKilled", L"a.txt", true, kMade, 1, LeftFile::kHalfWritten},
        LeftCase{"RewrittenInPlaceAfterTheKill", L"a.txt", true, kMade, 3600, LeftFile::kWrittenSince},
        LeftCase{"MadeAgainUnderItsNameWithinSeconds", L"a.txt", true, kOther, 1, LeftFile::kAnotherFile},
        LeftCase{"WholeButNotYetEndedKeepsItsSourcesTime", L"a.txt", true, kMade, -86400, LeftFile::kHalfWritten},
        LeftCase{"NoIdentityHalfWritten", L"a.txt", false, kOther, -5, LeftFile::kHalfWritten},
        LeftCase{"NoIdentityRewrittenAfterTheKill", L"a.txt", false, kOther, 3600, LeftFile::kWrittenSince},
        LeftCase{"NoIdentityOlderThanTheRun", L"a.txt", false, kOther, -86400, LeftFile::kOlderThanTheJob},
        // Under Wine a large file's times follow its last write, long after the journal's last line.
        LeftCase{"TemporaryWrittenLongAfterTheLastLine", L"~vantorel0000BEEF.tmp", false, kOther, 30,
                 LeftFile::kHalfWritten},
        LeftCase{"TemporaryOfAnotherFile", L"~vantorel0000BEEF.tmp", true, kOther, 0, LeftFile::kAnotherFile}),
    [](const testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.name); });

// A journal that could not be deleted is found again by the next run: the
// file it named, copied whole since, stays (its time is its source's, from
// before the killed run began).
TEST_F(JournalEntries, AJournalFoundAgainDoesNotRemoveTheWholeCopy) {
    const std::wstring whole = fx.Root() + L"\\whole.txt";
    WriteFileText(whole, "whole");
    SetLastWrite(whole, CurrentTime() - 86400 * kSecond);
    WriteFileText(fx.Target(L"a.txt"), "half");
    char begun[40];
    snprintf(begun, sizeof begun, "@%016llX\n", static_cast<unsigned long long>(CurrentTime() - 60 * kSecond));
    const std::string journal = begun + std::string("+a.txt\n");
    Journal(journal);
    EXPECT_EQ(Recover(), std::vector<std::wstring>{fx.Target(L"a.txt")});

    ASSERT_TRUE(CopyFileW(whole.c_str(), fx.Target(L"a.txt").c_str(), TRUE));  // the next run's copy
    Journal(journal);
    EXPECT_TRUE(Recover().empty());
    EXPECT_EQ(ReadFileText(fx.Target(L"a.txt")), "whole");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L"(it was last written before that run began)"), std::wstring::npos);
}

// A target where no journal can be made is said once, when the job ends; the
// copy goes on without it.
TEST(WriteJournalProblems, NoJournalIsSaidOnce) {
    TreeFixture fx;
    std::vector<std::wstring> notes;
    {
        WriteJournal journal(fx.Target(L"missing"), [&](const JournalNote& note) {
            notes.push_back(note.text + note.path + note.after);
        });
        journal.Begin(fx.Target(L"missing\\a.txt"));
        journal.End(fx.Target(L"missing\\a.txt"));
        journal.Begin(fx.Target(L"missing\\b.txt"));
        EXPECT_TRUE(notes.empty());
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind(L"No journal of the files being written could be made in: " + fx.Target(L"missing\\") +
                                 L" (error code " + ErrorCodeText(ERROR_PATH_NOT_FOUND) + L")",
                             0),
              0u)
        << WideToUtf8(notes[0]);
}

// Only a journal of this user, an administrator or the system makes files go
// (Wine keeps no owners of files: the decision is tested on its own).
TEST(JournalOwner, OnlyThisUserAdministratorsAndTheSystemAreTrusted) {
    auto wellKnown = [](WELL_KNOWN_SID_TYPE type) {
        std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
        DWORD size = static_cast<DWORD>(sid.size());
        EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
        return sid;
    };
    EXPECT_TRUE(IsTrustedOwner(wellKnown(WinBuiltinAdministratorsSid).data()));
    EXPECT_TRUE(IsTrustedOwner(wellKnown(WinLocalSystemSid).data()));
    EXPECT_FALSE(IsTrustedOwner(wellKnown(WinBuiltinUsersSid).data()));
    EXPECT_FALSE(IsTrustedOwner(wellKnown(WinWorldSid).data()));
    EXPECT_FALSE(IsTrustedOwner(wellKnown(WinAuthenticatedUserSid).data()));

    HANDLE raw = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw));
    UniqueKernelHandle token(raw);
    std::vector<BYTE> user(512);
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token.Get(), TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
    EXPECT_TRUE(IsTrustedOwner(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
}

}  // namespace
