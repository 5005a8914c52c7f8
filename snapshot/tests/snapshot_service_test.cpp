// The snapshot service against the stand-in tool and library (which copy the
// test drive T: under \\?\GLOBALROOT) and against a tool that prints a report
// chosen by the test.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "snapshot/held_snapshot.h"
#include "snapshot/library_thread.h"
#include "snapshot/snapshot_service.h"
#include "snapshot/tests/fake_edition.h"
#include "testing/file_tree.h"
#include "testing/files.h"
#include "testing/paths.h"
#include "testing/test_drive.h"
#include "win32/message_box.h"

namespace {


FixedEdition LibraryEdition() {  // 64-bit program on Vista and later: the library "snaphelpvista"
    FixedEdition edition;
    edition.nt6OrLater = true;
    edition.nt61OrLater = true;
    return edition;
}

// WOW64 is what moves the service from the library to the tool, as kSystems also shows from NT 6
// on.
FixedEdition ToolEdition() {  // 32-bit program on 64-bit Windows 7 workstation: snaphelp642008.exe
    FixedEdition edition = LibraryEdition();
    edition.wow64 = true;
    return edition;
}

class SnapshotServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // Records every status text in order, so tests can compare the whole sequence.
        status = [this](const std::wstring& text) { statusTexts.push_back(text); };
        standins = WindowsPathOf(VANTOREL_STANDIN_DIR) + L"\\";
        log = FreshTempFolder(L"service-log") + L"standin.log";
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_LOG", log.c_str());
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
        SetEnvironmentVariableW(L"VANTOREL_FAKE_OUTPUT", nullptr);
        SetEnvironmentVariableW(L"VANTOREL_FAKE_COMMAND_LINE", nullptr);
        drive = L"T:\\";
        ASSERT_TRUE(ResetStandinDrive("beta")) << "test drive T: is not mapped: run through ctest";
    }
    void TearDown() override {
        SetSnapshotComponentFolder(L"");
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    }

    std::vector<std::string> LogLines() { return ReadLines(log); }

    // A folder holding the report tool under the given tool name.
    std::wstring ReportToolFolder(const std::wstring& toolName, const std::string& output) {
        // The report tool is copied under the helper's file name so the service starts it as that
        // helper; the copy prints the text set in VANTOREL_FAKE_OUTPUT.
        std::wstring folder = FreshTempFolder(L"service-report tool");
        EXPECT_TRUE(CopyFileW((TestProgramFolder() + L"report_tool.exe").c_str(), (folder + toolName).c_str(), FALSE));
        SetEnvironmentVariableW(L"VANTOREL_FAKE_OUTPUT", Utf8ToWide(output).c_str());
        return folder;
    }

    std::vector<std::wstring> statusTexts;
    SnapshotSteps status;
    std::wstring standins, log, drive;
};

// --- the report ---

struct ReportCase {
    const char* name;
    std::string report;
    bool found;
    // Expected values after the parse; a failed parse may still leave an id it found, while the
    // device stays empty.
    std::string id, device;
};

class ReportTable : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportTable, FindsIdAndDevicePath) {
    const ReportCase& c = GetParam();
    // Both start as "stale" to show the parse writes them even when it finds nothing.
    std::string device = "stale", id = "stale";
    EXPECT_EQ(ParseSnapshotReport(c.report, device, id), c.found);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(device, c.device);
}

// As the cases show, the id is the token after the last "* SNAPSHOT ID = " that starts with a
// brace, and the device is the next \\?\GLOBALROOT token after a following "Shadow copy device
// name:". Tokens end at a blank outside quotes, so the id text {a "b c" d} yields {a, while the
// quoted blank in "x y" stays inside the device path.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTable,
    testing::Values(
        ReportCase{"Complete",
                   "* SNAPSHOT ID = {1-2} ...\r\nShadow copy device name: \\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy7\r\n",
                   true, "{1-2}", "\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy7"},
        ReportCase{"PathRunsToTheEnd", "* SNAPSHOT ID = {a}\nShadow copy device name: \\\\?\\GLOBALROOT\\D1", true, "{a}",
                   "\\\\?\\GLOBALROOT\\D1"},
        ReportCase{"LastMarkCounts",
                   "* SNAPSHOT ID = {old}\nShadow copy device name: \\\\?\\GLOBALROOT\\Old\n"
                   "* SNAPSHOT ID = {new}\nShadow copy device name: \\\\?\\GLOBALROOT\\New\n",
                   true, "{new}", "\\\\?\\GLOBALROOT\\New"},
        ReportCase{"NoMark", "SNAPSHOT ID = {a}\n", false, "", ""},
        ReportCase{"NoBrace", "* SNAPSHOT ID = none\n", false, "", ""},
        ReportCase{"IdAtTheEnd", "* SNAPSHOT ID = {a}", false, "{a}", ""},
        ReportCase{"IdWithoutDeviceName", "* SNAPSHOT ID = {a}\r\nsomething else\r\n", false, "{a}", ""},
        ReportCase{"DeviceNameBeforeTheId",
                   "Shadow copy device name: \\\\?\\GLOBALROOT\\X\n* SNAPSHOT ID = {a}\n", false, "{a}", ""},
        ReportCase{"NameMarkWithOtherPathTakesTheNextGlobalRoot",
                   "* SNAPSHOT ID = {a}\nShadow copy device name: \\\\?\\Volume{v}\\\nlater \\\\?\\GLOBALROOT\\Dev\n",
                   true, "{a}", "\\\\?\\GLOBALROOT\\Dev"},
        ReportCase{"NameMarkWithoutAnyGlobalRoot",
                   "* SNAPSHOT ID = {a}\nShadow copy device name: \\\\?\\Volume{v}\\\n", false, "{a}", ""},
        ReportCase{"QuotesKeepBlanksInTokens",
                   "* SNAPSHOT ID = {a \"b c\" d}\nShadow copy device name: \\\\?\\GLOBALROOT\\\"x y\"z w\n", true,
                   "{a", "\\\\?\\GLOBALROOT\\\"x y\"z"},
        ReportCase{"QuotedIdEnd", "* SNAPSHOT ID = {\"a b\"}\nShadow copy device name: \\\\?\\GLOBALROOT\\V\n", true,
                   "{\"a b\"}", "\\\\?\\GLOBALROOT\\V"}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// --- which drive gets a shadow copy ---

TEST_F(SnapshotServiceTest, SourcesWithoutReadyDriveGetNothing) {
    // None of these names a ready drive letter (Q: is taken to be unmapped here), so nothing is
    // run, logged or reported, and the creation is not counted as failed.
    FixedEdition edition = LibraryEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(standins);
    for (const wchar_t* source : {L"", L"c", L"\\\\server\\share\\x", L"1:\\data", L"Q:\\data\\"}) {
        HeldSnapshot shadow;
        ShadowCreation creation;
        CreateShadow(source, status, shadow, &creation);
        EXPECT_FALSE(creation.failed) << source;
        EXPECT_EQ(shadow.DevicePath(), L"") << source;
        EXPECT_EQ(shadow.SnapshotId(), "") << source;
        EXPECT_FALSE(shadow.Held()) << source;
    }
    EXPECT_TRUE(statusTexts.empty());
    EXPECT_TRUE(LogLines().empty());
}

// nt52 picks snaphelpserv, NT 6 or later snaphelpvista, and neither snaphelpxp.
TEST_F(SnapshotServiceTest, LibraryChoiceFollowsTheEdition) {
    struct Case { bool nt52, nt6; const char* name; };
    for (Case c : {Case{true, false, "snaphelpserv"}, Case{false, true, "snaphelpvista"}, Case{false, false, "snaphelpxp"}}) {
        FixedEdition edition;
        edition.nt52 = c.nt52;
        edition.nt6OrLater = c.nt6;
        ScopedEditionOverride use(edition);
        EXPECT_EQ(SnapshotLibraryName(), c.name);
    }
}

TEST_F(SnapshotServiceTest, EditionErrorsReachTheCaller) {
    FixedEdition edition = ToolEdition();
    // Creation and release both ask the WOW64 question and pass its message on unchanged, with no
    // prefix.
    edition.wow64Error = "Bad process handle";
    ScopedEditionOverride use(edition);
    ShadowCopy made;
    std::string why;
    EXPECT_FALSE(SnapshotCreate(L"T:", &made, &why));
    EXPECT_EQ(why, "Bad process handle");
    why.clear();
    EXPECT_FALSE(SnapshotRelease("{a}", &why));
    EXPECT_EQ(why, "Bad process handle");
    // The owner of a copy answers with the failed release and its message.
    HeldSnapshot shadow;
    // Take hands the copy to the owner, whose Release then meets the same edition error.
    shadow.Take(ShadowCopy{L"\\\\?\\GLOBALROOT\\Device\\X", "{a}"});
    why.clear();
    EXPECT_FALSE(shadow.Release(&why));
    EXPECT_EQ(why, "Bad process handle");
}

// An edition question that fails ends the creation as any failure does: no
// exception, the message for the warning, nothing run and nothing held.
TEST_F(SnapshotServiceTest, EditionErrorIsAFailedCreationWithItsMessage) {
    SetSnapshotComponentFolder(standins);
    FixedEdition edition = ToolEdition();
    // The tool edition asks the product type to pick the tool build, so this error ends the
    // creation after the first status text and before any helper runs.
    edition.serverProductError = "Invalid data type for 'ProductType'";
    ScopedEditionOverride use(edition);
    HeldSnapshot shadow;
    ShadowCreation creation;
    EXPECT_NO_THROW(CreateShadow(L"T:\\data\\", status, shadow, &creation));
    EXPECT_TRUE(creation.failed);
    EXPECT_EQ(creation.why, "Invalid data type for 'ProductType'");
    // The warning embeds the message as a Code line ending in a full stop.
    EXPECT_NE(CreationFailureWarning(creation.why).find(L"\rCode: Invalid data type for 'ProductType'.\r"),
              std::wstring::npos);
    EXPECT_FALSE(shadow.Held());
    EXPECT_FALSE(creation.leftBehind);
    EXPECT_EQ(statusTexts, std::vector<std::wstring>{L"Trying to create a shadow for: T:"});
    EXPECT_TRUE(LogLines().empty());
}

// --- the library back end ---

// The library's calls run on one thread of their own, which lives from one
// call to the next, while the caller keeps processing its messages.
TEST(LibraryThreadTest, CallsRunOnOneOtherThreadWhileTheCallerProcessesMessages) {
    LibraryThread thread;
    // Manual-reset, so once set it stays set for the wait inside the call.
    UniqueKernelHandle processed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Run calls this hook while it waits, so setting the event from it shows the caller processed
    // messages during the call.
    thread.processPendingMessages = [&] { SetEvent(processed.Get()); };
    DWORD first = 0, second = 0;
    int result = 0;
    std::string why;
    // Returns 7 only when the caller processed messages while it ran.
    EXPECT_TRUE(thread.Run(
        [&] {
            first = GetCurrentThreadId();
            // Bounded at 10 s so a runner that never calls the hook gives -1 rather than hanging
            // the test.
            return WaitForSingleObject(processed.Get(), 10000) == WAIT_OBJECT_0 ? 7 : -1;
        },
        INFINITE, &result, &why))
        << why;
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(thread.Run(
        [&] {
            second = GetCurrentThreadId();
            return 8;
        },
        INFINITE, &result, &why))
        << why;
    EXPECT_EQ(result, 8);
    // The worker differs from the test's thread and serves both calls.
    EXPECT_NE(first, GetCurrentThreadId());
    EXPECT_EQ(first, second);
    // An exception inside a call ends there and comes back here as the call's failure.
    result = 0;
    EXPECT_FALSE(thread.Run([]() -> int { throw std::runtime_error("inside"); }, INFINITE, &result, &why));
    EXPECT_EQ(why, "inside");
    // The exception's text becomes why, and result keeps its earlier 0.
    EXPECT_EQ(result, 0);
    thread.End();
    EXPECT_TRUE(thread.Run([] { return 9; }, INFINITE, &result, &why)) << why;  // a new thread after End
    EXPECT_EQ(result, 9);
}

// A call that does not return in time is given up, not waited for; the next
// call runs on the same thread once it has returned.
TEST(LibraryThreadTest, OverdueCallIsGivenUpAndTheNextWaitsBehindIt) {
    LibraryThread thread;
    thread.processPendingMessages = [] {};
    UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The overdue call keeps running after Run gives up, so what it writes lives in a shared
    // pointer it co-owns, and the event handle is captured by value.
    auto slowThread = std::make_shared<DWORD>(0);
    const HANDLE releaseHandle = release.Get();
    const ULONGLONG start = GetTickCount64();
    int result = 0;
    std::string why;
    EXPECT_FALSE(thread.Run(
        [slowThread, releaseHandle] {
            *slowThread = GetCurrentThreadId();
            WaitForSingleObject(releaseHandle, INFINITE);
            return 1;
        },
        300, &result, &why));
    // Given up after the 300 ms limit, well inside the 3000 ms bound checked next.
    EXPECT_EQ(why, "ERROR the snapshot library did not answer in time");
    EXPECT_LT(GetTickCount64() - start, 3000u);
    thread.End();  // does not wait for the overdue call, and keeps its thread
    DWORD nextThread = 0;
    // The worker is still blocked on the event, so this call also runs out its 300 ms and fails.
    EXPECT_FALSE(thread.Run([&] { return 2; }, 300, &result, &why)) << "ran before the overdue call returned";
    // Unblocks the overdue call; the next call then runs on that same worker, as the thread id
    // check confirms.
    SetEvent(release.Get());
    EXPECT_TRUE(thread.Run(
        [&] {
            nextThread = GetCurrentThreadId();
            return 3;
        },
        10000, &result, &why))
        << why;
    EXPECT_EQ(result, 3);
    EXPECT_EQ(nextThread, *slowThread);
    thread.End();
}

TEST_F(SnapshotServiceTest, LibraryMakesAndReleasesTheShadowCopy) {
    FixedEdition edition = LibraryEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(standins);
    HeldSnapshot shadow;
    ShadowCreation creation;
    CreateShadow(L"T:\\data\\", status, shadow, &creation);
    ASSERT_EQ(shadow.DevicePath().rfind(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy", 0), 0u)
        << WideToUtf8(shadow.DevicePath());
    // The library back end gives no snapshot id, only the device path.
    EXPECT_EQ(shadow.SnapshotId(), "");
    EXPECT_TRUE(shadow.Held());
    EXPECT_FALSE(creation.failed) << creation.why;
    // The two status texts: the drive asked for, then the device path made.
    EXPECT_EQ(statusTexts, (std::vector<std::wstring>{L"Trying to create a shadow for: T:",
                                                      L"Created shadow: " + shadow.DevicePath()}));
    std::string copied;
    // Reading through the device path shows the copy holds the file from T: with its "beta" text.
    EXPECT_TRUE(ReadWholeFile(shadow.DevicePath() + L"\\data\\sub\\b.txt", &copied));
    EXPECT_EQ(copied, "beta");

    std::string why;
    EXPECT_TRUE(shadow.Release(&why)) << why;
    EXPECT_FALSE(shadow.Held());
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("create library T: ", 0), 0u);
    // substr(6) drops "create", so the delete line must repeat the rest word for word, for example
    // " library T: " and what follows.
    EXPECT_EQ(lines[1], "delete" + lines[0].substr(6));
}

TEST_F(SnapshotServiceTest, LibraryFailureCodesAreShownInHexadecimal) {
    FixedEdition edition = LibraryEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(standins);
    struct Case { const wchar_t* failure; const char* message; };
    // Codes are shown as "ERROR " followed by the code in uppercase hex padded with blanks to
    // eight characters: 0x5 gives seven blanks then 5, 0x1F six blanks then 1F, and 0x8004230F
    // needs no padding.
    for (Case c : {Case{L"DoSnapshotSet=0x5", "ERROR        5"}, Case{L"DoSnapshotSet=0x1F", "ERROR       1F"},
                   Case{L"CreateBackupComponents=0x8004230F", "ERROR 8004230F"}}) {
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", c.failure);
        HeldSnapshot shadow;
        ShadowCreation creation;
        CreateShadow(L"T:\\data\\", status, shadow, &creation);
        EXPECT_TRUE(creation.failed);
        EXPECT_EQ(shadow.DevicePath(), L"");
        EXPECT_FALSE(shadow.Held());
        EXPECT_EQ(creation.why, c.message);
        // The full warning wraps the message between fixed sentences separated by carriage
        // returns.
        EXPECT_EQ(CreationFailureWarning(creation.why),
                  L"Could not initialize Windows Volume Shadow Service (VSS).\rCode: " + AnsiToWide(c.message) +
                      L".\rMake sure VSSVC.EXE is running in your task manager.\r"
                      L"Click Help for more information.");
    }
    EXPECT_TRUE(LogLines().empty());
}

// A failure's message comes back with the creation it explains: neither a
// later failure nor a later success, with its release, changes it.
TEST_F(SnapshotServiceTest, EachCreationKeepsItsOwnMessage) {
    FixedEdition edition = LibraryEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(standins);
    // Three creations in a row with different outcomes; each ShadowCreation is checked only
    // afterwards, so a message kept in shared state would show up in the wrong one.
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DoSnapshotSet=0x5");
    HeldSnapshot first;
    ShadowCreation firstCreation;
    CreateShadow(L"T:\\data\\", status, first, &firstCreation);
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"CreateBackupComponents=0x8004230F");
    HeldSnapshot second;
    ShadowCreation secondCreation;
    CreateShadow(L"T:\\data\\", status, second, &secondCreation);
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    HeldSnapshot made;
    ShadowCreation madeCreation;
    CreateShadow(L"T:\\data\\", status, made, &madeCreation);
    ASSERT_FALSE(madeCreation.failed) << madeCreation.why;
    std::string why;
    ASSERT_TRUE(made.Release(&why)) << why;

    EXPECT_TRUE(firstCreation.failed);
    EXPECT_EQ(firstCreation.why, "ERROR        5");
    EXPECT_NE(CreationFailureWarning(firstCreation.why).find(L"\rCode: ERROR        5.\r"), std::wstring::npos);
    EXPECT_TRUE(secondCreation.failed);
    EXPECT_EQ(secondCreation.why, "ERROR 8004230F");
    EXPECT_EQ(madeCreation.why, "") << "a creation that works says nothing";
    EXPECT_EQ(why, "") << "a release that works says nothing";
}

// Runs in one test: once a library build is loaded it stays loaded.
TEST_F(SnapshotServiceTest, LibraryIsSearchedOnlyUntilLoaded) {
    FixedEdition edition;
    edition.nt52 = true;  // snaphelpserv
    ScopedEditionOverride use(edition);
    // An empty folder: the first search finds no library, and both creation and release report it
    // by name.
    std::wstring empty = FreshTempFolder(L"service-empty");
    SetSnapshotComponentFolder(empty);
    HeldSnapshot failed;
    ShadowCreation failure;
    CreateShadow(L"T:\\data\\", status, failed, &failure);
    EXPECT_TRUE(failure.failed);
    EXPECT_EQ(failed.DevicePath(), L"");
    EXPECT_EQ(failure.why, "Library not found: 'snaphelpserv'");
    EXPECT_NE(CreationFailureWarning(failure.why).find(L"Code: Library not found: 'snaphelpserv'.\r"),
              std::wstring::npos);
    std::string why;
    EXPECT_FALSE(SnapshotRelease("", &why));
    EXPECT_EQ(why, "Library not found: 'snaphelpserv'");

    // Loaded once from the program's folder, it serves from then on.
    SetSnapshotComponentFolder(standins);
    FARPROC function = nullptr;
    ASSERT_TRUE(BindLibraryFunction("?snapshot_free@@YGHXZ", &function, &why)) << why;
    ASSERT_NE(function, nullptr);
    SetSnapshotComponentFolder(empty);
    HeldSnapshot made;
    ShadowCreation creation;
    CreateShadow(L"T:\\data\\", status, made, &creation);
    EXPECT_FALSE(creation.failed) << creation.why;
    EXPECT_NE(made.DevicePath(), L"");
    EXPECT_TRUE(made.Release(&why)) << why;

    why.clear();
    // A missing export fails with the library and export names joined by a dot.
    EXPECT_FALSE(BindLibraryFunction("?missing@@YGHXZ", &function, &why)) << "no failure for a missing export";
    EXPECT_EQ(why, "Function not found: 'snaphelpserv.?missing@@YGHXZ'");
}

TEST_F(SnapshotServiceTest, LibraryIsNotTakenFromTheCurrentFolder) {
    FixedEdition edition;  // snaphelpxp
    ScopedEditionOverride use(edition);
    // A copy of the library sits in the current folder while the component folder is empty, to
    // show the search does not fall back to the current folder.
    std::wstring planted = FreshTempFolder(L"service-planted");
    ASSERT_TRUE(CopyFileW((standins + L"snaphelpxp.dll").c_str(), (planted + L"snaphelpxp.dll").c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(planted.c_str());
    SetSnapshotComponentFolder(FreshTempFolder(L"service-empty"));
    ShadowCopy shadow;
    std::string why;
    const bool made = SnapshotCreate(L"T:", &shadow, &why);
    // Restored right after the call, so later tests run in the usual folder.
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(made);
    EXPECT_EQ(shadow.devicePath, L"");
    EXPECT_EQ(why, "Library not found: 'snaphelpxp'");
    // A null module handle shows the planted copy was never loaded.
    EXPECT_EQ(GetModuleHandleW(L"snaphelpxp"), nullptr);
}

// --- the tool back end ---

TEST_F(SnapshotServiceTest, ToolBuildFollowsTheEdition) {
    struct Case { bool nt61, server; const char* tool; };
    std::wstring empty = FreshTempFolder(L"service-empty");
    SetSnapshotComponentFolder(empty);
    // With WOW64: before NT 6.1 snaphelp64.exe, from NT 6.1 snaphelp642008.exe, and its r2 build
    // on a server product; the empty folder makes each attempt fail with the path it looked for.
    for (Case c : {Case{false, false, "snaphelp64.exe"}, Case{true, false, "snaphelp642008.exe"},
                   Case{true, true, "snaphelp642008r2.exe"}}) {
        FixedEdition edition = ToolEdition();
        edition.nt61OrLater = c.nt61;
        edition.serverProduct = c.server;
        ScopedEditionOverride use(edition);
        ShadowCopy made;
        std::string why;
        EXPECT_FALSE(SnapshotCreate(L"T:", &made, &why));
        EXPECT_EQ(made.devicePath, L"");
        EXPECT_EQ(why, "ERROR " + WideToAnsi(empty) + c.tool + " not found");
    }
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    std::string why;
    // Release uses snaphelp64.exe even though this edition is NT 6.1 or later and creates with
    // snaphelp642008.exe.
    EXPECT_FALSE(SnapshotRelease("{a}", &why));
    EXPECT_EQ(why, "ERROR " + WideToAnsi(empty) + "snaphelp64.exe not found");
}

// The snapshot helper for each system, by the version it reports. A program
// whose manifest names the systems up to 10 is told the true version: 6.3 on
// Windows 8.1, 10.0 on 10 and 11 (without them it would be told 6.2).
struct SystemCase {
    const char* name;
    VersionRecord version;
    bool server;
    bool wow64;        // the 32-bit program on 64-bit Windows
    const char* helper;  // the library's name, or the tool's file name
};
// Rows ending in .exe go to the tool, the others to the library. In this table the tool is chosen
// only under WOW64 from NT 6 on, so xp_x64 still gets snaphelpserv, and server2008, before 6.1,
// gets the plain snaphelp64.exe.
const SystemCase kSystems[] = {
    {"xp", {2, 5, 1}, false, false, "snaphelpxp"},
    {"xp_x64", {2, 5, 2}, false, true, "snaphelpserv"},
    {"server2003", {2, 5, 2}, true, false, "snaphelpserv"},
    {"vista32", {2, 6, 0}, false, false, "snaphelpvista"},
    {"vista64", {2, 6, 0}, false, true, "snaphelp64.exe"},
    {"server2008", {2, 6, 0}, true, true, "snaphelp64.exe"},
    {"seven64", {2, 6, 1}, false, true, "snaphelp642008.exe"},
    {"server2008r2", {2, 6, 1}, true, true, "snaphelp642008r2.exe"},
    {"eight64", {2, 6, 2}, false, true, "snaphelp642008.exe"},
    {"eightone64", {2, 6, 3}, false, true, "snaphelp642008.exe"},
    {"server2012r2", {2, 6, 3}, true, true, "snaphelp642008r2.exe"},
    {"ten32", {2, 10, 0}, false, false, "snaphelpvista"},
    {"ten64", {2, 10, 0}, false, true, "snaphelp642008.exe"},
    {"eleven64", {2, 10, 0}, false, true, "snaphelp642008.exe"},
    {"server2022", {2, 10, 0}, true, true, "snaphelp642008r2.exe"},
};

TEST_F(SnapshotServiceTest, EverySystemGetsItsHelperByTheVersionItReports) {
    const std::wstring empty = FreshTempFolder(L"service-empty");
    SetSnapshotComponentFolder(empty);
    for (const SystemCase& c : kSystems) {
        // EditionReporting runs the real version tests on each row's version, so the table checks
        // them together with the helper choice.
        const FixedEdition edition = EditionReporting(c.version, c.server, c.wow64);
        ScopedEditionOverride use(edition);
        const std::string helper = c.helper;
        // A tool can only be seen through the not-found message of an empty folder; a library is
        // checked by its name.
        if (helper.size() > 4 && helper.compare(helper.size() - 4, 4, ".exe") == 0) {
            ShadowCopy made;
            std::string why;
            EXPECT_FALSE(SnapshotCreate(L"T:", &made, &why)) << c.name;
            EXPECT_EQ(made.devicePath, L"") << c.name;
            EXPECT_EQ(why, "ERROR " + WideToAnsi(empty) + helper + " not found") << c.name;
        } else {
            EXPECT_EQ(SnapshotLibraryName(), helper) << c.name;
        }
    }
}

TEST_F(SnapshotServiceTest, ToolMakesAndDeletesTheShadowCopy) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(standins);
    HeldSnapshot shadow;
    ShadowCreation creation;
    CreateShadow(L"T:\\data\\", status, shadow, &creation);
    ASSERT_EQ(shadow.DevicePath().rfind(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy", 0), 0u)
        << creation.why;
    EXPECT_FALSE(creation.failed);
    // The tool's id is 38 characters long and starts with a brace, unlike the library's empty id.
    ASSERT_EQ(shadow.SnapshotId().size(), 38u);
    EXPECT_EQ(shadow.SnapshotId().front(), '{');
    EXPECT_EQ(statusTexts.size(), 2u);

    std::string why;
    EXPECT_TRUE(shadow.Release(&why)) << why;
    // The second Release returns the first result without running the tool again; the log still
    // holds just two lines.
    EXPECT_TRUE(shadow.Release(&why)) << "told again, not done again";
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "create tool T: " + shadow.SnapshotId() + " " + WideToAnsi(shadow.DevicePath()));
    EXPECT_EQ(lines[1], "delete tool T: " + shadow.SnapshotId() + " " + WideToAnsi(shadow.DevicePath()));
}

// Admins put tools below the system folder to have them on the path. A
// 32-bit program there runs under WoW64, which shows it SysWOW64 in place of
// the system folder: it must still find and start the 64-bit tool beside it.
// The stand-ins are put into the real folder with redirection off for this
// thread (a 64-bit test program has none); SysWOW64 gets nothing.
class ToolBelowTheSystemFolder : public SnapshotServiceTest {
protected:
    void SetUp() override {
        // Stops here if the base SetUp failed, so nothing is copied into the system folder without
        // a log and drive.
        ASSERT_NO_FATAL_FAILURE(SnapshotServiceTest::SetUp());
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        installed = std::wstring(system) + L"\\vantorel-service-test\\";
        // Redirection is off, so the folder and copies land in the real system folder even for a
        // 32-bit test program.
        NotRedirected realFolder;
        CreateDirectoryW(installed.c_str(), nullptr);
        // snaphelp642008.exe makes the copy for ToolEdition and snaphelp64.exe deletes it, so both
        // are installed.
        for (const wchar_t* name : {L"snaphelp64.exe", L"snaphelp642008.exe"})
            ASSERT_TRUE(CopyFileW((standins + name).c_str(), (installed + name).c_str(), FALSE)) << GetLastError();
    }
    void TearDown() override {
        {
            NotRedirected realFolder;
            RemoveFolderTree(installed);
        }
        SnapshotServiceTest::TearDown();
    }

    // File system redirection off on this thread while it lives.
    struct NotRedirected {
        NotRedirected() { Wow64DisableWow64FsRedirection(&previous); }
        ~NotRedirected() { Wow64RevertWow64FsRedirection(previous); }
        // The value Wow64DisableWow64FsRedirection hands back, which the revert needs.
        void* previous = nullptr;
    };

    std::wstring installed;
};

TEST_F(ToolBelowTheSystemFolder, IsFoundAndStartedThere) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(installed);
    HeldSnapshot shadow;
    ShadowCreation creation;
    CreateShadow(L"T:\\data\\", status, shadow, &creation);
    ASSERT_EQ(shadow.DevicePath().rfind(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy", 0), 0u)
        << creation.why;
    std::string why;
    EXPECT_TRUE(shadow.Release(&why)) << why;
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // Prefix checks: the rest of each line names the device path, which is not compared here.
    EXPECT_EQ(lines[0].rfind("create tool T: " + shadow.SnapshotId(), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("delete tool T: " + shadow.SnapshotId(), 0), 0u) << lines[1];
}

TEST_F(SnapshotServiceTest, ToolPathIsQuotedAndVolumeTextPassedAsWritten) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    std::wstring folder = ReportToolFolder(L"snaphelp642008.exe",
                                           "* SNAPSHOT ID = {x}\r\nShadow copy device name: \\\\?\\GLOBALROOT\\Device\\S1\r\n");
    // The report tool writes its command line here, so the test sees exactly what the service
    // started.
    std::wstring commandLog = FreshTempFolder(L"service-log") + L"command-line.txt";
    SetEnvironmentVariableW(L"VANTOREL_FAKE_COMMAND_LINE", commandLog.c_str());
    SetSnapshotComponentFolder(folder);
    HeldSnapshot shadow;
    ShadowCreation creation;
    CreateShadow(L"cd\\x", status, shadow, &creation);  // relative: C: is ready, the volume text is "cd"
    EXPECT_EQ(shadow.DevicePath(), L"\\\\?\\GLOBALROOT\\Device\\S1");
    EXPECT_EQ(shadow.SnapshotId(), "{x}");
    std::string commandLine;
    ASSERT_TRUE(ReadWholeFile(commandLog, &commandLine));
    // The file holds the UTF-16 command line without a terminator, two bytes per character.
    std::wstring wide(reinterpret_cast<const wchar_t*>(commandLine.data()), commandLine.size() / 2);
    // The tool path is quoted and the volume text follows -p unchanged.
    EXPECT_EQ(wide, L"\"" + folder + L"snaphelp642008.exe\" -p cd");
    EXPECT_EQ(statusTexts.front(), L"Trying to create a shadow for: cd");
}

TEST_F(SnapshotServiceTest, ToolReportWithoutDeviceNameFails) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    const std::string report = "* SNAPSHOT ID = {id-1}\r\nno device here\r\n";
    const std::wstring folder = ReportToolFolder(L"snaphelp642008.exe", report);
    // The same report tool also serves as snaphelp64.exe, which the service runs to delete the
    // copy; since it prints the same report, that deletion is not confirmed.
    ASSERT_TRUE(CopyFileW((folder + L"snaphelp642008.exe").c_str(), (folder + L"snaphelp64.exe").c_str(), FALSE));
    std::wstring commandLog = FreshTempFolder(L"service-log") + L"command-line.txt";
    SetEnvironmentVariableW(L"VANTOREL_FAKE_COMMAND_LINE", commandLog.c_str());
    SetSnapshotComponentFolder(folder);
    HeldSnapshot shadow;
    ShadowCreation creation;
    CreateShadow(L"T:\\data\\", status, shadow, &creation);
    EXPECT_TRUE(creation.failed);
    EXPECT_EQ(shadow.DevicePath(), L"");
    EXPECT_EQ(shadow.SnapshotId(), "{id-1}");
    // The message is the fixed sentence, a line break and the whole report; the id found is still
    // kept on the owner.
    EXPECT_EQ(creation.why, "Could not retrieve name or ID from.\r\n" + report);
    EXPECT_NE(CreationFailureWarning(creation.why).find(L"Could not retrieve name or ID from."), std::wstring::npos);
    EXPECT_EQ(statusTexts.size(), 1u);
    // The copy the tool made is deleted again before the warning: the last run was the deletion.
    std::string commandLine;
    ASSERT_TRUE(ReadWholeFile(commandLog, &commandLine));
    std::wstring wide(reinterpret_cast<const wchar_t*>(commandLine.data()), commandLine.size() / 2);
    // -ds= with the id found: the copy is deleted even though the device path was missing.
    EXPECT_EQ(wide, L"\"" + folder + L"snaphelp64.exe\" -ds={id-1}");
    // This tool confirms no deletion: the failed release comes back for the caller to tell.
    EXPECT_FALSE(shadow.Held());
    EXPECT_TRUE(creation.leftBehind);
    // releaseWhy is the deletion's output, here the same report.
    EXPECT_EQ(creation.releaseWhy, report);
}

TEST_F(SnapshotServiceTest, ToolThatCannotStart) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    std::wstring folder = FreshTempFolder(L"service-broken tool");
    // A file that is not an executable makes process creation fail.
    ASSERT_TRUE(WriteWholeFile(folder + L"snaphelp642008.exe", "not a program"));
    SetSnapshotComponentFolder(folder);
    ShadowCopy made;
    std::string why;
    EXPECT_FALSE(SnapshotCreate(L"T:", &made, &why));
    EXPECT_EQ(made.devicePath, L"");
    // The prefix names the tool path and is followed by the runner's process creation error text.
    const std::string prefix = "ERROR: '" + WideToAnsi(folder) + "snaphelp642008.exe' failed to start. ERROR CREATING PROCESS ";
    EXPECT_EQ(why.rfind(prefix, 0), 0u) << why;
}

TEST_F(SnapshotServiceTest, ToolReleaseNeedsTheConfirmationOfItsOwnId) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    std::wstring commandLog = FreshTempFolder(L"service-log") + L"command-line.txt";
    SetEnvironmentVariableW(L"VANTOREL_FAKE_COMMAND_LINE", commandLog.c_str());
    std::wstring folder = ReportToolFolder(L"snaphelp64.exe", "Deleting shadow copy {other}\r\n");
    SetSnapshotComponentFolder(folder);

    std::string why;
    // An empty id fails at once with no tool run, as the missing command-line file shows.
    EXPECT_FALSE(SnapshotRelease("", &why));
    EXPECT_EQ(why, "No snapshot ID");
    EXPECT_EQ(GetFileAttributesW(commandLog.c_str()), INVALID_FILE_ATTRIBUTES) << "a tool was run";

    EXPECT_FALSE(SnapshotRelease("{mine}", &why));
    // The tool's output names another id, so the release fails and the output itself is the
    // message.
    EXPECT_EQ(why, "Deleting shadow copy {other}\r\n");

    // Now the output confirms the same id, which is what a release accepts.
    SetEnvironmentVariableW(L"VANTOREL_FAKE_OUTPUT", L"Deleting shadow copy {mine}\r\n");
    EXPECT_TRUE(SnapshotRelease("{mine}", &why));
    EXPECT_EQ(why, "Deleting shadow copy {other}\r\n") << "success leaves the message";
}

// A library whose release fails says so with the code and its documented name.
TEST(LibraryReleaseMessage, NamesTheCodeWhereItIsKnown) {
    // Codes print as 0x and eight uppercase hex digits, zero-padded as 0x00012345 shows, followed
    // by a name where the function knows one.
    EXPECT_EQ(LibraryReleaseMessage(static_cast<int>(0x80042302)), "UNKNOWN ERROR 0x80042302 VSS_E_UNEXPECTED");
    EXPECT_EQ(LibraryReleaseMessage(static_cast<int>(0x8004230F)),
              "UNKNOWN ERROR 0x8004230F VSS_E_UNEXPECTED_PROVIDER_ERROR");
    EXPECT_EQ(LibraryReleaseMessage(0x12345), "UNKNOWN ERROR 0x00012345");
}

// --- cancellation and the owner of a made copy ---

// A status callback that cancels at the report of the copy made.
void CancelAtCreatedReport(const std::wstring& text) {
    // Throws at the status report of a made copy, after creation has succeeded.
    if (text.rfind(L"Created shadow: ", 0) == 0) throw EAbort();
}

// The copy goes again before the abort goes on; a release that fails there
// comes back in the creation's result for the caller to tell.
TEST_F(SnapshotServiceTest, CancelAtCreatedReportStillReleases) {
    struct Case { FixedEdition edition; const wchar_t* failure; };
    for (const Case& c : {Case{LibraryEdition(), nullptr}, Case{ToolEdition(), nullptr},
                          Case{ToolEdition(), L"DeleteSnapshots"}}) {
        ScopedEditionOverride use(c.edition);
        SetSnapshotComponentFolder(standins);
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", c.failure);
        // A fresh log per case, so the counts below cover only this case.
        DeleteFileW(log.c_str());
        HeldSnapshot shadow;
        ShadowCreation creation;
        // EAbort passes out of CreateShadow, but only after the copy was released or its release
        // failed.
        EXPECT_THROW(CreateShadow(L"T:\\data\\", CancelAtCreatedReport, shadow, &creation), EAbort);
        EXPECT_FALSE(shadow.Held());
        EXPECT_FALSE(creation.failed);
        std::vector<std::string> lines = LogLines();
        // A failed deletion logs nothing, so it leaves just the create line.
        ASSERT_EQ(lines.size(), c.failure ? 1u : 2u);
        EXPECT_EQ(lines[0].substr(0, 7), "create ");
        if (c.failure) {
            EXPECT_TRUE(creation.leftBehind);
            EXPECT_NE(creation.releaseWhy, "");
            // The id stays on the owner after the failed release.
            EXPECT_EQ(lines[0].rfind("create tool T: " + shadow.SnapshotId(), 0), 0u) << lines[0];
        } else {
            EXPECT_FALSE(creation.leftBehind);
            EXPECT_EQ(lines[1], "delete" + lines[0].substr(6));
        }
    }
}

// The owner releases once: a failed release is not tried again, and the
// destructor releases what nobody released.
TEST_F(SnapshotServiceTest, OwnerReleasesExactlyOnce) {
    FixedEdition edition = ToolEdition();
    ScopedEditionOverride use(edition);
    SetSnapshotComponentFolder(standins);
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DeleteSnapshots");
    HeldSnapshot kept;
    ShadowCreation creation;
    CreateShadow(L"T:\\data\\", status, kept, &creation);
    ASSERT_TRUE(kept.Held()) << creation.why;
    std::string message;
    EXPECT_FALSE(kept.Release(&message));
    EXPECT_NE(message, "");
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    std::string again;
    // With the failure cleared a retry would work, yet the owner returns the first message and
    // runs nothing: the log keeps one line.
    EXPECT_FALSE(kept.Release(&again)) << "not tried again";
    EXPECT_EQ(again, message);
    EXPECT_EQ(LogLines().size(), 1u);

    {
        // This owner is never released by hand; leaving the block releases it, giving the third
        // log line.
        HeldSnapshot forgotten;
        CreateShadow(L"T:\\data\\", status, forgotten, &creation);
        ASSERT_TRUE(forgotten.Held()) << creation.why;
    }
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "delete" + lines[1].substr(6)) << "the last guard released the copy";
}

}  // namespace
