/*
 * Checks how batch command lines are read by three readers that get the same split text.
 * ReadSwitches takes the switches after the two paths. BatchFieldsFromParameters gives the source
 * folder, mask and target. ReadBatchRequest gives the copy options and the log path. A table of
 * cases drives one parameterised test that compares all three results at once, with the six option
 * boxes packed into a string of '1' and '0'. Separate tests cover how the source splits into
 * folder and mask, wide characters in the paths, and the forms that /l and /x accept for their
 * values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "shell/read_batch_request.h"
#include "shell/command_line.h"
#include "shell/switch_reader.h"

namespace {

using Entries = std::vector<std::pair<char, std::string>>;

// The switches of a literal command line, split the way the program splits
// it: those after the source and the target, as written.
SwitchReading ReadCommandLine(const std::wstring& commandLine) {
    // The 3 starts the reading at the fourth word, after the program's name, the source and the
    // target, which hold places 0 to 2 of the split list.
    return ReadSwitches(SplitCommandLine(commandLine), 3);
}

// Flattens the switches into pairs the table can spell as plain literals: the letter keeps the
// case it was written in, so "/S" gives 'S', and the value is turned into UTF-8, so a non-ASCII
// value is compared with its UTF-8 bytes.
Entries EntriesOf(const SwitchReading& reading) {
    Entries entries;
    for (const GivenSwitch& given : reading.switches)
        entries.emplace_back(static_cast<char>(given.letter), WideToUtf8(given.value));
    return entries;
}

// One row of the table: entries lists the switches in the order they were read, and fromDir,
// fromMask and toDir are what the source and target turn into; the two Missing flags and stray
// default to an accepted line, so most rows leave them out.
struct CommandLineCase {
    const char* name;
    std::wstring commandLine;
    Entries entries;
    std::wstring fromDir, fromMask, toDir;
    const char* boxes;  // s j i y r q: '1' set, '0' cleared
    bool sourceMissing = false;
    bool targetMissing = false;
    std::optional<std::wstring> stray = std::nullopt;  // a word after the paths that has no place
};

// The value the reading gives a letter (in either case); none without it.
std::optional<std::wstring> ValueOf(const SwitchReading& reading, wchar_t letter) {
    // Only the first matching switch counts, in either case: for 'l' the loop accepts 'l' or 'L',
    // since 'l' - 'a' + 'A' is 'L', so the letter must be passed in lower case. A switch given
    // without text yields an empty string, which differs from no switch at all: "/l /q" gives ""
    // while a line without /l gives nothing.
    for (const GivenSwitch& given : reading.switches)
        if (given.letter == letter || given.letter == letter - L'a' + L'A') return given.value;
    return std::nullopt;
}

// Packs the options in the order of the boxes field, s j i y r q, so "100100" means subfolders and
// overwrite are set, as /s and /y give in the EmptyPiecesUseNoEntry row; quiet comes from the
// request itself, the other five from its copy options.
std::string Boxes(const BatchRequest& request) {
    const CopyOptions& o = request.options;
    std::string result;
    for (bool box : {o.subfolders, o.parseJunctions, o.ignoreErrors, o.overwrite, o.overwriteReadOnly, request.quiet})
        result += box ? '1' : '0';
    return result;
}

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, FillsEntriesFieldsAndBoxes) {
    const CommandLineCase& c = GetParam();
    const SwitchReading reading = ReadCommandLine(c.commandLine);
    EXPECT_EQ(EntriesOf(reading), c.entries);
    // Each reader splits the line on its own, so the three checks see the same words without
    // sharing any state.
    BatchFields fields = BatchFieldsFromParameters(SplitCommandLine(c.commandLine));
    EXPECT_EQ(fields.fromDir, c.fromDir);
    EXPECT_EQ(fields.fromMask, c.fromMask);
    EXPECT_EQ(fields.toDir, c.toDir);
    EXPECT_EQ(fields.sourceMissing, c.sourceMissing);
    EXPECT_EQ(fields.targetMissing, c.targetMissing);
    EXPECT_EQ(Boxes(ReadBatchRequest(SplitCommandLine(c.commandLine))), c.boxes);
    // A word after the paths that is neither a switch nor a switch's value lands in stray; rows
    // that expect one must spell out both Missing flags to reach that field.
    EXPECT_EQ(reading.stray, c.stray);
}

// A value of 300 characters, longer than MAX_PATH, to show that values are passed on whole.
const std::string k300(300, 'x');

// Rows read as name, line, expected switches, source folder, mask, target and boxes, then the
// optional Missing flags and stray word. In UsageExample "c:\*.*" splits after its last backslash
// into "c:\" and "*.*". In SwitchesBeforePositionals "/s" takes the source's place and counts as
// missing, so "c:\*.*" becomes the target and "d:\" is stray. In SecondWordAfterTheNumberOfCopies
// /t takes "4" as its value but "5" is refused. The last argument names each generated test after
// its row, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    BatchCommandLines, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"NoArguments", L"vantorel.exe", {}, L"", L"", L"", "000000", true, true},
        CommandLineCase{"UsageExample", L"vantorel c:\\*.* d:\\ /s", {{'s', ""}}, L"c:\\", L"*.*", L"d:\\", "100000"},
        CommandLineCase{"WithoutSwitches", L"vantorel c:\\*.* d:\\", {}, L"c:\\", L"*.*", L"d:\\", "000000"},
        CommandLineCase{"UpperCaseSwitchAndAllFive", L"vantorel c:\\*.* d:\\ /S /j /I /y /R /Q",
                        {{'S', ""}, {'j', ""}, {'I', ""}, {'y', ""}, {'R', ""}, {'Q', ""}},
                        L"c:\\", L"*.*", L"d:\\", "111111"},
        CommandLineCase{"QuotedPathsWithBlanks", L"vantorel \"c:\\my files\\*.*\" \"d:\\back up\" /s",
                        {{'s', ""}}, L"c:\\my files\\", L"*.*", L"d:\\back up", "100000"},
        CommandLineCase{"BackslashBeforeQuoteEscapesNothing", L"vantorel \"c:\\my files\\*.*\" \"d:\\back up\\\" /s",
                        {{'s', ""}}, L"c:\\my files\\", L"*.*", L"d:\\back up\\", "100000"},
        // A "/" inside the source or the target is part of the path, never a switch.
        CommandLineCase{"SlashInsideSource", L"vantorel c:/stuff/*.* d:\\", {}, L"c:", L"/stuff/*.*", L"d:\\", "000000"},
        CommandLineCase{"SlashInsideTarget", L"vantorel s:\\data\\*.* t:/young", {}, L"s:\\data\\", L"*.*",
                        L"t:/young", "000000"},
        // Look-alikes of "/" (division slash, fullwidth solidus) start no switch.
        CommandLineCase{"SlashLookAlikesInTarget", L"vantorel c:\\*.* d:\\a\x2215s\\b\xFF0Fy", {}, L"c:\\", L"*.*",
                        L"d:\\a\x2215s\\b\xFF0Fy", "000000"},
        CommandLineCase{"SlashLookAlikesAsSwitches", L"vantorel c:\\*.* d:\\ \x2215s \xFF0Fy", {}, L"c:\\",
                        L"*.*", L"d:\\", "000000", false, false, L"\x2215s"},
        // Every switch is read, however many there are and wherever they stand.
        CommandLineCase{"NoCapOnTheSwitches", L"vantorel c:\\*.* d:\\ /u/b/v/p/f/i/j/y/r/q /s",
                        {{'u', ""}, {'b', ""}, {'v', ""}, {'p', ""}, {'f', ""}, {'i', ""}, {'j', ""}, {'y', ""},
                         {'r', ""}, {'q', ""}, {'s', ""}},
                        L"c:\\", L"*.*", L"d:\\", "111111"},
        CommandLineCase{"EmptyPiecesUseNoEntry", L"vantorel c:\\*.* d:\\ //s // /y", {{'s', ""}, {'y', ""}},
                        L"c:\\", L"*.*", L"d:\\", "100100"},
        CommandLineCase{"ValueIsNeverCut", L"vantorel a b /y" + Utf8ToWide(k300), {{'y', k300}}, L"", L"a", L"b",
                        "000000"},
        // The log's path and the names to leave out are taken whole, never as switches.
        CommandLineCase{"LogPathWithBlanksAndUnicode", L"vantorel a b /q \"/l c:\\my logs\\\x0436.log\"",
                        {{'q', ""}, {'l', "c:\\my logs\\\xd0\xb6.log"}}, L"", L"a", L"b", "000001"},
        CommandLineCase{"SlashesInsideTheLogPath", L"vantorel a b /l:c:\\logs/yearly/jobs.log /s",
                        {{'l', "c:\\logs/yearly/jobs.log"}, {'s', ""}}, L"", L"a", L"b", "100000"},
        CommandLineCase{"SlashesInsideTheLogPathNotQuoted", L"vantorel a b /l c:\\my logs/yearly.log /s /q",
                        {{'l', "c:\\my logs/yearly.log"}, {'s', ""}, {'q', ""}}, L"", L"a", L"b", "100001"},
        CommandLineCase{"NamesToLeaveOut", L"vantorel a b /x *.tmp;~$* /y", {{'x', "*.tmp;~$*"}, {'y', ""}}, L"",
                        L"a", L"b", "000100"},
        // Glued to other switches, /l and /x still take the rest of their parameter.
        CommandLineCase{"GluedLogPath", L"vantorel a b /s/l:c:\\x/y.log", {{'s', ""}, {'l', "c:\\x/y.log"}}, L"",
                        L"a", L"b", "100000"},
        CommandLineCase{"GluedNamesToLeaveOut", L"vantorel a b /s/x:x.txt", {{'s', ""}, {'x', "x.txt"}}, L"", L"a",
                        L"b", "100000"},
        // A positional parameter that starts with "/" is a misplaced switch, never a path.
        CommandLineCase{"SwitchesOnly", L"vantorel /s", {}, L"", L"", L"", "000000", true, true},
        CommandLineCase{"SwitchesBeforePositionals", L"vantorel /s c:\\*.* d:\\", {}, L"", L"",
                        L"c:\\*.*", "000000", true, false, L"d:\\"},
        // "" keeps its place: an empty path is missing, and nothing moves into its place.
        CommandLineCase{"EmptyTargetIsMissing", L"vantorel c:\\*.* \"\" /s", {{'s', ""}}, L"c:\\", L"*.*", L"",
                        "100000", false, true},
        CommandLineCase{"EmptySourceIsMissing", L"vantorel \"\" t:\\out x", {}, L"", L"", L"t:\\out",
                        "000000", true, false, L"x"},
        CommandLineCase{"SlashAlone", L"vantorel /", {}, L"", L"", L"", "000000", true, true},
        CommandLineCase{"EmptyParametersKeepTheirPlaces", L"vantorel \"\" c:\\data\\ \"\" d:\\x", {},
                        L"", L"", L"c:\\data\\", "000000", true, false, L""},
        // A word after the paths is a switch or a switch's value, or it is refused.
        CommandLineCase{"TargetWithABlankNotQuoted", L"vantorel s:\\data\\*.* t:\\back up /s", {{'s', ""}},
                        L"s:\\data\\", L"*.*", L"t:\\back", "100000", false, false, L"up"},
        CommandLineCase{"WordAfterASwitchWithoutValue", L"vantorel a b /y no", {{'y', ""}}, L"", L"a", L"b",
                        "000100", false, false, L"no"},
        CommandLineCase{"NumberOfCopiesAsTheNextWord", L"vantorel a b /t 4 /s", {{'t', "4"}, {'s', ""}}, L"", L"a",
                        L"b", "100000"},
        CommandLineCase{"NumberOfCopiesInOneWithOtherSwitches", L"vantorel a b /s/t 4", {{'s', ""}, {'t', "4"}},
                        L"", L"a", L"b", "100000"},
        CommandLineCase{"SecondWordAfterTheNumberOfCopies", L"vantorel a b /t 4 5", {{'t', "4"}}, L"", L"a",
                        L"b", "000000", false, false, L"5"},
        CommandLineCase{"TabsSeparateToo", L"vantorel\tc:*.*\t\td:\\\t/s", {{'s', ""}}, L"c:", L"*.*", L"d:\\",
                        "100000"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// The source is split after its last backslash, or after the drive's colon when there is none:
// "c:*.*" gives "c:" and "*.*", a plain name such as "c:\data" becomes the mask, and a trailing
// backslash leaves the mask empty.
TEST(BatchFields, SourceFolderAndMaskSplit) {
    struct Case { std::wstring source, folder, mask; };
    const Case cases[] = {{L"*.*", L"", L"*.*"},
                          {L"c:*.*", L"c:", L"*.*"},
                          {L"c:\\data", L"c:\\", L"data"},
                          {L"c:\\data\\", L"c:\\data\\", L""}};
    for (const Case& c : cases) {
        // The list is built directly, without SplitCommandLine; with no third word the target
        // stays empty and is flagged missing.
        BatchFields f = BatchFieldsFromParameters({L"vantorel.exe", c.source});
        EXPECT_EQ(f.fromDir, c.folder) << c.source;
        EXPECT_EQ(f.fromMask, c.mask) << c.source;
        EXPECT_EQ(f.toDir, L"");
        EXPECT_TRUE(f.targetMissing);
    }
}

// The paths stay UTF-16 through the split into words and into folder and mask; the emoji is a
// surrogate pair, two units, and both must reach toDir unchanged.
TEST(BatchFields, WidePositionalsKeepCharactersOutsideTheAnsiCodePage) {
    const std::wstring cyrillic = L"\x0414\x0430\x043D\x043D\x044B\x0435";  // "Данные"
    const std::wstring emoji = L"\xD83D\xDCBE";                              // a diskette
    BatchFields f = BatchFieldsFromParameters(
        SplitCommandLine(L"vantorel \"c:\\" + cyrillic + L"\\*.txt\" d:\\" + emoji + L" /s"));
    EXPECT_EQ(f.fromDir, L"c:\\" + cyrillic + L"\\");
    EXPECT_EQ(f.fromMask, L"*.txt");
    EXPECT_EQ(f.toDir, L"d:\\" + emoji);
}

// The log goes to the file named, whole, or nowhere.
TEST(LogSwitch, PathIsTakenWholeAsGiven) {
    // The 300 characters in the middle take the path past MAX_PATH, to show it is never cut.
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L"\\run.log";
    // Rows cover every form the value may take: after a blank, after ':' or '=', glued to the
    // letter, inside a quoted switch or quoted alone; unquoted blanks stay in the path up to the
    // next switch, which is still read.
    struct Case {
        std::wstring commandLine;
        std::optional<std::wstring> path;
    } const cases[] = {
        {L"vantorel S:\\d\\*.* T:\\o /s", std::nullopt},
        {L"vantorel S:\\d\\*.* T:\\o /l vtrel/b.log", L"vtrel/b.log"},
        {L"vantorel S:\\d\\*.* T:\\o /l:vtrel/b.log /q", L"vtrel/b.log"},
        {L"vantorel S:\\d\\*.* T:\\o /L=C:\\logs\\x.log", L"C:\\logs\\x.log"},
        {L"vantorel S:\\d\\*.* T:\\o /lC:\\logs\\x.log", L"C:\\logs\\x.log"},
        {L"vantorel S:\\d\\*.* T:\\o \"/l C:\\my logs\\x.log\"", L"C:\\my logs\\x.log"},
        {L"vantorel S:\\d\\*.* T:\\o /l \"C:\\my logs\\x.log\" /q", L"C:\\my logs\\x.log"},
        {L"vantorel S:\\d\\*.* T:\\o /l C:\\my logs\\x.log /s", L"C:\\my logs\\x.log"},  // not quoted
        {L"vantorel S:\\d\\*.* T:\\o /l " + longPath, longPath},                           // never cut
        {L"vantorel S:\\d\\*.* T:\\o /l /q", L""},
    };
    // The raw reading and the batch request must agree, also on an empty value: "/l /q" gives an
    // empty path, not none.
    for (const Case& c : cases) {
        EXPECT_EQ(ValueOf(ReadCommandLine(c.commandLine), L'l'), c.path) << WideToUtf8(c.commandLine);
        EXPECT_EQ(ReadBatchRequest(SplitCommandLine(c.commandLine)).logPath, c.path) << WideToUtf8(c.commandLine);
    }
}

// The names to leave out are taken as the log's path is: whole, in any of its forms.
TEST(ExcludeSwitch, TextIsTakenWholeAsGiven) {
    const std::wstring many = std::wstring(300, L'x') + L";*.tmp";  // longer than a switch's value may be
    // nullopt means the line has no /x at all, while "/x /s" reads /x with an empty text.
    struct Case {
        std::wstring commandLine;
        std::optional<std::wstring> text;
    } const cases[] = {
        {L"vantorel S:\\d\\*.* T:\\o /s /b", std::nullopt},
        {L"vantorel S:\\d\\*.* T:\\o /x:*.tmp;~$*;node_modules /s", L"*.tmp;~$*;node_modules"},
        {L"vantorel S:\\d\\*.* T:\\o /X *.tmp;~$* /q", L"*.tmp;~$*"},
        {L"vantorel S:\\d\\*.* T:\\o \"/x:My Folder;*.bak\"", L"My Folder;*.bak"},
        {L"vantorel S:\\d\\*.* T:\\o /x My Folder;*.bak /s", L"My Folder;*.bak"},  // not quoted
        {L"vantorel S:\\d\\*.* T:\\o /l C:\\x.log /x:" + many, many},
        {L"vantorel S:\\d\\*.* T:\\o /x /s", L""},
    };
    // Only the switch reading is checked here; the batch request is not asked for the text.
    for (const Case& c : cases)
        EXPECT_EQ(ValueOf(ReadCommandLine(c.commandLine), L'x'), c.text) << WideToUtf8(c.commandLine);
}

}  // namespace
