#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "shell/batch_job.h"
#include "shell/read_batch_request.h"
#include "shell/command_line.h"
#include "shell/switch_table.h"

namespace {

// Splits a literal command line the way the program does and reads it.
BatchRequest Read(const std::wstring& commandLine) { return ReadBatchRequest(SplitCommandLine(commandLine)); }

// The number a switch sets in the request, or the value its refusal names
// (`Cannot use /t "abc"`): how the tests of number switches see a command line.
struct NumberRead {
    std::optional<int> number;
    std::wstring refusedText;
};
NumberRead ReadNumber(const std::wstring& switches, int CopyOptions::*field) {
    const BatchRequest request = Read(L"vantorel S:\\d\\*.* T:\\o " + switches);
    if (!request.refusal) return {request.options.*field, L""};
    const size_t open = request.refusal->find(L'"'), close = request.refusal->find(L'"', open + 1);
    return {std::nullopt, request.refusal->substr(open + 1, close - open - 1)};
}

// Everything the window shows and the job is given, read from one command line.
TEST(BatchRequest, HoldsEveryPathAndSwitch) {
    const BatchRequest none = Read(L"vantorel c:\\*.* d:\\");
    EXPECT_EQ(none.sourceFolder, L"c:\\");
    EXPECT_EQ(none.options.mask, L"*.*");
    EXPECT_EQ(none.targetFolder, L"d:\\");
    const CopyOptions& no = none.options;
    for (bool flag : {no.subfolders, no.parseJunctions, no.ignoreErrors, no.overwrite, no.overwriteReadOnly,
                      no.update, no.leaveOutSystemList, none.quiet})
        EXPECT_FALSE(flag);
    EXPECT_TRUE(no.leaveOutNames.empty());
    EXPECT_EQ(no.copyThreads, 0);
    EXPECT_EQ(none.logPath, std::nullopt);
    EXPECT_EQ(none.refusal, std::nullopt);

    const BatchRequest all = Read(
        L"vantorel \"c:\\my files\\*.txt\" \"d:\\back up\" /s /j /i /y /r /u /b /t 4 /x My Folder;*.bak "
        L"/l c:\\my logs/run.log /q");
    EXPECT_EQ(all.sourceFolder, L"c:\\my files\\");
    EXPECT_EQ(all.options.mask, L"*.txt");
    EXPECT_EQ(all.targetFolder, L"d:\\back up");
    const CopyOptions& yes = all.options;
    for (bool flag : {yes.subfolders, yes.parseJunctions, yes.ignoreErrors, yes.overwrite, yes.overwriteReadOnly,
                      yes.update, yes.leaveOutSystemList, all.quiet})
        EXPECT_TRUE(flag);
    EXPECT_EQ(yes.leaveOutNames, (std::vector<std::wstring>{L"My Folder", L"*.bak"}));
    EXPECT_EQ(yes.copyThreads, 4);
    EXPECT_EQ(all.logPath, L"c:\\my logs/run.log");
    EXPECT_EQ(all.refusal, std::nullopt);
}

// A source that ends in a backslash (or a drive's colon) names a whole
// folder: every file in it, as *.* would.
TEST(BatchRequest, ASourceWithoutAMaskTakesTheWholeFolder) {
    for (const wchar_t* commandLine : {L"vantorel S:\\data\\ T:\\out /s", L"vantorel S: T:\\out /s"}) {
        const BatchRequest request = Read(commandLine);
        EXPECT_EQ(request.options.mask, L"*.*") << WideToUtf8(commandLine);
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
        const NumberRead read = ReadNumber(c.switches, &CopyOptions::copyThreads);
        EXPECT_EQ(read.number, c.copies) << WideToUtf8(c.switches);
        if (!c.copies) EXPECT_EQ(read.refusedText, c.text) << WideToUtf8(c.switches);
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
        EXPECT_EQ(request.options.mirror, c.mirror) << WideToUtf8(c.switches);
        EXPECT_EQ(request.options.Updates(), c.mirror) << WideToUtf8(c.switches);
        EXPECT_EQ(request.options.mirrorKeepDays, c.keepDays) << WideToUtf8(c.switches);
        EXPECT_EQ(request.options.mirrorConfirmed, c.confirmed) << WideToUtf8(c.switches);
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
        EXPECT_EQ(request.options.verify, c.verify) << WideToUtf8(c.commandLine);
        EXPECT_EQ(inputs.options.verify, c.verify) << WideToUtf8(c.commandLine);
        EXPECT_EQ(request.options.permissions, c.permissions) << WideToUtf8(c.commandLine);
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
        const NumberRead read = ReadNumber(c.switches, &CopyOptions::retries);
        EXPECT_EQ(read.number, c.retries) << WideToUtf8(c.switches);
        if (!c.retries) EXPECT_EQ(read.refusedText, c.text) << WideToUtf8(c.switches);
    }
}

// The request carries /w to the job; a bad value is refused by name, after
// the faults named before it (/x, the paths, a stray word, /t).
TEST(RetriesSwitch, ReachesTheJobOrIsRefusedByName) {
    EXPECT_EQ(Read(L"vantorel s:\\data\\*.* t:\\out /s").options.retries, kDefaultRetries);
    EXPECT_EQ(Read(L"vantorel s:\\data\\*.* t:\\out /s /w 0").options.retries, 0);
    const BatchRequest two = Read(L"vantorel s:\\data\\*.* t:\\out /w:2 /s");
    EXPECT_EQ(two.options.retries, 2);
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

namespace {

// A switch of the table set away from its default: on/off on, a number at
// the top of its range, /x and /l a value.
std::wstring Given(const SwitchRow& row) {
    const std::wstring letter(1, row.letter);
    switch (row.kind) {
        case SwitchKind::kOnOff: return L"/" + letter;
        case SwitchKind::kNumber: return L"/" + letter + L":" + std::to_wstring(row.highest);
        case SwitchKind::kNames: return L"/" + letter + L":*.tmp";
        case SwitchKind::kPath: return L"/" + letter + L":C:\\logs\\x.log";
    }
    return {};
}

// Every switch took effect: its field holds what was given.
void ExpectEverySwitchSet(const BatchRequest& request, const std::wstring& commandLine) {
    ASSERT_EQ(request.refusal, std::nullopt) << WideToUtf8(commandLine) << "\n" << WideToUtf8(*request.refusal);
    for (const SwitchRow& row : SwitchRows()) {
        const std::string trace = WideToUtf8(commandLine) + " /" + static_cast<char>(row.letter);
        if (row.option) EXPECT_TRUE(request.options.*row.option) << trace;
        if (row.batchFlag) EXPECT_TRUE(request.*row.batchFlag) << trace;
        if (row.number) EXPECT_EQ(request.options.*row.number, row.highest) << trace;
        if (row.turnsOn) EXPECT_TRUE(request.options.*row.turnsOn) << trace;
        if (row.names) EXPECT_EQ(request.options.*row.names, std::vector<std::wstring>{L"*.tmp"}) << trace;
        if (row.path) EXPECT_EQ(request.*row.path, L"C:\\logs\\x.log") << trace;
    }
}

// However many switches a command line has, and wherever each stands, every
// one is read: each letter of the table at every position up to the last,
// as parameters of their own and glued into one.
TEST(SwitchTable, EverySwitchIsReadAtEveryPosition) {
    const auto rows = SwitchRows();
    ASSERT_GE(rows.size(), 16u);
    for (size_t moved = 0; moved < rows.size(); ++moved) {
        for (size_t position = 0; position < rows.size(); ++position) {
            std::vector<std::wstring> order;
            for (size_t i = 0; i < rows.size(); ++i)
                if (i != moved) order.push_back(Given(rows[i]));
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), Given(rows[moved]));
            std::wstring apart = L"vantorel S:\\d\\*.* T:\\o";
            for (const std::wstring& given : order) apart += L" " + given;
            ExpectEverySwitchSet(Read(apart), apart);
        }
    }
    // Glued into one parameter: /l and /x take the rest of it, so they come last.
    std::wstring glued = L"vantorel S:\\d\\*.* T:\\o ";
    for (const SwitchRow& row : rows)
        if (!TakesWholeValue(row)) glued += Given(row);
    glued += L" /x:*.tmp /l:C:\\logs\\x.log";
    ExpectEverySwitchSet(Read(glued), glued);
}

// Each edge of each number's range is taken; one past it is refused, naming the value.
TEST(SwitchTable, EachRangeIsTakenToItsEdgesAndNoFurther) {
    for (const SwitchRow& row : SwitchRows()) {
        if (row.kind != SwitchKind::kNumber) continue;
        const std::wstring letter(1, row.letter);
        for (int edge : {row.lowest, row.highest}) {
            const BatchRequest request = Read(L"vantorel S:\\d\\*.* T:\\o /" + letter + L":" + std::to_wstring(edge));
            EXPECT_EQ(request.refusal, std::nullopt) << static_cast<char>(row.letter) << edge;
            EXPECT_EQ(request.options.*row.number, edge) << static_cast<char>(row.letter);
        }
        for (const std::wstring& past : {std::to_wstring(row.highest + 1), std::to_wstring(row.lowest - 1)}) {
            const BatchRequest request = Read(L"vantorel S:\\d\\*.* T:\\o /" + letter + L":" + past);
            ASSERT_TRUE(request.refusal) << static_cast<char>(row.letter) << WideToUtf8(past);
            EXPECT_EQ(request.refusal->rfind(L"Cannot use /" + letter + L" \"" + past + L"\": it is not a number ", 0),
                      0u)
                << WideToUtf8(*request.refusal);
        }
    }
}

// On/off switches read a value after ":" or "=" as an on/off word, and
// refuse any other; glued to the letter, the old forms stay as they were.
TEST(SwitchTable, OnOffValuesAreWordsOrRefused) {
    struct Case {
        const wchar_t* given;
        std::optional<bool> on;  // none: refused
    } const cases[] = {
        {L"/y", true},      {L"/y-", false},     {L"/y0", false},    {L"/yes", true},     {L"/y+", true},
        {L"/y1", true},     {L"/yN", false},     {L"/yFalse", false}, {L"/y:no", false},  {L"/y=n", false},
        {L"/y:yes", true},  {L"/y=ON", true},    {L"/y:off", false}, {L"\"/y: true \"", true}, {L"/y:0", false},
        {L"/y:-", false},   {L"/y:+", true},     {L"/y:maybe", std::nullopt}, {L"/y:", std::nullopt},
        {L"/yx", std::nullopt}, {L"\"/y:no way\"", std::nullopt},
    };
    for (const Case& c : cases) {
        const BatchRequest request = Read(std::wstring(L"vantorel S:\\d\\*.* T:\\o ") + c.given);
        if (!c.on) {
            ASSERT_TRUE(request.refusal) << WideToUtf8(c.given);
            EXPECT_EQ(request.refusal->rfind(L"Cannot use /y \"", 0), 0u) << WideToUtf8(*request.refusal);
            continue;
        }
        EXPECT_EQ(request.refusal, std::nullopt) << WideToUtf8(c.given);
        EXPECT_EQ(request.options.overwrite, *c.on) << WideToUtf8(c.given);
    }
    // The switches that overwrite, confirm a removal or verify: "no" is never yes.
    for (const wchar_t* no : {L"/f:no", L"/y:no", L"/y=n", L"/v:no", L"/r:no"}) {
        const BatchRequest request = Read(std::wstring(L"vantorel S:\\d\\*.* T:\\o /m ") + no);
        EXPECT_EQ(request.refusal, std::nullopt) << WideToUtf8(no);
        EXPECT_FALSE(request.options.mirrorConfirmed || request.options.overwrite || request.options.verify ||
                     request.options.overwriteReadOnly)
            << WideToUtf8(no);
    }
}

// What the switch table refuses, by name, and what it no longer takes silently.
TEST(SwitchTable, RefusesWhatItCannotReadWhole) {
    struct Case {
        const wchar_t* switches;
        const wchar_t* refusal;  // how the message starts
        const wchar_t* says = L"";  // and something it says further on
    } const cases[] = {
        {L"/s /a", L"Cannot use /a: there is no such switch.", L"/s /j /i /y /r"},
        {L"/z /s", L"Cannot use /z: there is no such switch."},
        {L"/e:5", L"Cannot use /e: there is no such switch."},
        {L"/sm", L"Cannot use /s \"m\": it is neither on nor off."},
        {L"/m0", L"Cannot use /m0: it reads both as off and as 0 days.", L"/m:0 for 0 days, or /m- to turn it off"},
        {L"/m00", L"Cannot use /m00: "},
        {L"/m:", L"Cannot use /m \"\": it is not a number of days from 0 to 3650."},
        {L"/t:4 /t:abc", L"Cannot use /t \"abc\""},
        {L"/t:4 /t:8", L"Cannot use /t twice with different values (\"4\" and \"8\")."},
        {L"/s- /s", L"Cannot use /s twice with different values"},
        {L"/x:*.tmp /x:*.bak", L"Cannot use /x twice with different values"},
    };
    for (const Case& c : cases) {
        const BatchRequest request = Read(std::wstring(L"vantorel S:\\d\\*.* T:\\o ") + c.switches);
        ASSERT_TRUE(request.refusal) << WideToUtf8(c.switches);
        EXPECT_EQ(request.refusal->rfind(c.refusal, 0), 0u) << WideToUtf8(*request.refusal);
        EXPECT_NE(request.refusal->find(c.says), std::wstring::npos) << WideToUtf8(*request.refusal);
    }
    // The same switch twice with the same value is no fault.
    for (const wchar_t* same : {L"/s /s", L"/t:4 /t4", L"/m /m:30", L"/y /yes"})
        EXPECT_EQ(Read(std::wstring(L"vantorel S:\\d\\*.* T:\\o ") + same).refusal, std::nullopt) << WideToUtf8(same);
    // Separated by a blank, 0 is the number of days: removed files go at once.
    const BatchRequest zero = Read(L"vantorel S:\\d\\*.* T:\\o /m 0");
    EXPECT_EQ(zero.refusal, std::nullopt);
    EXPECT_TRUE(zero.options.mirror);
    EXPECT_EQ(zero.options.mirrorKeepDays, 0);
}

// The user guide's nightly run with more switches behind it loses none.
TEST(SwitchTable, TheNightlyExampleKeepsEverySwitch) {
    const BatchRequest request =
        Read(L"vantorel D:\\Data\\*.* \\\\backup\\share\\Data /s /m /v /w:3 /q /l D:\\Logs\\data.log /p /t:4 /b /y /r /f");
    ASSERT_EQ(request.refusal, std::nullopt) << WideToUtf8(*request.refusal);
    const CopyOptions& o = request.options;
    EXPECT_TRUE(o.subfolders && o.mirror && o.verify && o.permissions && o.leaveOutSystemList && o.overwrite &&
                o.overwriteReadOnly && o.mirrorConfirmed && request.quiet);
    EXPECT_EQ(o.retries, 3);
    EXPECT_EQ(o.copyThreads, 4);
    EXPECT_EQ(o.mirrorKeepDays, kDefaultKeepDays);
    EXPECT_EQ(request.logPath, L"D:\\Logs\\data.log");
}

}  // namespace
