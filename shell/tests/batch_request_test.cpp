#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "shell/batch_job.h"
#include "shell/batch_request.h"
#include "shell/command_line.h"
#include "shell/run_parameter.h"

namespace {

// Splits a literal command line the way the program does and parses its
// switches: the parameters after the source and the target.
TRunParameter ParseCommandLine(const std::wstring& commandLine) {
    return TRunParameter(BatchSwitchParameters(SplitCommandLine(commandLine)), true, 10);
}

BatchRequest Read(const std::wstring& commandLine) {
    return ReadBatchRequest(SplitCommandLine(commandLine), ParseCommandLine(commandLine));
}

// Everything the window shows and the job is given, read from one command line.
TEST(BatchRequest, HoldsEveryPathAndSwitch) {
    const BatchRequest none = Read(L"vantorel c:\\*.* d:\\");
    EXPECT_EQ(none.sourceFolder, L"c:\\");
    EXPECT_EQ(none.mask, L"*.*");
    EXPECT_EQ(none.targetFolder, L"d:\\");
    for (bool flag : {none.subfolders, none.parseJunctions, none.ignoreErrors, none.overwrite,
                      none.overwriteReadOnly, none.update, none.leaveOutSystemList, none.quiet})
        EXPECT_FALSE(flag);
    EXPECT_TRUE(none.leaveOutNames.empty());
    EXPECT_EQ(none.copyThreads, 0);
    EXPECT_EQ(none.logPath, std::nullopt);
    EXPECT_EQ(none.refusal, std::nullopt);

    const BatchRequest all = Read(
        L"vantorel \"c:\\my files\\*.txt\" \"d:\\back up\" /s /j /i /y /r /u /b /t 4 /x My Folder;*.bak "
        L"/l c:\\my logs/run.log /q");
    EXPECT_EQ(all.sourceFolder, L"c:\\my files\\");
    EXPECT_EQ(all.mask, L"*.txt");
    EXPECT_EQ(all.targetFolder, L"d:\\back up");
    for (bool flag : {all.subfolders, all.parseJunctions, all.ignoreErrors, all.overwrite, all.overwriteReadOnly,
                      all.update, all.leaveOutSystemList, all.quiet})
        EXPECT_TRUE(flag);
    EXPECT_EQ(all.leaveOutNames, (std::vector<std::wstring>{L"My Folder", L"*.bak"}));
    EXPECT_EQ(all.copyThreads, 4);
    EXPECT_EQ(all.logPath, L"c:\\my logs/run.log");
    EXPECT_EQ(all.refusal, std::nullopt);
}

// A source that ends in a backslash (or a drive's colon) names a whole
// folder: every file in it, as *.* would.
TEST(BatchRequest, ASourceWithoutAMaskTakesTheWholeFolder) {
    for (const wchar_t* commandLine : {L"vantorel S:\\data\\ T:\\out /s", L"vantorel S: T:\\out /s"}) {
        const BatchRequest request = Read(commandLine);
        EXPECT_EQ(request.mask, L"*.*") << WideToUtf8(commandLine);
        EXPECT_EQ(request.refusal, std::nullopt);
        EXPECT_EQ(BatchJobInputs(request, nullptr).options.mask, L"*.*");
    }
}

// A command line that cannot be used is refused with a message that names
// what is wrong; the first fault in this order is named: /x, the paths, a
// stray word, /t.
TEST(BatchRequest, RefusesWrongInputByName) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* refusal;  // how the message starts
    } const cases[] = {
        {L"vantorel /s", L"The command line names no source folder."},
        {L"vantorel c:\\*.* /s", L"The command line names no target folder."},
        {L"vantorel c:\\*.*", L"The command line names no target folder."},
        {L"vantorel \"\" t:\\out x", L"The command line names no source folder."},
        {L"vantorel c:\\*.* \"\" /s", L"The command line names no target folder."},
        {L"vantorel s:\\data\\*.* t:\\back up /s", L"Cannot use \"up\": it is neither a switch nor a switch's value."},
        {L"vantorel s:\\data\\*.* t:\\out /y no", L"Cannot use \"no\""},
        {L"vantorel s:\\data\\*.* t:\\out /s \"\"", L"Cannot use \"\""},
        {L"vantorel s:\\data\\*.* t:\\out /t:0", L"Cannot use /t \"0\": it is not a number from 1 to 64."},
        {L"vantorel s:\\data\\*.* t:\\out /t:65", L"Cannot use /t \"65\""},
        {L"vantorel s:\\data\\*.* t:\\out /t:abc", L"Cannot use /t \"abc\""},
        {L"vantorel s:\\data\\*.* t:\\out /t:", L"Cannot use /t \"\""},
        {L"vantorel s:\\data\\*.* t:\\out /x:docs\\old", L"Cannot use /x \"docs\\old\": "},
        {L"vantorel s:\\data\\*.* t:\\out /x", L"Cannot use /x \"\": "},
        {L"vantorel /s up /x", L"Cannot use /x"},
        {L"vantorel s:\\data\\*.* t:\\back up /t:0", L"Cannot use \"up\""},
        {L"vantorel s:\\data\\*.* t:\\out /m:3651", L"Cannot use /m \"3651\": it is not a number of days from 0 to 3650."},
        {L"vantorel s:\\data\\*.* t:\\out /m:week", L"Cannot use /m \"week\""},
        {L"vantorel s:\\data\\*.* t:\\out /m:-1", L"Cannot use /m \"-1\""},
        {L"vantorel s:\\data\\*.* t:\\out /m backup", L"Cannot use /m \"backup\""},
    };
    for (const Case& c : cases) {
        const BatchRequest request = Read(c.commandLine);
        ASSERT_TRUE(request.refusal) << WideToUtf8(c.commandLine);
        EXPECT_EQ(request.refusal->rfind(c.refusal, 0), 0u)
            << WideToUtf8(c.commandLine) << "\n" << WideToUtf8(*request.refusal);
    }
}

// /q holds wherever it stands, also where a path belongs, so that a command
// line that cannot be used still ends without a box.
TEST(QuietSwitch, FoundInAnyParameterThatIsASwitch) {
    struct Case {
        const wchar_t* commandLine;
        bool quiet;
    } const cases[] = {
        {L"vantorel S:\\data\\*.* T:\\out /q", true},
        {L"vantorel /q S:\\un\\*.* T:\\un3", true},      // in the source's place
        {L"vantorel S:\\data\\*.* \"\" /q", true},       // after an empty target
        {L"vantorel S:\\data\\*.* T:\\out /s/Q", true},  // two switches in one parameter
        {L"vantorel S:\\data\\*.* T:\\out /q-", false},
        {L"vantorel S:\\data\\*.* T:\\out /qn", false},
        {L"vantorel S:\\data\\*.* d:/quarterly", false},  // a "/" inside a path starts no switch
        {L"vantorel S:\\data\\*.* T:\\out /l:C:\\logs/quarterly.log", false},  // nor one inside the log's path
        {L"vantorel S:\\data\\*.* T:\\out", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuietRequested(SplitCommandLine(c.commandLine)), c.quiet) << WideToUtf8(c.commandLine);
}

// /t sets how many copies are in flight; without it the program chooses; any
// other value is refused (none), never taken as the program's choice.
TEST(CopyThreadsSwitch, NumbersFromOneToSixtyFour) {
    struct Case {
        const wchar_t* switches;
        std::optional<int> copies;
        const wchar_t* text;  // as the refusal names it
    } const cases[] = {
        {L"/s", 0, L""},          {L"/t:4", 4, L"4"},          {L"/T1 /s", 1, L"1"},    {L"/t=64", 64, L"64"},
        {L"/t 8", 8, L"8"},       {L"/t: 8 ", 8, L"8"},        {L"/t:65", std::nullopt, L"65"},
        {L"/t:0", std::nullopt, L"0"},       {L"/t:four", std::nullopt, L"four"},
        {L"/t:abc", std::nullopt, L"abc"},   {L"/t:", std::nullopt, L""},   {L"/t", std::nullopt, L""},
        {L"/t:-1", std::nullopt, L"-1"},     {L"/t:4x", std::nullopt, L"4x"},
    };
    for (const Case& c : cases) {
        const TRunParameter switches = ParseCommandLine(std::wstring(L"vantorel S:\\d\\*.* T:\\o ") + c.switches);
        EXPECT_EQ(CopyThreadsSwitch(switches), c.copies) << WideToUtf8(c.switches);
        EXPECT_EQ(CopyThreadsText(switches), c.text) << WideToUtf8(c.switches);
    }
}

// /m mirrors, which implies /u, and keeps what it removes 30 days or the
// days given; /f confirms a run past the removal guard.
TEST(MirrorSwitch, DaysFromZeroToTenYearsAndTheConfirmation) {
    struct Case {
        const wchar_t* switches;
        bool mirror;
        int keepDays;
        bool confirmed;
    } const cases[] = {
        {L"/s", false, 30, false},     {L"/m", true, 30, false},     {L"/m:7", true, 7, false},
        {L"/M=0 /s", true, 0, false},  {L"/m 12", true, 12, false},  {L"/m:3650", true, 3650, false},
        {L"/m-", false, 30, false},    {L"/m /f", true, 30, true},   {L"/f /m:1", true, 1, true},
    };
    for (const Case& c : cases) {
        const BatchRequest request = Read(std::wstring(L"vantorel S:\\d\\*.* T:\\o ") + c.switches);
        EXPECT_EQ(request.refusal, std::nullopt) << WideToUtf8(c.switches);
        EXPECT_EQ(request.mirror, c.mirror) << WideToUtf8(c.switches);
        EXPECT_EQ(request.update, c.mirror) << WideToUtf8(c.switches);
        EXPECT_EQ(request.mirrorKeepDays, c.keepDays) << WideToUtf8(c.switches);
        EXPECT_EQ(request.mirrorConfirmed, c.confirmed) << WideToUtf8(c.switches);
    }
}

}  // namespace

namespace {

// /v asks for every copy to be read back, /p for the source's permissions on
// every copy; without them (or with /v-, /p-) neither happens. The job is
// given what the request says.
TEST(BatchRequest, VerifyAndPermissionsSwitchesReachTheJob) {
    struct Case {
        const wchar_t* commandLine;
        bool verify;
        bool permissions;
    };
    const Case cases[] = {
        {L"vantorel c:\\*.* d:\\ /s /v", true, false},
        {L"vantorel c:\\*.* d:\\ /v /u", true, false},
        {L"vantorel c:\\*.* d:\\ /s", false, false},
        {L"vantorel c:\\*.* d:\\ /s /v-", false, false},
        {L"vantorel c:\\*.* d:\\ /s /p", false, true},
        {L"vantorel c:\\*.* d:\\ /p /u /m /v", true, true},
        {L"vantorel c:\\*.* d:\\ /s /p- /v", true, false},
    };
    for (const Case& c : cases) {
        const BatchRequest request = Read(c.commandLine);
        EXPECT_EQ(request.refusal, std::nullopt) << WideToUtf8(c.commandLine);
        const CopyJobInputs inputs = BatchJobInputs(request, nullptr);
        EXPECT_EQ(request.verify, c.verify) << WideToUtf8(c.commandLine);
        EXPECT_EQ(inputs.options.verify, c.verify) << WideToUtf8(c.commandLine);
        EXPECT_EQ(request.permissions, c.permissions) << WideToUtf8(c.commandLine);
        EXPECT_EQ(inputs.options.permissions, c.permissions) << WideToUtf8(c.commandLine);
    }
}

// /w sets how often a copy that fails for a moment is tried again; without
// it the default; 0 turns it off; any other value is refused (none).
TEST(RetriesSwitch, NumbersFromZeroToTheMost) {
    struct Case {
        const wchar_t* switches;
        std::optional<int> retries;
        const wchar_t* text;  // as the refusal names it
    } const cases[] = {
        {L"/s", kDefaultRetries, L""}, {L"/w:2", 2, L"2"},          {L"/W0 /s", 0, L"0"},
        {L"/w=12", 12, L"12"},         {L"/w 5", 5, L"5"},          {L"/w: 1 ", 1, L"1"},
        {L"/t 4 /w 1", 1, L"1"},       {L"/w:13", std::nullopt, L"13"}, {L"/w:100", std::nullopt, L"100"},
        {L"/w:-1", std::nullopt, L"-1"}, {L"/w:three", std::nullopt, L"three"}, {L"/w:", std::nullopt, L""},
        {L"/w", std::nullopt, L""},    {L"/w-", std::nullopt, L"-"}, {L"/w:2x", std::nullopt, L"2x"},
    };
    for (const Case& c : cases) {
        const TRunParameter switches = ParseCommandLine(std::wstring(L"vantorel S:\\d\\*.* T:\\o ") + c.switches);
        EXPECT_EQ(RetriesSwitch(switches), c.retries) << WideToUtf8(c.switches);
        EXPECT_EQ(RetriesText(switches), c.text) << WideToUtf8(c.switches);
    }
}

// The request carries /w to the job; a bad value is refused by name, after
// the faults named before it (/x, the paths, a stray word, /t).
TEST(RetriesSwitch, ReachesTheJobOrIsRefusedByName) {
    EXPECT_EQ(Read(L"vantorel s:\\data\\*.* t:\\out /s").retries, kDefaultRetries);
    EXPECT_EQ(Read(L"vantorel s:\\data\\*.* t:\\out /s /w 0").retries, 0);
    const BatchRequest two = Read(L"vantorel s:\\data\\*.* t:\\out /w:2 /s");
    EXPECT_EQ(two.retries, 2);
    EXPECT_EQ(two.refusal, std::nullopt);
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* refusal;  // how the message starts
    } const cases[] = {
        {L"vantorel s:\\data\\*.* t:\\out /w:13",
         L"Cannot use /w \"13\": it is not a number from 0 to 12.\rGive how often a file that fails for a moment is "
         L"tried again: /w:3 (/w:0 never)"},
        {L"vantorel s:\\data\\*.* t:\\out /w", L"Cannot use /w \"\""},
        {L"vantorel s:\\data\\*.* t:\\out /t:0 /w:99", L"Cannot use /t \"0\""},
        {L"vantorel s:\\data\\*.* t:\\back up /w:99", L"Cannot use \"up\""},
        {L"vantorel s:\\data\\*.* t:\\out /w 2 3", L"Cannot use \"3\""},
    };
    for (const Case& c : cases) {
        const BatchRequest request = Read(c.commandLine);
        ASSERT_TRUE(request.refusal) << WideToUtf8(c.commandLine);
        EXPECT_EQ(request.refusal->rfind(c.refusal, 0), 0u)
            << WideToUtf8(c.commandLine) << "\n" << WideToUtf8(*request.refusal);
    }
}

}  // namespace
