// A whole copy job, from shadow copy to report, on the test drive T: with the
// stand-in snapshot library and tool, and a window stand-in that records what
// the job showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "copy/copy_job.h"
#include "copy/copy_tree.h"
#include "copy/job_log.h"
#include "copy/job_report.h"
#include "common/progress_text.h"
#include "copy/tests/fake_security.h"
#include "copy/tests/tree_fixture.h"
#include "snapshot/held_snapshot.h"
#include "snapshot/snapshot_service.h"
#include "snapshot/tests/fake_edition.h"
#include "testing/files.h"
#include "testing/paths.h"
#include "testing/program_driver.h"
#include "testing/test_drive.h"
#include "win32/handles.h"
#include "win32/message_box.h"

namespace {

// What the job told its host: a question or a message, its text, and for
// the report whether something went wrong.
struct Shown {
    std::string what;  // "overwrite", "read-only", "copy error", "no snapshot", "error", "report"
    std::wstring text;
    bool problem = false;
};

// The window as the job sees it, its status line included; questions take
// `answer`.
class RecordingHost : public CopyJobHost, public CopyProgress {
public:
    Answer AskOverwrite(const std::wstring& question) override { return Ask("overwrite", question); }
    Answer AskOverwriteReadOnly(const std::wstring& question) override { return Ask("read-only", question); }
    Answer AskAfterCopyError(const std::wstring& question) override { return Ask("copy error", question); }
    void WarnNoSnapshot(const std::wstring& warning) override { Tell("no snapshot", warning); }
    void ShowError(const std::wstring& error) override { Tell("error", error); }
    void ShowReport(const std::wstring& report, bool problem) override { Tell("report", report, problem); }

    void Step(const std::wstring& text) override { Status(text); }
    void ClosingStep(const std::wstring& text) override { events.push_back(L"closing: " + text); }
    void FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                      int64_t) override {
        Status(L"file " + folder + name + L" " + RecordingProgress::Counters(counters));
    }
    void FileCopying(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        Status(L"copying " + folder + name + L" " + RecordingProgress::Counters(counters));
    }
    void FileUnchanged(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        Status(L"unchanged " + folder + name + L" " + RecordingProgress::Counters(counters));
    }
    // Counted, not kept as events: the deciding walk comes before each run of
    // update or mirror mode.
    void FileDeciding(const CopyCounters&, const std::wstring&, const std::wstring&) override { ++decided; }
    void Totals(const CopyTotals& told) override { totals = told; }
    void Waiting() override {
        if (cancelAtWait && --cancelAtWait == 0) throw EAbort();
    }
    void CatchUp() override { events.push_back(L"catch up"); }
    CopyProgress& Progress() override { return *this; }
    void SetBusyCursor(bool busy) override { events.push_back(busy ? L"cursor: wait" : L"cursor: default"); }

    int cancelAtStatus = 0;  // throw EAbort at this status text (1 = the first)
    int cancelAtWait = 0;    // throw EAbort at this wait (the window is closed)
    int decided = 0;
    CopyTotals totals;
    std::vector<std::wstring> events;
    std::vector<Shown> shown;
    Answer answer = Answer::Ok;

private:
    Answer Ask(const char* what, const std::wstring& question) {
        Tell(what, question);
        return answer;
    }
    void Tell(const char* what, const std::wstring& text, bool problem = false) {
        shown.push_back({what, text, problem});
        events.push_back(L"box");
    }
    void Status(const std::wstring& text) {
        events.push_back(L"status: " + text);
        if (cancelAtStatus && --cancelAtStatus == 0) throw EAbort();
    }
};

class CopyJobTest : public testing::Test {
protected:
    void SetUp() override {
        edition_.nt6OrLater = true;  // the library back end, "snaphelpvista"
        edition_.nt61OrLater = true;
        SetSnapshotComponentFolder(WindowsPathOf(VANTOREL_STANDIN_DIR));
        log_ = FreshTempFolder(L"job-log") + L"standin.log";
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
        ASSERT_TRUE(ResetStandinDrive("beta!")) << "test drive T: is not mapped: run through ctest";
        target = FreshTempFolder(L"job-target");
        inputs.sourceFolder = L"T:\\data";
        inputs.targetFolder = target + L"out";
        // One copy at a time: each file's text shows the files before it as
        // copied (copies in flight have tests of their own).
        inputs.options.copyThreads = 1;
    }
    void TearDown() override {
        SetLibraryCallTimeLimit(0);
        SetSnapshotComponentFolder(L"");
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    }

    std::vector<std::string> LogLines() { return ReadLines(log_); }
    // Every shadow copy made was released again.
    void ExpectAllReleased(size_t made) {
        std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 2 * made);
        for (size_t i = 0; i < lines.size(); i += 2) {
            EXPECT_EQ(lines[i].substr(0, 7), "create ");
            EXPECT_EQ(lines[i + 1], "delete" + lines[i].substr(6));
        }
    }
    std::string Read(const std::wstring& path) {
        std::string content;
        EXPECT_TRUE(ReadWholeFile(path, &content)) << WideToUtf8(path);
        return content;
    }

    FixedEdition edition_;
    ScopedEditionOverride useEdition_{edition_};
    std::wstring log_, target;
    CopyJobInputs inputs;
    CopyJobResult result;
    RecordingHost host;
    std::vector<Shown>& boxes = host.shown;
};

TEST_F(CopyJobTest, CopiesThroughTheShadowCopyAndReportsInOrder) {
    RunCopyJob(inputs, host, &result);
    EXPECT_EQ(Read(target + L"out\\a.txt"), "alpha");
    EXPECT_EQ(Read(target + L"out\\sub\\b.txt"), "beta!");
    ExpectAllReleased(1);

    ASSERT_EQ(host.events.size(), 10u);
    EXPECT_EQ(host.events[0], L"status: Trying to create a shadow for: T:");
    EXPECT_EQ(host.events[1].rfind(L"status: Created shadow: \\\\?\\GLOBALROOT\\Device\\", 0), 0u);
    EXPECT_EQ(host.events[2], L"cursor: wait");
    EXPECT_EQ(host.events[3], L"status: file T:\\data\\a.txt 0/0/0");
    EXPECT_EQ(host.events[4], L"status: file T:\\data\\sub\\b.txt 1/1/5");
    EXPECT_EQ(host.events[5], L"catch up");  // the last file is on screen when the tree is done
    EXPECT_EQ(host.events[6], L"closing: Releasing shadow");
    EXPECT_EQ(host.events[7], L"box");
    EXPECT_EQ(host.events[8], L"closing: Copied 2 files, 1 dirs, 10.00 B.");
    EXPECT_EQ(host.events[9], L"cursor: default");

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].what, "report");
    EXPECT_EQ(boxes[0].text, L"Copied 2 files, 1 dirs, 10.00 B.");
    EXPECT_FALSE(boxes[0].problem);
    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_EQ(result.counters.files, 2);
}

TEST_F(CopyJobTest, CancelInTheTreeCopyStillReleasesAndReports) {
    host.cancelAtStatus = 3;  // the first file
    EXPECT_THROW(RunCopyJob(inputs, host, &result), EAbort);
    ExpectAllReleased(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Copied 0 files, 0 dirs, 0.000 B.");
    EXPECT_EQ(host.events.back(), L"cursor: default");
    EXPECT_EQ(GetFileAttributesW((target + L"out\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(result.exit, JobExit::kCancelled);
}

TEST_F(CopyJobTest, CancelAtTheCreatedReportReleasesTheShadowCopy) {
    host.cancelAtStatus = 2;
    EXPECT_THROW(RunCopyJob(inputs, host, &result), EAbort);
    ExpectAllReleased(1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(result.exit, JobExit::kCancelled);
}

// The copy made just before the cancel could not be deleted again: the job
// still tells, in the log, the report and the exit code, how to delete it.
TEST_F(CopyJobTest, CancelAtTheCreatedReportTellsAFailedRelease) {
    edition_.wow64 = true;  // the tool back end, which names its copies by ID
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DeleteSnapshots");
    const std::wstring logPath = FreshTempFolder(L"job-log-file") + L"job.log";
    std::unique_ptr<JobLog> log;
    const DWORD error = JobLog::Open(logPath, &log);
    ASSERT_TRUE(log) << error;
    inputs.log = log.get();
    host.cancelAtStatus = 2;
    EXPECT_THROW(RunCopyJob(inputs, host, &result), EAbort);
    EXPECT_EQ(result.exit, JobExit::kNotReleased);

    std::vector<std::string> made = LogLines();
    ASSERT_EQ(made.size(), 1u) << "made, never deleted";
    EXPECT_EQ(made[0].rfind("create tool T: {", 0), 0u) << made[0];
    const std::string snapshotId = made[0].substr(15, 38);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].what, "report");
    EXPECT_TRUE(boxes[0].problem);
    const std::wstring& text = boxes[0].text;
    EXPECT_EQ(text.rfind(L"The shadow copy could not be released: ", 0), 0u) << WideToUtf8(text);
    EXPECT_NE(text.find(L"\rShadow copy ID: " + AnsiToWide(snapshotId) + L"\r"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_NE(text.find(L"snaphelp64.exe\" -ds=" + AnsiToWide(snapshotId)), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);

    log.reset();
    std::string written;
    ASSERT_TRUE(ReadWholeFile(logPath, &written));
    std::vector<std::string> lines = SplitLines(written);
    ASSERT_EQ(lines.size(), 1u) << written;
    ASSERT_GT(lines[0].size(), 20u);
    EXPECT_EQ(lines[0].substr(20, 39), "The shadow copy could not be released: ") << lines[0];
    EXPECT_NE(lines[0].find(" | Shadow copy ID: " + snapshotId + " | "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("snaphelp64.exe\" -ds=" + snapshotId), std::string::npos) << lines[0];
}

// The tree copy reads the shadow copy of either back end: the drive as it was
// when the copy was made.
TEST_F(CopyJobTest, TreeCopiedThroughEachBackEnd) {
    for (bool tool : {false, true}) {
        edition_.wow64 = tool;
        HeldSnapshot shadow;
        ShadowCreation creation;
        CreateShadow(L"T:\\data\\", {}, shadow, &creation);
        ASSERT_FALSE(creation.failed) << creation.why;
        ASSERT_NE(shadow.DevicePath(), L"");
        // Changed after the shadow copy was made: the copy shows the old content.
        ASSERT_TRUE(WriteWholeFile(L"T:\\data\\a.txt", "changed"));

        const std::wstring out = FreshTempFolder(L"job-tree") + L"out";
        TreeCopyJob job;
        job.devicePath = shadow.DevicePath();
        CopyTree(job, L"T:\\data\\", L"\\\\?\\" + out);
        std::string why;
        EXPECT_TRUE(shadow.Release(&why)) << why;

        EXPECT_EQ(Read(out + L"\\a.txt"), "alpha");
        EXPECT_EQ(Read(out + L"\\sub\\b.txt"), "beta!");
        EXPECT_EQ(job.outcome.counters.files, 2);
        EXPECT_EQ(job.outcome.counters.dirs, 1);
        EXPECT_EQ(job.outcome.counters.bytes, 10);
        ASSERT_TRUE(WriteWholeFile(L"T:\\data\\a.txt", "alpha"));
    }
    ExpectAllReleased(2);
}

TEST_F(CopyJobTest, FailedShadowCopyShowsOnlyTheWarning) {
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DoSnapshotSet");
    RunCopyJob(inputs, host, &result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].what, "no snapshot");
    EXPECT_EQ(boxes[0].text.rfind(L"Could not initialize Windows Volume Shadow Service (VSS).\rCode: ", 0), 0u)
        << WideToUtf8(boxes[0].text);
    // The status line does not stay on the step the job ended in.
    EXPECT_EQ(host.events, (std::vector<std::wstring>{L"status: Trying to create a shadow for: T:", L"box",
                                                      L"closing: No shadow copy of T: could be made: nothing was copied."}));
    EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectAllReleased(0);
    EXPECT_EQ(result.exit, JobExit::kNothingCopied);
}

// A question about the system that chooses the back end and fails ends the
// job as a failed creation does: the warning with that failure's message,
// nothing copied, and no exception out of the job.
TEST_F(CopyJobTest, EditionThatCannotAnswerEndsTheJobWithTheWarning) {
    edition_.wow64Error = "Bad process handle";
    EXPECT_NO_THROW(RunCopyJob(inputs, host, &result));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].what, "no snapshot");
    const std::wstring start =
        L"Could not initialize Windows Volume Shadow Service (VSS).\rCode: Bad process handle.\r";
    EXPECT_EQ(boxes[0].text.rfind(start, 0), 0u) << WideToUtf8(boxes[0].text);
    EXPECT_EQ(result.exit, JobExit::kNothingCopied);
    EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectAllReleased(0);
}

// A snapshot library that does not answer in time ends the job with the
// warning; the release is asked for behind the late call. When that comes in
// time, nothing is left and the code is 3; when not, the report says how to
// find the copy and the code is 5.
TEST_F(CopyJobTest, LibraryThatDoesNotAnswerInTimeEndsTheJob) {
    struct Case {
        const wchar_t* late;
        JobExit exit;
    } const cases[] = {{L"DoSnapshotSet=sleep1800", JobExit::kNothingCopied},
                       {L"DoSnapshotSet=sleep4500", JobExit::kNotReleased}};
    SetLibraryCallTimeLimit(1200);
    size_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.late));
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", c.late);
        boxes.clear();
        const ULONGLONG start = GetTickCount64();
        RunCopyJob(inputs, host, &result);
        EXPECT_LT(GetTickCount64() - start, 4000u) << "waited for the library";
        EXPECT_EQ(result.exit, c.exit);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].what, "no snapshot");
        EXPECT_NE(boxes[0].text.find(L"Code: ERROR the snapshot library did not answer in time."), std::wstring::npos)
            << WideToUtf8(boxes[0].text);
        if (c.exit == JobExit::kNotReleased) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_TRUE(boxes[1].problem);
            EXPECT_EQ(boxes[1].text.rfind(L"The shadow copy could not be released: ERROR the snapshot library did "
                                          L"not answer in time\rWindows deletes it when this program ends.", 0),
                      0u)
                << WideToUtf8(boxes[1].text);
            EXPECT_NE(boxes[1].text.find(L"vssadmin list shadows /for=T:\r"), std::wstring::npos);
            EXPECT_NE(boxes[1].text.find(L"vssadmin delete shadows /shadow="), std::wstring::npos);
        } else {
            EXPECT_EQ(boxes.size(), 1u);
        }
        EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);
        ++made;
        // The late call makes its copy after all, and the release queued
        // behind it deletes it again.
        ASSERT_TRUE(WaitUntil([&] { return LogLines().size() == 2 * made; }, 10000));
        ExpectAllReleased(made);
    }
}

// Closing the window while the library does not answer ends the wait at
// once, long before the library's limit: the job ends as cancelled, with no
// warning, and the release asked for behind the late call deletes the copy
// it makes after all.
TEST_F(CopyJobTest, ClosingTheWindowEndsTheWaitForTheLibraryAtOnce) {
    SetLibraryCallTimeLimit(20000);
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DoSnapshotSet=sleep3000");
    host.cancelAtWait = 3;
    const ULONGLONG start = GetTickCount64();
    EXPECT_THROW(RunCopyJob(inputs, host, &result), EAbort);
    EXPECT_LT(GetTickCount64() - start, 1500u) << "waited for the library";
    // The release is asked for, not waited for: the report says how to find the copy.
    EXPECT_EQ(result.exit, JobExit::kNotReleased);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].what, "report");
    EXPECT_NE(boxes[0].text.find(L"Windows deletes it when this program ends."), std::wstring::npos)
        << WideToUtf8(boxes[0].text);
    EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(WaitUntil([&] { return LogLines().size() == 2; }, 15000));
    ExpectAllReleased(1);
}

// An empty file mask (the window's field left empty) takes every file, as
// "*.*" would: never nothing copied and success.
TEST_F(CopyJobTest, AnEmptyMaskTakesEveryFile) {
    inputs.options.mask = L"";
    RunCopyJob(inputs, host, &result);
    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_EQ(result.counters.files, 2);
    EXPECT_EQ(Read(target + L"out\\a.txt"), "alpha");
    EXPECT_EQ(Read(target + L"out\\sub\\b.txt"), "beta!");
}

// A nightly run in update mode over last night's copy: nothing to copy,
// every file counted as unchanged on a line of its own, exit code 0.
TEST_F(CopyJobTest, UpdateRunReportsTheUnchangedFiles) {
    inputs.options.update = true;
    RunCopyJob(inputs, host, &result);
    ASSERT_EQ(result.counters.files, 2);
    boxes.clear();
    ASSERT_TRUE(WriteWholeFile(L"T:\\data\\a.txt", "alpha, longer now"));

    RunCopyJob(inputs, host, &result);

    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_EQ(result.counters.files, 1);
    EXPECT_EQ(result.filesUnchanged, 1);
    EXPECT_EQ(Read(target + L"out\\a.txt"), "alpha, longer now");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Copied 1 files, 1 dirs, 17.00 B.\rUnchanged: 1 files.");
    EXPECT_FALSE(boxes[0].problem);
    ExpectAllReleased(2);
}

struct MirrorJobCase {
    const char* name;
    const wchar_t* source;
    int oldFiles;  // in the target only
    JobExit exit;
    const wchar_t* report;  // the report box; null: an error box comes first
    bool problem;
};

class MirrorJobTable : public CopyJobTest, public testing::WithParamInterface<MirrorJobCase> {};

// A mirror run reports what it removed and replaced on lines of their own;
// a run the guard holds writes nothing at all, its reason stands on its own
// line and its exit code is 6; a source folder that is not there removes
// nothing.
TEST_P(MirrorJobTable, ReportsWhatItRemovedOrWhyNot) {
    const MirrorJobCase& c = GetParam();
    ASSERT_TRUE(CreateDirectoryW((target + L"out").c_str(), nullptr));
    for (int i = 0; i < c.oldFiles; ++i)
        ASSERT_TRUE(WriteWholeFile(target + L"out\\old" + std::to_wstring(i) + L".txt", "old"));
    inputs.sourceFolder = c.source;
    inputs.options.mirror = true;

    RunCopyJob(inputs, host, &result);

    EXPECT_EQ(result.exit, c.exit);
    ASSERT_FALSE(boxes.empty());
    if (c.report) {
        EXPECT_EQ(boxes.back().text, c.report);
        EXPECT_EQ(boxes.back().problem, c.problem);
    }
    const bool removed = c.exit == JobExit::kCopied;
    EXPECT_EQ(GetFileAttributesW((target + L"out\\old0.txt").c_str()) == INVALID_FILE_ATTRIBUTES, removed);
    // Held, not even the new files were written.
    EXPECT_EQ(GetFileAttributesW((target + L"out\\a.txt").c_str()) == INVALID_FILE_ATTRIBUTES,
              c.exit != JobExit::kCopied);
    ExpectAllReleased(1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MirrorJobTable,
    testing::Values(
        MirrorJobCase{"Removes", L"T:\\data", 2, JobExit::kCopied,
                      L"Copied 2 files, 1 dirs, 10.00 B.\rUnchanged: 0 files.\rRemoved: 2 files, 0 folders.\r"
                      L"Replaced: 0 files.",
                      false},
        MirrorJobCase{"Held", L"T:\\data", 11, JobExit::kHeldByGuard,
                      L"Copied 0 files, 0 dirs, 0.000 B.\rNothing was written: the run would have replaced 0 and "
                      L"removed 11 of the target's 11 files. Check the source; /f confirms.",
                      true},
        MirrorJobCase{"SourceMissing", L"T:\\no such folder", 2, JobExit::kNothingCopied, nullptr, false}),
    [](const testing::TestParamInfo<MirrorJobCase>& info) { return std::string(info.param.name); });

// With as many copies in flight as the program chooses, the report is as
// exact as with one at a time.
TEST_F(CopyJobTest, CopiesInFlightReportExactly) {
    ASSERT_TRUE(CreateDirectoryW(L"T:\\data\\many", nullptr));
    int64_t bytes = 10;  // a.txt and sub\b.txt
    for (int i = 0; i < 30; ++i) {
        const std::string content(100 + i, 'm');
        ASSERT_TRUE(WriteWholeFile(L"T:\\data\\many\\" + std::to_wstring(i) + L".txt", content));
        bytes += static_cast<int64_t>(content.size());
    }
    inputs.options.copyThreads = 0;

    RunCopyJob(inputs, host, &result);

    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_EQ(result.counters.files, 32);
    EXPECT_EQ(result.counters.dirs, 2);
    EXPECT_EQ(result.counters.bytes, bytes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CopyReportText(result.counters));
    EXPECT_EQ(host.events[host.events.size() - 2], L"closing: " + CopyReportText(result.counters));
    EXPECT_EQ(Read(target + L"out\\many\\29.txt"), std::string(129, 'm'));
    ExpectAllReleased(1);
}

TEST_F(CopyJobTest, SourceWithoutReadyLocalDriveCopiesNothing) {
    for (const wchar_t* source : {L"", L"\\\\server\\share\\data", L"Q:\\data", L"data"}) {
        boxes.clear();
        host.events.clear();
        inputs.sourceFolder = source;
        RunCopyJob(inputs, host, &result);
        ASSERT_EQ(boxes.size(), 1u) << WideToUtf8(source);
        EXPECT_EQ(boxes[0].what, "error");
        EXPECT_EQ(boxes[0].text, L"Cannot copy from \"" + std::wstring(source) +
                                     L"\".\rOnly folders on local drives that are ready can be copied from a shadow copy.");
        EXPECT_EQ(host.events, std::vector<std::wstring>{L"box"});
        EXPECT_EQ(result.exit, JobExit::kNothingCopied);
    }
    EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectAllReleased(0);
}

TEST_F(CopyJobTest, OverwriteOptionsAnswerThePromptsForTheJob) {
    ASSERT_TRUE(CreateDirectoryW((target + L"out").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target + L"out\\a.txt", "old"));
    SetFileAttributesW((target + L"out\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    inputs.options.overwrite = true;
    inputs.options.overwriteReadOnly = true;
    RunCopyJob(inputs, host, &result);
    EXPECT_EQ(boxes.size(), 1u) << "only the report";
    EXPECT_EQ(Read(target + L"out\\a.txt"), "alpha");
}

TEST_F(CopyJobTest, PromptsShowTheTargetAsWritten) {
    ASSERT_TRUE(CreateDirectoryW((target + L"out").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target + L"out\\a.txt", "old"));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(target.c_str());
    inputs.targetFolder = L"out";  // relative to the current folder
    host.answer = Answer::No;
    RunCopyJob(inputs, host, &result);
    SetCurrentDirectoryW(previous);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Do you want to overwrite:\r   out\\a.txt");
    EXPECT_EQ(Read(target + L"out\\a.txt"), "old");
    EXPECT_EQ(Read(target + L"out\\sub\\b.txt"), "beta!");
    // The report counts the file kept; keeping it is no failure.
    EXPECT_EQ(boxes[1].text, L"Copied 1 files, 1 dirs, 5.000 B.\rNot copied: 1 existing file kept.");
    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_EQ(result.filesKept, 1);
}

TEST_F(CopyJobTest, SourceFolderMissingInTheShadowCopyIsReportedAsNotFound) {
    inputs.sourceFolder = L"T:\\no such folder";
    RunCopyJob(inputs, host, &result);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].what, "error");
    EXPECT_EQ(boxes[0].text, L"Cannot copy from \"T:\\no such folder\": the folder was not found.");
    EXPECT_EQ(result.exit, JobExit::kNothingCopied);
    EXPECT_EQ(GetFileAttributesW((target + L"out").c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectAllReleased(1);
}

// A target folder that cannot be made is reported with the error the system
// gave for making it (not that of a later look at the path, which says
// "not found"): below a file, and on a medium that is read-only.
TEST_F(CopyJobTest, TargetThatCannotBeMadeCopiesNothingAndSaysWhy) {
    ASSERT_TRUE(WriteWholeFile(target + L"file", "a file, not a folder"));
    const std::wstring readOnly = WindowsPathOf(VANTOREL_READONLY_DISK);
    bool readOnlyDisk = true;
    for (const std::wstring& folder : {target + L"file\\out", readOnly + L"\\out"}) {
        const bool onReadOnlyDisk = folder.rfind(readOnly, 0) == 0;
        // What the system says when that folder is made.
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            ASSERT_TRUE(onReadOnlyDisk) << WideToUtf8(folder);
            RemoveDirectoryW(folder.c_str());
            readOnlyDisk = false;  // its fixture could not mount one on this machine
            continue;
        }
        const DWORD error = GetLastError();
        if (onReadOnlyDisk) {
            EXPECT_NE(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        }
        boxes.clear();
        inputs.targetFolder = folder;
        RunCopyJob(inputs, host, &result);
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  L"Cannot copy to \"" + inputs.targetFolder + L"\".\rError code: " + ErrorCodeText(error))
            << WideToUtf8(boxes[0].text);
        EXPECT_EQ(result.exit, JobExit::kNothingCopied);
    }
    if (!readOnlyDisk) GTEST_SKIP() << "no read-only file system at " << VANTOREL_READONLY_DISK;
}

TEST_F(CopyJobTest, FailedReleaseIsReportedWithTheIdAndTheDeleteCommand) {
    edition_.wow64 = true;  // the tool back end, which names its copies by ID
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DeleteSnapshots");
    RunCopyJob(inputs, host, &result);
    EXPECT_EQ(result.exit, JobExit::kNotReleased);
    EXPECT_EQ(Read(target + L"out\\a.txt"), "alpha");
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring& text = boxes[0].text;
    EXPECT_TRUE(boxes[0].problem);
    EXPECT_EQ(text.rfind(L"Copied 2 files, 1 dirs, 10.00 B.\r\rThe shadow copy could not be released: ", 0), 0u)
        << WideToUtf8(text);
    size_t id = text.find(L"Shadow copy ID: {");
    ASSERT_NE(id, std::wstring::npos) << WideToUtf8(text);
    const std::wstring snapshotId = text.substr(id + 16, 38);
    EXPECT_NE(text.find(L"snaphelp64.exe\" -ds=" + snapshotId), std::wstring::npos) << WideToUtf8(text);
    // The status line keeps the plain report.
    EXPECT_EQ(host.events[host.events.size() - 2], L"closing: Copied 2 files, 1 dirs, 10.00 B.");
}

TEST_F(CopyJobTest, UnattendedJobAsksNothingKeepsAndSkipsAndLogsWhatHappened) {
    // a.txt exists and is held open by another program; sub\b.txt exists read-only.
    ASSERT_TRUE(CreateDirectoryW((target + L"out").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((target + L"out\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target + L"out\\a.txt", "old a"));
    ASSERT_TRUE(WriteWholeFile(target + L"out\\sub\\b.txt", "old b"));
    SetFileAttributesW((target + L"out\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    UniqueFileHandle held(CreateFileW((target + L"out\\a.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const std::wstring logPath = FreshTempFolder(L"job-log-file") + L"job.log";
    std::unique_ptr<JobLog> log;
    const DWORD error = JobLog::Open(logPath, &log);
    ASSERT_TRUE(log) << error;
    inputs.options.overwrite = true;  // a.txt is to be replaced, b.txt (read-only) is not
    // The file held open is tried again once, after the walk has gone on
    // past it: its question comes after the one about b.txt.
    inputs.options.retries = 1;
    inputs.options.retryWaitMilliseconds = 1000;
    inputs.log = log.get();
    UnattendedHost nobody(host, log.get());
    RunCopyJob(inputs, nobody, &result);
    held.Reset();

    EXPECT_TRUE(boxes.empty()) << WideToUtf8(boxes.empty() ? L"" : boxes[0].text);
    EXPECT_EQ(result.exit, JobExit::kSomeNotCopied);
    EXPECT_EQ(result.filesFailed, 1);
    EXPECT_EQ(result.filesKept, 1);
    EXPECT_EQ(Read(target + L"out\\a.txt"), "old a");
    EXPECT_EQ(Read(target + L"out\\sub\\b.txt"), "old b");
    ExpectAllReleased(1);

    log.reset();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(logPath, &text));
    std::vector<std::string> lines = SplitLines(text);
    const std::vector<std::string> expected = {
        "Shadow copy made: \\\\?\\GLOBALROOT\\Device\\",
        "Copies at a time: 1",
        "To copy: 2 files, ",  // what the deciding walk found
        // the file held open is tried again, as its holder may let go
        "Retrying in 1 s: T:\\data\\a.txt => " + WideToUtf8(target) + "out\\a.txt: error code 32 (",
        "Nobody to ask, answered No to All: Do you want to overwrite READ-ONLY file: |    " + WideToUtf8(target) +
            "out\\sub\\b.txt",
        "Kept: " + WideToUtf8(target) + "out\\sub\\b.txt (it is read-only)",
        // replacing a file held open fails at the copy or at the rename
        "Nobody to ask, answered All: Could not copy | T:\\data\\a.txt |    => | " + WideToUtf8(target) +
            "out\\a.txt | Error code: ",
        "Not copied: T:\\data\\a.txt => " + WideToUtf8(target) + "out\\a.txt: error code ",
        "Shadow copy released.",
        "Copied 0 files, 1 dirs, 0.000 B. Not copied: 1 file could not be copied, 1 existing file kept.",
    };
    ASSERT_EQ(lines.size(), expected.size()) << text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // "yyyy-mm-dd hh:mm:ss " in front of each event
        ASSERT_GT(lines[i].size(), 20u);
        EXPECT_EQ(lines[i][4], '-');
        EXPECT_EQ(lines[i][13], ':');
        EXPECT_EQ(lines[i].substr(20, expected[i].size()), expected[i]) << lines[i];
    }
}

// The log's totals before the copy and its speed after: the program's
// number formats, and no speed of a copy that copied nothing.
TEST(JobLogTexts, TotalsAndAverageSpeed) {
    const NumberSeparators& user = UserNumberSeparators();
    const std::wstring point = user.decimal;
    EXPECT_EQ(ToCopyText({1234, int64_t{45} << 30}), L"To copy: 1234 files, 45" + point + L"00 GB");
    EXPECT_EQ(AverageSpeedText({340, 3, int64_t{24} << 20}, 2.0),
              L"Average speed: 12 MB/s, 170 files/s (2" + point + L"0 s of copying).");
    EXPECT_EQ(AverageSpeedText({1, 0, 512}, 0.25), L"Average speed: 2" + point + L"0 KB/s, 4" + point +
                                                       L"0 files/s (0" + point + L"3 s of copying).");
    EXPECT_EQ(AverageSpeedText({0, 5, 0}, 3.0), L"");
    EXPECT_EQ(AverageSpeedText({7, 0, 100}, 0.0), L"");
}

// ---- Permissions (/p) -------------------------------------------------------------

struct PermissionsJobCase {
    const char* name;
    bool restoreRefused;
    bool auditRefused;
    bool oneFileNotKept;  // a.txt's copy refuses its security
    bool targetKeepsNone;
    JobExit exit;
    const wchar_t* reportAdds;  // after the copy report's line; %T: the target as written
    const char* logHas;         // a line the log has, or ""
};

class PermissionsJobTable : public CopyJobTest, public testing::WithParamInterface<PermissionsJobCase> {};

// With /p the job turns on the restore and security privileges, logs one it
// cannot have, reads audit lists only with the latter; a file or a target
// that keeps no permissions ends the run with exit code 1, said in the report.
TEST_P(PermissionsJobTable, TurnsOnItsPrivilegesAndReportsWhatWasNotKept) {
    const PermissionsJobCase& c = GetParam();
    FakeSecurity security;
    if (c.restoreRefused) security.refused[SE_RESTORE_NAME] = ERROR_NOT_ALL_ASSIGNED;
    if (c.auditRefused) security.refused[SE_SECURITY_NAME] = ERROR_NOT_ALL_ASSIGNED;
    // A copy there holds other security than its source (a default), and refuses the source's.
    if (c.oneFileNotKept) {
        security.held[L"\\\\?\\" + target + L"out\\a.txt"] = Sddl(L"O:SYG:SYD:AI(A;ID;FA;;;SY)");
        security.failWrite[L"\\\\?\\" + target + L"out\\a.txt"] = ERROR_INVALID_OWNER;
    }
    security.keeps = !c.targetKeepsNone;
    const std::wstring logPath = FreshTempFolder(L"job-log-permissions") + L"job.log";
    std::unique_ptr<JobLog> log;
    ASSERT_EQ(JobLog::Open(logPath, &log), 0u);
    inputs.log = log.get();
    inputs.options.permissions = true;
    inputs.security = &security;

    RunCopyJob(inputs, host, &result);
    log.reset();

    EXPECT_EQ(security.turnedOn, (std::vector<std::wstring>{SE_RESTORE_NAME, SE_SECURITY_NAME}));
    EXPECT_EQ(result.exit, c.exit);
    EXPECT_EQ(Read(target + L"out\\a.txt"), "alpha");
    EXPECT_EQ(Read(target + L"out\\sub\\b.txt"), "beta!");
    const auto reads = security.CallsOf("read");
    EXPECT_EQ(reads.empty(), c.targetKeepsNone);
    for (const FakeSecurity::Call& read : reads) EXPECT_EQ(read.withAudit, !c.auditRefused) << WideToUtf8(read.path);
    std::wstring adds = c.reportAdds;
    if (adds.find(L"%T") != std::wstring::npos) adds.replace(adds.find(L"%T"), 2, target + L"out");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Copied 2 files, 1 dirs, 10.00 B." + adds);
    EXPECT_EQ(boxes[0].problem, c.exit != JobExit::kCopied);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(logPath, &text));
    if (*c.logHas) EXPECT_NE(text.find(c.logHas), std::string::npos) << text;
    EXPECT_EQ(text.find("privilege could not be turned on") != std::string::npos,
              c.restoreRefused || c.auditRefused) << text;
    ExpectAllReleased(1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionsJobTable,
    testing::Values(
        // Both files, the folder sub and the top folder.
        PermissionsJobCase{"AllKept", false, false, false, false, JobExit::kCopied,
                           L"\rPermissions kept: 2 files, 2 folders.", " Permissions kept: 2 files, 2 folders."},
        PermissionsJobCase{"AuditPrivilegeRefused", false, true, false, false, JobExit::kCopied,
                           L"\rPermissions kept: 2 files, 2 folders.",
                           "The security privilege could not be turned on: error code 1300"},
        PermissionsJobCase{"RestorePrivilegeRefused", true, false, false, false, JobExit::kCopied,
                           L"\rPermissions kept: 2 files, 2 folders.",
                           "The restore privilege could not be turned on: error code 1300"},
        PermissionsJobCase{"OneFileNotKept", false, false, true, false, JobExit::kSomeNotCopied,
                           L"\rPermissions kept: 1 files, 2 folders.\rPermissions not kept: 1 files, 0 folders (copied "
                           L"all the same); the log names them.",
                           "Permissions not kept: T:\\data\\a.txt => "},
        PermissionsJobCase{"TargetKeepsNone", false, false, false, true, JobExit::kSomeNotCopied,
                           L"\rPermissions were not kept: the file system of %T\\ keeps none (FAT32, exFAT or a share "
                           L"without them). The files were copied without them.",
                           "Permissions were not kept: the file system of "}),
    [](const testing::TestParamInfo<PermissionsJobCase>& info) { return std::string(info.param.name); });

// Without /p no privilege beyond the backup one is turned on, and no
// security is read or written.
TEST_F(CopyJobTest, WithoutPermissionsNothingOfThemHappens) {
    FakeSecurity security;
    inputs.security = &security;
    RunCopyJob(inputs, host, &result);
    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_TRUE(security.turnedOn.empty());
    EXPECT_TRUE(security.calls.empty());
    EXPECT_TRUE(security.askedAbout.empty());
}

// ---- What the job leaves out ------------------------------------------------------

// The shadow storage folder is always left out; the system's list and the
// user's names only when asked for. Each is counted in the report and named
// in the log with its rule.
TEST_F(CopyJobTest, LeavesOutWhatItIsToldAndCountsItInTheReportAndTheLog) {
    ASSERT_TRUE(CreateDirectoryW(L"T:\\System Volume Information", nullptr));
    ASSERT_TRUE(WriteWholeFile(L"T:\\System Volume Information\\tracking.log", "t"));
    ASSERT_TRUE(WriteWholeFile(L"T:\\pagefile.sys", "page"));
    ASSERT_TRUE(WriteWholeFile(L"T:\\data\\junk.tmp", "junk"));
    ScopedFilesNotToBackup list({{L"Memory Page File", REG_MULTI_SZ, {L"\\Pagefile.sys"}}});
    const std::wstring logPath = FreshTempFolder(L"job-log-left-out") + L"job.log";
    std::unique_ptr<JobLog> log;
    const DWORD error = JobLog::Open(logPath, &log);
    ASSERT_TRUE(log) << error;
    inputs.sourceFolder = L"T:\\";
    inputs.options.leaveOutSystemList = true;
    inputs.options.leaveOutNames = {L"*.tmp"};
    inputs.log = log.get();

    RunCopyJob(inputs, host, &result);

    EXPECT_EQ(TreeFixture::ReadTree(target + L"out"),
              (std::map<std::wstring, std::string>{
                  {L"data\\", ""}, {L"data\\a.txt", "alpha"}, {L"data\\sub\\", ""}, {L"data\\sub\\b.txt", "beta!"}}));
    EXPECT_EQ(result.exit, JobExit::kCopied);  // leaving out is no failure
    EXPECT_EQ(result.filesExcluded, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Copied 2 files, 2 dirs, 10.00 B.\rExcluded: 3 files.");
    EXPECT_FALSE(boxes[0].problem);
    log.reset();
    std::vector<std::string> lines = ReadLines(logPath);
    for (std::string& line : lines) line = line.size() > 20 ? line.substr(20) : "";  // the time stamp goes
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].rfind("Shadow copy made: ", 0), 0u);
    EXPECT_EQ(lines[1], "Copies at a time: 1");
    EXPECT_EQ(lines[2], "The system's list of what backups leave out (FilesNotToBackup) holds 1 rule for drive T:");
    // The totals leave out what is left out; the copying walk names it.
    EXPECT_EQ(lines[3], "To copy: 2 files, 10.00 B");
    // In the order the drive lists them.
    std::vector<std::string> excluded(lines.begin() + 4, lines.begin() + 7);
    std::sort(excluded.begin(), excluded.end());
    EXPECT_EQ(excluded, (std::vector<std::string>{
                            "Excluded folder: T:\\System Volume Information\\ with 1 file (always left out: the "
                            "system keeps the shadow storage there)",
                            "Excluded: T:\\data\\junk.tmp (/x *.tmp)",
                            "Excluded: T:\\pagefile.sys (FilesNotToBackup \"Memory Page File\": \\Pagefile.sys)",
                        }));
    EXPECT_EQ(lines[7].rfind("Average speed: ", 0), 0u) << lines[7];
    EXPECT_NE(lines[7].find(" files/s ("), std::string::npos) << lines[7];
    EXPECT_EQ(lines[8], "Shadow copy released.");
    EXPECT_EQ(lines[9], "Copied 2 files, 2 dirs, 10.00 B. Excluded: 3 files.");
    ExpectAllReleased(1);

    // A plain run copies every file as before, but for the shadow storage.
    boxes.clear();
    inputs.options.leaveOutSystemList = false;
    inputs.options.leaveOutNames.clear();
    inputs.log = nullptr;
    inputs.targetFolder = target + L"plain";
    RunCopyJob(inputs, host, &result);
    EXPECT_EQ(Read(target + L"plain\\pagefile.sys"), "page");
    EXPECT_EQ(Read(target + L"plain\\data\\junk.tmp"), "junk");
    EXPECT_EQ(GetFileAttributesW((target + L"plain\\System Volume Information").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(result.filesExcluded, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Copied 4 files, 2 dirs, 18.00 B.\rExcluded: 1 file.");
}

// ---- A target inside the source ----------------------------------------------

struct OwnOutputRun {
    const char* name;
    const wchar_t* source;
    const wchar_t* firstTarget;
    const wchar_t* secondTarget;  // null: the short name of the folder
    const wchar_t* folder;        // where the output lies
};

class CopyJobOwnOutput : public CopyJobTest, public testing::WithParamInterface<OwnOutputRun> {};

// The second run's snapshot holds the first run's output inside the source:
// it must not be copied into itself one level deeper, whatever spelling
// leads to the target.
TEST_P(CopyJobOwnOutput, ASecondRunLeavesTheFirstRunsOutputOut) {
    const OwnOutputRun& run = GetParam();
    inputs.sourceFolder = run.source;
    inputs.targetFolder = run.firstTarget;
    inputs.options.overwrite = true;
    RunCopyJob(inputs, host, &result);
    ASSERT_EQ(result.exit, JobExit::kCopied);
    ASSERT_EQ(result.counters.files, 2);

    if (run.secondTarget) {
        inputs.targetFolder = run.secondTarget;
    } else {
        wchar_t shortName[MAX_PATH];
        const DWORD length = GetShortPathNameW(run.folder, shortName, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        inputs.targetFolder.assign(shortName, length);
        ASSERT_NE(inputs.targetFolder.find(L'~'), std::wstring::npos) << WideToUtf8(inputs.targetFolder);
    }
    RunCopyJob(inputs, host, &result);

    EXPECT_EQ(result.exit, JobExit::kCopied);
    EXPECT_EQ(result.counters.files, 2);
    EXPECT_EQ(result.counters.dirs, 1);
    EXPECT_EQ(TreeFixture::ReadTree(run.folder),
              (std::map<std::wstring, std::string>{{L"a.txt", "alpha"}, {L"sub\\", ""}, {L"sub\\b.txt", "beta!"}}));
    ExpectAllReleased(2);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, CopyJobOwnOutput,
    testing::Values(
        OwnOutputRun{"AsWritten", L"T:\\data", L"T:\\data\\backup", L"T:\\data\\backup", L"T:\\data\\backup"},
        OwnOutputRun{"OtherLetterCase", L"T:\\DATA\\", L"T:\\Data\\BACKUP", L"t:\\data\\Backup\\", L"T:\\data\\backup"},
        OwnOutputRun{"DotsThenShortName", L"T:\\data", L"T:\\data\\sub\\..\\Backup Folder", nullptr,
                     L"T:\\data\\Backup Folder"}),
    [](const testing::TestParamInfo<OwnOutputRun>& info) { return std::string(info.param.name); });

TEST(NotCopiedText, CountsEachKindAndNamesTheClashes) {
    struct Case {
        int64_t failed, clashes, kept;
        std::vector<std::wstring> named;
        const wchar_t* text;
        int64_t unlisted = 0;
    } const cases[] = {
        {0, 0, 0, {}, L""},
        {1, 0, 0, {}, L"Not copied: 1 file could not be copied."},
        {2, 0, 3, {}, L"Not copied: 2 files could not be copied, 3 existing files kept."},
        {0, 1, 1, {L"C:\\d\\A.txt"},
         L"Not copied: 1 name clash, 1 existing file kept.\rName clash, not copied: C:\\d\\A.txt"},
        {1, 7, 0, {L"C:\\d\\A", L"C:\\d\\B"},
         L"Not copied: 1 file could not be copied, 7 name clashes.\rName clash, not copied: C:\\d\\A"
         L"\rName clash, not copied: C:\\d\\B\r... and 5 more"},
        {0, 0, 0, {}, L"Not copied: 1 folder could not be listed.", 1},
        {2, 0, 0, {}, L"Not copied: 2 files could not be copied, 3 folders could not be listed.", 3},
    };
    for (const Case& c : cases) {
        CopyOutcome outcome;
        outcome.foldersNotListed = c.unlisted;
        outcome.filesFailed = c.failed;
        outcome.nameClashes = c.clashes;
        outcome.filesKept = c.kept;
        outcome.clashNames = c.named;
        EXPECT_EQ(NotCopiedText(outcome), c.text);
    }
}

TEST(LongPathTarget, AbsoluteUncAndRelativeTargets) {
    wchar_t current[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring folder(current, length);
    if (folder.back() != L'\\') folder += L'\\';
    EXPECT_EQ(LongPathTarget(L"D:\\Backup"), L"\\\\?\\D:\\Backup");
    EXPECT_EQ(LongPathTarget(L"D:\\Backup\\"), L"\\\\?\\D:\\Backup\\");
    EXPECT_EQ(LongPathTarget(L"\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
    EXPECT_EQ(LongPathTarget(L"\\\\?\\D:\\x"), L"\\\\?\\D:\\x");
    EXPECT_EQ(LongPathTarget(L"backup"), L"\\\\?\\" + folder + L"backup");
    EXPECT_EQ(LongPathTarget(L"D:\\a\\..\\b"), L"\\\\?\\D:\\b");
}

}  // namespace
