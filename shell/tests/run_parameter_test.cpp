/*
 * Each command line is split with SplitCommandLine, and its switches are then parsed by
 * TRunParameter. The tests check four results for each line: the parsed entries as letter and
 * value pairs, the box states that SwitchFlag reads, the source folder, mask and target that
 * BatchFieldsFromParameters takes from the positional words, and the stray word StrayWord reports.
 * One parameterized table holds all four expectations for each command line. Separate tests cover
 * the values that clear a box, case folding, the slot limit, the token helpers, the source split,
 * and the /l and /x text that is taken whole.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "shell/command_line.h"
#include "shell/parser_text.h"
#include "shell/run_parameter.h"

namespace {

using Entries = std::vector<std::pair<char, std::string>>;

// Splits a literal command line the way the program does and parses its
// switches: the parameters after the source and the target.
TRunParameter ParseCommandLine(const std::wstring& commandLine, int maxEntries = 10) {
    // Only the words after the source and the target reach the parser. Case folding is on, so "/s"
    // comes back as the entry 'S', as the table expects.
    return TRunParameter(BatchSwitchParameters(SplitCommandLine(commandLine)), true, maxEntries);
}

// The parser on its own, over the given parameters.
TRunParameter ParseParameters(const std::vector<std::string>& parameters, bool caseFold = true, int maxEntries = 10) {
    // The tests write parameters as UTF-8 literals, and the parser is given wide text, so each
    // parameter is converted first.
    std::vector<std::wstring> wide;
    for (const std::string& parameter : parameters) wide.push_back(Utf8ToWide(parameter));
    return TRunParameter(wide, caseFold, maxEntries);
}

// Entries become plain char and UTF-8 pairs so gtest can compare them with the table and print
// them. The letters used here are ASCII or a blank, so the narrowing cast loses nothing.
Entries EntriesOf(const TRunParameter& p) {
    Entries entries;
    for (int i = 0; i < p.Count(); ++i)
        entries.emplace_back(static_cast<char>(p.Letter(i)), WideToUtf8(p.Value(i)));
    return entries;
}

// One row of the table. The fields after boxes have defaults, so most rows stop at boxes.
struct CommandLineCase {
    const char* name;
    std::wstring commandLine;
    Entries entries;
    std::wstring fromDir, fromMask, toDir;
    // The order of the characters here must match the letter order that Boxes walks.
    const char* boxes;  // s j i y r q: '1' set, '0' cleared
    bool sourceMissing = false;
    bool targetMissing = false;
    // This is std::nullopt when every word after the paths is a switch or the value of a switch.
    std::optional<std::wstring> stray = std::nullopt;  // a word after the paths that has no place
};

// SwitchFlag is read with a default of false, so a letter that was never given yields '0'. In
// FirstOccurrenceDecides, the first "/s-" clears the box and the later "/s" is ignored, so the row
// expects "000000".
std::string Boxes(const TRunParameter& p) {
    std::string result;
    for (wchar_t letter : {L's', L'j', L'i', L'y', L'r', L'q'}) result += p.SwitchFlag(letter, false) ? '1' : '0';
    return result;
}

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

// The fields come from the whole split line, while the parser sees only the switch part. The row
// therefore describes both the positional reading and the switch reading of the same text.
TEST_P(CommandLineTable, FillsEntriesFieldsAndBoxes) {
    const CommandLineCase& c = GetParam();
    TRunParameter parsed = ParseCommandLine(c.commandLine);
    EXPECT_EQ(EntriesOf(parsed), c.entries);
    BatchFields fields = BatchFieldsFromParameters(SplitCommandLine(c.commandLine));
    EXPECT_EQ(fields.fromDir, c.fromDir);
    EXPECT_EQ(fields.fromMask, c.fromMask);
    EXPECT_EQ(fields.toDir, c.toDir);
    EXPECT_EQ(fields.sourceMissing, c.sourceMissing);
    EXPECT_EQ(fields.targetMissing, c.targetMissing);
    EXPECT_EQ(Boxes(parsed), c.boxes);
    EXPECT_EQ(StrayWord(SplitCommandLine(c.commandLine)), c.stray);
}

// 300 characters is longer than the 255 a switch's value keeps, so ValueCutTo255 can see the cut.
const std::string k300(300, 'x');

// Each row's name becomes its test name, so names must be unique. Example from TenEntryCap: /a to
// /j fill the ten slots, so /s gets no entry. j and i are among the ten, so the boxes read
// "011000". An entry whose letter is a blank holds a word that did not start a switch. In
// WordAfterASwitchWithoutValue, "no" joins the value of /y as " no", and it is also reported as
// the stray word.
INSTANTIATE_TEST_SUITE_P(
    BatchCommandLines, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"NoArguments", L"vantorel.exe", {}, L"", L"", L"", "000000", true, true},
        CommandLineCase{"UsageExample", L"vantorel c:\\*.* d:\\ /s", {{'S', ""}}, L"c:\\", L"*.*", L"d:\\", "100000"},
        CommandLineCase{"WithoutSwitches", L"vantorel c:\\*.* d:\\", {}, L"c:\\", L"*.*", L"d:\\", "000000"},
        CommandLineCase{"UpperCaseSwitchAndAllFive", L"vantorel c:\\*.* d:\\ /S /j /I /y /R /Q",
                        {{'S', ""}, {'J', ""}, {'I', ""}, {'Y', ""}, {'R', ""}, {'Q', ""}},
                        L"c:\\", L"*.*", L"d:\\", "111111"},
        CommandLineCase{"QuotedPathsWithBlanks", L"vantorel \"c:\\my files\\*.*\" \"d:\\back up\" /s",
                        {{'S', ""}}, L"c:\\my files\\", L"*.*", L"d:\\back up", "100000"},
        CommandLineCase{"BackslashBeforeQuoteEscapesNothing", L"vantorel \"c:\\my files\\*.*\" \"d:\\back up\\\" /s",
                        {{'S', ""}}, L"c:\\my files\\", L"*.*", L"d:\\back up\\", "100000"},
        // A "/" inside the source or the target is part of the path, never a switch.
        CommandLineCase{"SlashInsideSource", L"vantorel c:/stuff/*.* d:\\", {}, L"c:", L"/stuff/*.*", L"d:\\", "000000"},
        CommandLineCase{"SlashInsideTarget", L"vantorel s:\\data\\*.* t:/young", {}, L"s:\\data\\", L"*.*",
                        L"t:/young", "000000"},
        // Look-alikes of "/" (division slash, fullwidth solidus) start no switch.
        CommandLineCase{"SlashLookAlikesInTarget", L"vantorel c:\\*.* d:\\a\x2215s\\b\xFF0Fy", {}, L"c:\\", L"*.*",
                        L"d:\\a\x2215s\\b\xFF0Fy", "000000"},
        CommandLineCase{"SlashLookAlikesAsSwitches", L"vantorel c:\\*.* d:\\ \x2215s \xFF0Fy",
                        {{' ', "\xe2\x88\x95s \xef\xbc\x8fy"}}, L"c:\\", L"*.*", L"d:\\", "000000", false, false,
                        L"\x2215s"},
        CommandLineCase{"FirstOccurrenceDecides", L"vantorel c:\\*.* d:\\ /s- /s", {{'S', "-"}, {'S', ""}},
                        L"c:\\", L"*.*", L"d:\\", "000000"},
        CommandLineCase{"TenEntryCap", L"vantorel c:\\*.* d:\\ /a/b/c/d/e/f/g/h/i/j /s",
                        {{'A', ""}, {'B', ""}, {'C', ""}, {'D', ""}, {'E', ""},
                         {'F', ""}, {'G', ""}, {'H', ""}, {'I', ""}, {'J', ""}},
                        L"c:\\", L"*.*", L"d:\\", "011000"},
        CommandLineCase{"EmptyPiecesUseNoEntry", L"vantorel c:\\*.* d:\\ //s // /y", {{'S', ""}, {'Y', ""}},
                        L"c:\\", L"*.*", L"d:\\", "100100"},
        CommandLineCase{"ValueCutTo255", L"vantorel a b /y" + Utf8ToWide(k300), {{'Y', k300.substr(0, 255)}},
                        L"", L"a", L"b", "000100"},
        // The log's path and the names to leave out are taken whole, never as switches.
        CommandLineCase{"LogPathWithBlanksAndUnicode", L"vantorel a b /q \"/l c:\\my logs\\\x0436.log\"",
                        {{'Q', ""}}, L"", L"a", L"b", "000001"},
        CommandLineCase{"SlashesInsideTheLogPath", L"vantorel a b /l:c:\\logs/yearly/jobs.log /s", {{'S', ""}},
                        L"", L"a", L"b", "100000"},
        CommandLineCase{"SlashesInsideTheLogPathNotQuoted", L"vantorel a b /l c:\\my logs/yearly.log /s /q",
                        {{'S', ""}, {'Q', ""}}, L"", L"a", L"b", "100001"},
        CommandLineCase{"NamesToLeaveOut", L"vantorel a b /x *.tmp;~$* /y", {{'Y', ""}}, L"", L"a", L"b", "000100"},
        // A positional parameter that starts with "/" is a misplaced switch, never a path.
        CommandLineCase{"SwitchesOnly", L"vantorel /s", {}, L"", L"", L"", "000000", true, true},
        CommandLineCase{"SwitchesBeforePositionals", L"vantorel /s c:\\*.* d:\\", {{' ', "d:\\"}}, L"", L"",
                        L"c:\\*.*", "000000", true, false, L"d:\\"},
        // "" keeps its place: an empty path is missing, and nothing moves into its place.
        CommandLineCase{"EmptyTargetIsMissing", L"vantorel c:\\*.* \"\" /s", {{'S', ""}}, L"c:\\", L"*.*", L"",
                        "100000", false, true},
        CommandLineCase{"EmptySourceIsMissing", L"vantorel \"\" t:\\out x", {{' ', "x"}}, L"", L"", L"t:\\out",
                        "000000", true, false, L"x"},
        CommandLineCase{"SlashAlone", L"vantorel /", {}, L"", L"", L"", "000000", true, true},
        CommandLineCase{"EmptyParametersKeepTheirPlaces", L"vantorel \"\" c:\\data\\ \"\" d:\\x", {{' ', "d:\\x"}},
                        L"", L"", L"c:\\data\\", "000000", true, false, L""},
        // A word after the paths is a switch or a switch's value, or it is refused.
        CommandLineCase{"TargetWithABlankNotQuoted", L"vantorel s:\\data\\*.* t:\\back up /s",
                        {{' ', "up"}, {'S', ""}}, L"s:\\data\\", L"*.*", L"t:\\back", "100000", false, false,
                        L"up"},
        CommandLineCase{"WordAfterASwitchWithoutValue", L"vantorel a b /y no", {{'Y', " no"}}, L"", L"a", L"b",
                        "000100", false, false, L"no"},
        CommandLineCase{"NumberOfCopiesAsTheNextWord", L"vantorel a b /t 4 /s", {{'T', " 4"}, {'S', ""}}, L"", L"a",
                        L"b", "100000"},
        CommandLineCase{"NumberOfCopiesInOneWithOtherSwitches", L"vantorel a b /s/t 4", {{'S', ""}, {'T', " 4"}},
                        L"", L"a", L"b", "100000"},
        CommandLineCase{"SecondWordAfterTheNumberOfCopies", L"vantorel a b /t 4 5", {{'T', " 4 5"}}, L"", L"a",
                        L"b", "000000", false, false, L"5"},
        CommandLineCase{"TabsSeparateToo", L"vantorel\tc:*.*\t\td:\\\t/s", {{'S', ""}}, L"c:", L"*.*", L"d:\\",
                        "100000"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// Only "-", "0", "no" and "false" in either case, and "F", clear the box. Any other text sets it,
// including ":no" and " -", where the clearing text does not stand alone. The value comes back
// exactly as given.
TEST(SwitchFlag, ValuesThatClearOrSetTheBox) {
    struct Case { std::string value; bool expected; };
    const Case cases[] = {{"-", false}, {"0", false}, {"no", false}, {"NO", false}, {"false", false},
                          {"F", false}, {"", true},   {"1", true},   {"es", true},  {"+", true},
                          {":no", true}, {" -", true}};
    for (const Case& c : cases) {
        // The value follows the letter directly, as in "/y-".
        TRunParameter p = ParseParameters({"/y" + c.value});
        EXPECT_EQ(p.SwitchFlag(L'y', false), c.expected) << "value '" << c.value << "'";
        // The switch was given as lower case but is looked up as 'Y'. Case folding makes both
        // spellings find the same entry.
        EXPECT_EQ(p.SwitchValue(L'Y'), Utf8ToWide(c.value));
    }
    // With no parameters, SwitchFlag returns whatever default the caller passes.
    TRunParameter none = ParseParameters({});
    EXPECT_TRUE(none.SwitchFlag(L'y', true));
    EXPECT_FALSE(none.SwitchFlag(L'y', false));
}

// With case folding off, a letter is found only in the case it was given.
TEST(SwitchLookup, CaseFoldOffKeepsLetterCase) {
    TRunParameter p = ParseParameters({"/s", "/T"}, false);
    EXPECT_TRUE(p.HasSwitch(L's'));
    EXPECT_FALSE(p.HasSwitch(L'S'));
    EXPECT_TRUE(p.HasSwitch(L'T'));
    EXPECT_FALSE(p.HasSwitch(L't'));
}

// Twenty-five switches, a to y, are offered with room for 20. The first 20, a to t, are kept, so
// 't' is found and 'u' is not.
TEST(SwitchLookup, MaxEntriesIsCappedAtTwentySlots) {
    std::vector<std::string> parameters;
    for (char c = 'a'; c <= 'y'; ++c) parameters.push_back(std::string("/") + c);
    TRunParameter p = ParseParameters(parameters, true, 20);
    EXPECT_EQ(p.Count(), 20);
    EXPECT_TRUE(p.HasSwitch(L't'));
    EXPECT_FALSE(p.HasSwitch(L'u'));
}

// Pieces are split at the separator and counted from 1. An empty piece at the start counts, so
// "/s" has 2, but one at the end does not, so "a/" has 1. A piece number past the end gives empty
// text.
TEST(Pieces, CountAndNthToken) {
    EXPECT_EQ(TokenCount(L"", L'/'), 0);
    EXPECT_EQ(TokenCount(L"a/", L'/'), 1);
    EXPECT_EQ(TokenCount(L"/s", L'/'), 2);
    EXPECT_EQ(TokenCount(L"a//b", L'/'), 3);
    EXPECT_EQ(NthToken(1, L"a//b", L'/'), L"a");
    EXPECT_EQ(NthToken(2, L"a//b", L'/'), L"");
    EXPECT_EQ(NthToken(3, L"a//b", L'/'), L"b");
    EXPECT_EQ(NthToken(4, L"a//b", L'/'), L"");
    EXPECT_EQ(NthToken(1, L"/s", L'/'), L"");
    // Both trims remove spaces only, so a tab next to them stays.
    EXPECT_EQ(TrimLeadingBlanks(L"  \ta "), L"\ta ");
    EXPECT_EQ(TrimTrailingBlanks(L" a\t  "), L" a\t");
}

// The folder runs up to and including the last backslash, or up to the drive colon, and the mask
// is the rest. For example, "c:\\data" splits into "c:\\" and "data", while "c:\\data\\" leaves
// the mask empty.
TEST(BatchFields, SourceFolderAndMaskSplit) {
    struct Case { std::wstring source, folder, mask; };
    const Case cases[] = {{L"*.*", L"", L"*.*"},
                          {L"c:*.*", L"c:", L"*.*"},
                          {L"c:\\data", L"c:\\", L"data"},
                          {L"c:\\data\\", L"c:\\data\\", L""}};
    for (const Case& c : cases) {
        // Only the program and a source are given, so every case has an empty, missing target.
        BatchFields f = BatchFieldsFromParameters({L"vantorel.exe", c.source});
        EXPECT_EQ(f.fromDir, c.folder) << c.source;
        EXPECT_EQ(f.fromMask, c.mask) << c.source;
        EXPECT_EQ(f.toDir, L"");
        EXPECT_TRUE(f.targetMissing);
    }
}

// The positional words are kept as wide text. The Cyrillic name and the surrogate pair of the
// emoji come through unchanged.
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
    // This path is longer than the 255 a switch's value keeps, so it shows that /l is never cut.
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L"\\run.log";
    // std::nullopt means there is no /l at all. Empty text means /l was given but the next word
    // starts a switch.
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
    // The path may be joined by a blank, a colon, an equals sign or nothing, or the whole switch
    // may be quoted. A path with blanks that is not quoted runs up to the next switch.
    for (const Case& c : cases)
        EXPECT_EQ(LogSwitchPath(SplitCommandLine(c.commandLine)), c.path) << WideToUtf8(c.commandLine);
}

// The names to leave out are taken as the log's path is: whole, in any of its forms.
TEST(ExcludeSwitch, TextIsTakenWholeAsGiven) {
    // This text is longer than the 255 that a switch's value keeps, so keeping it whole shows that
    // /x is not cut.
    const std::wstring many = std::wstring(300, L'x') + L";*.tmp";  // longer than a switch's value may be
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
    // /x follows the same forms as /l. A /l earlier on the line does not swallow the /x after it.
    for (const Case& c : cases)
        EXPECT_EQ(ExcludeSwitchText(SplitCommandLine(c.commandLine)), c.text) << WideToUtf8(c.commandLine);
}

}  // namespace
