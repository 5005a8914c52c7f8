// The event a batch run writes to the Application log when it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "shell/command_line.h"
#include "shell/read_batch_request.h"
#include "shell/run_event.h"

namespace {

BatchRequest Read(const std::wstring& commandLine) { return ReadBatchRequest(SplitCommandLine(commandLine)); }

bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// A "\r" that is not followed by "\n": a line break the event's viewers do not show.
bool HasBareReturn(const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n')) return true;
    return false;
}

struct LevelCase {
    JobExit exit;
    WORD type;
    DWORD id;
};

// Monitoring tools match these: each exit code its own fixed ID and level.
TEST(RunEvent, EachExitCodeHasItsFixedIdAndLevel) {
    const LevelCase cases[] = {
        {JobExit::kCopied, EVENTLOG_INFORMATION_TYPE, 1000},  {JobExit::kSomeNotCopied, EVENTLOG_WARNING_TYPE, 1001},
        {JobExit::kCancelled, EVENTLOG_ERROR_TYPE, 1002},     {JobExit::kNothingCopied, EVENTLOG_ERROR_TYPE, 1003},
        {JobExit::kCommandLine, EVENTLOG_ERROR_TYPE, 1004},   {JobExit::kNotReleased, EVENTLOG_ERROR_TYPE, 1005},
        {JobExit::kHeldByGuard, EVENTLOG_ERROR_TYPE, 1006},
    };
    const BatchRequest request = Read(L"vantorel S:\\data\\*.* T:\\out /s");
    CopyOutcome job;
    for (const LevelCase& c : cases) {
        job.exit = c.exit;
        const EventEntry event = BatchRunEvent(request, c.exit, &job, L"");
        EXPECT_EQ(event.type, c.type) << "exit " << static_cast<int>(c.exit);
        EXPECT_EQ(event.id, c.id) << "exit " << static_cast<int>(c.exit);
        EXPECT_EQ(RunEventType(c.exit), c.type);
        EXPECT_EQ(event.strings.size(), 4u);
    }
}

TEST(RunEvent, NamesSourceTargetCountsAndLog) {
    const BatchRequest request = Read(L"vantorel \"S:\\my data\\*.doc\" T:\\out /s /l C:\\logs\\night.log");
    CopyOutcome job;
    job.counters = {3, 1, 2048};
    const EventEntry event = BatchRunEvent(request, JobExit::kCopied, &job, L"");
    ASSERT_EQ(event.strings.size(), 4u);
    EXPECT_EQ(event.strings[0], L"S:\\my data\\*.doc");
    EXPECT_EQ(event.strings[1], L"T:\\out");
    EXPECT_EQ(event.strings[2].rfind(L"Copied 3 files, 1 dirs, ", 0), 0u) << WideToUtf8(event.strings[2]);
    EXPECT_EQ(event.strings[3], L"C:\\logs\\night.log");
}

// The lines beside the count are the report's, one per line, and what was
// not copied is among them.
TEST(RunEvent, CountsCarryTheReportsLines) {
    const BatchRequest request = Read(L"vantorel S:\\data\\*.* T:\\out /s /u");
    CopyOutcome job;
    job.counters = {5, 0, 100};
    job.filesUnchanged = 40;
    job.filesFailed = 2;
    const EventEntry event = BatchRunEvent(request, JobExit::kSomeNotCopied, &job, L"");
    const std::wstring& counts = event.strings[2];
    EXPECT_EQ(counts.rfind(L"Copied 5 files, 0 dirs, ", 0), 0u) << WideToUtf8(counts);
    EXPECT_TRUE(Has(counts, L"\r\nUnchanged: 40 files.")) << WideToUtf8(counts);
    EXPECT_TRUE(Has(counts, L"\r\nNot copied: 2 files could not be copied.")) << WideToUtf8(counts);
    EXPECT_EQ(event.strings[3], L"none") << "no /l";

    // The guard's reason is what a held run reports.
    job = {};
    job.guardHeld = true;
    job.guardText = L"Held: 900 of 1000 files would be removed.";
    const EventEntry held = BatchRunEvent(request, JobExit::kHeldByGuard, &job, L"");
    EXPECT_TRUE(Has(held.strings[2], job.guardText)) << WideToUtf8(held.strings[2]);

    // Names clashing are each on a line of their own, as in the report's box.
    job = {};
    job.nameClashes = 1;
    job.clashNames = {L"S:\\data\\A.txt"};
    const std::wstring clashes = BatchRunEvent(request, JobExit::kSomeNotCopied, &job, L"").strings[2];
    EXPECT_TRUE(Has(clashes, L"name clash.\r\nName clash, not copied: S:\\data\\A.txt")) << WideToUtf8(clashes);
    EXPECT_FALSE(HasBareReturn(clashes)) << WideToUtf8(clashes);
}

// A run that never started a job: the reason stands where the counts would.
TEST(RunEvent, ACommandLineThatCannotBeUsedNamesWhy) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* refusal;  // what the run said
        const wchar_t* source;
        const wchar_t* target;
        const wchar_t* said;  // in the event
        const wchar_t* log;
    } const cases[] = {
        {L"vantorel", L"The command line names no source folder.", L"none", L"none",
         L"The command line names no source folder.", L"none"},
        {L"vantorel S:\\data\\*.* T:\\out /t:0", L"Cannot use /t \"0\".", L"S:\\data\\*.*", L"T:\\out",
         L"Cannot use /t \"0\".", L"none"},
        {L"vantorel S:\\data\\ T:\\out /l:Q:\\gone\\x.log", L"Cannot write the log file.\rError code: 3",
         L"S:\\data\\*.*", L"T:\\out", L"Cannot write the log file.\r\nError code: 3", L"Q:\\gone\\x.log"},
        {L"vantorel S:\\data\\*.* T:\\out", L"", L"S:\\data\\*.*", L"T:\\out", L"Nothing was copied.", L"none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.commandLine));
        const EventEntry event = BatchRunEvent(Read(c.commandLine), JobExit::kCommandLine, nullptr, c.refusal);
        EXPECT_EQ(event.type, EVENTLOG_ERROR_TYPE);
        EXPECT_EQ(event.id, 1004u);
        EXPECT_EQ(event.strings, (std::vector<std::wstring>{c.source, c.target, c.said, c.log}));
    }
}

}  // namespace
