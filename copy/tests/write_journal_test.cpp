// What a killed run leaves half written in its target, and what the next
// run does with it: the journal of the files being written.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/file_ops.h"
#include "copy/tests/tree_fixture.h"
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
BOOL WINAPI HalfThenWait(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE, LPVOID, LPBOOL, DWORD flags) {
    const std::wstring at = EnvironmentValue(L"VANTOREL_KILL_AT");
    const std::wstring from = source;
    if (from.size() < at.size() || from.compare(from.size() - at.size(), at.size(), at) != 0)
        return CopyFileExW(source, target, nullptr, nullptr, nullptr, flags);
    const std::string content = ReadFileText(source);
    UniqueFileHandle file(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!file) return FALSE;
    DWORD written = 0;
    WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size() / 2), &written, nullptr);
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
};

class KilledRunTest : public testing::TestWithParam<KillCase> {};

// A program killed in the middle of a file leaves part of it: a small file
// under its own name, a large one under a temporary name. The next run into
// the same target removes exactly that, says so, and copies the file whole;
// files of the user that merely look like ours stay.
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
                                         KillCase{"LargeUnderATemporaryName", L"b.bin", true}),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// A journal left in the target by hand, as someone who may write there could.
class JournalEntries : public testing::Test {
protected:
    JournalEntries() { MakeFolder(fx.Target()); }
    void Journal(const std::string& lines, const wchar_t* name = L"~vantorel-00000001.journal") {
        WriteFileText(fx.Target(name), "vantorel write journal 1\n" + lines);
    }
    std::vector<std::wstring> Recover() {
        std::vector<std::wstring> removed;
        RemoveWhatKilledJobsLeft(fx.Target(), [&](const std::wstring& path) { removed.push_back(path); });
        return removed;
    }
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
    {
        UniqueFileHandle journal(CreateFileW(fx.Target(L"~vantorel-00000001.journal").c_str(), FILE_WRITE_ATTRIBUTES,
                                             0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(journal);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER hourAgo{{now.dwLowDateTime, now.dwHighDateTime}};
        hourAgo.QuadPart -= 3600ull * 10000000ull;
        const FILETIME written{hourAgo.LowPart, hourAgo.HighPart};
        ASSERT_TRUE(SetFileTime(journal.Get(), nullptr, nullptr, &written));
    }
    WriteFileText(fx.Target(L"later.bin"), "made since");

    EXPECT_TRUE(Recover().empty());
    EXPECT_EQ(ReadFileText(fx.Target(L"later.bin")), "made since");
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
