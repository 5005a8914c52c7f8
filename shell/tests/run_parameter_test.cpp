#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "shell/command_line.h"
#include "shell/run_parameter.h"

namespace {

using Entries = std::vector<std::pair<char, std::string>>;

// Splits a literal command line the way the program does and parses
// parameters 1..N into the switch table.
TRunParameter ParseCommandLine(const std::wstring& commandLine, int maxEntries = 10) {
    std::vector<std::wstring> wide = SplitCommandLine(commandLine);
    std::vector<std::string> parameters;
    for (size_t i = 1; i < wide.size(); ++i) parameters.push_back(WideToAnsi(wide[i]));
    return TRunParameter(parameters, true, maxEntries);
}

Entries EntriesOf(const TRunParameter& p) {
    Entries entries;
    for (int i = 0; i < p.Count(); ++i) entries.emplace_back(p.Letter(i), p.Value(i));
    return entries;
}

struct CommandLineCase {
    const char* name;
    std::wstring commandLine;
    Entries entries;
    std::wstring fromDir, fromMask, toDir;
    const char* boxes;  // s j i y r: '1' set, '0' cleared
};

std::string Boxes(const TRunParameter& p) {
    std::string result;
    for (char letter : {'s', 'j', 'i', 'y', 'r'}) result += p.SwitchFlag(letter, false) ? '1' : '0';
    return result;
}

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, FillsEntriesFieldsAndBoxes) {
    const CommandLineCase& c = GetParam();
    TRunParameter parsed = ParseCommandLine(c.commandLine);
    EXPECT_EQ(EntriesOf(parsed), c.entries);
    BatchFields fields = BatchFieldsFromParameters(SplitCommandLine(c.commandLine));
    EXPECT_EQ(fields.fromDir, c.fromDir);
    EXPECT_EQ(fields.fromMask, c.fromMask);
    EXPECT_EQ(fields.toDir, c.toDir);
    EXPECT_EQ(Boxes(parsed), c.boxes);
}

const std::string k300(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    BatchCommandLines, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"NoArguments", L"vantorel.exe", {}, L"", L"", L"", "00000"},
        CommandLineCase{"UsageExample", L"vantorel c:\\*.* d:\\ /s",
                        {{' ', "c:\\*.* d:\\"}, {'S', ""}}, L"c:\\", L"*.*", L"d:\\", "10000"},
        CommandLineCase{"WithoutSwitches", L"vantorel c:\\*.* d:\\",
                        {{' ', "c:\\*.* d:\\"}}, L"c:\\", L"*.*", L"d:\\", "00000"},
        CommandLineCase{"UpperCaseSwitchAndAllFive", L"vantorel c:\\*.* d:\\ /S /j /I /y /R",
                        {{' ', "c:\\*.* d:\\"}, {'S', ""}, {'J', ""}, {'I', ""}, {'Y', ""}, {'R', ""}},
                        L"c:\\", L"*.*", L"d:\\", "11111"},
        CommandLineCase{"QuotedPathsWithBlanks", L"vantorel \"c:\\my files\\*.*\" \"d:\\back up\" /s",
                        {{' ', "c:\\my files\\*.* d:\\back up"}, {'S', ""}},
                        L"c:\\my files\\", L"*.*", L"d:\\back up", "10000"},
        CommandLineCase{"BackslashBeforeQuoteEscapesNothing", L"vantorel \"c:\\my files\\*.*\" \"d:\\back up\\\" /s",
                        {{' ', "c:\\my files\\*.* d:\\back up\\"}, {'S', ""}},
                        L"c:\\my files\\", L"*.*", L"d:\\back up\\", "10000"},
        CommandLineCase{"SlashInsidePath", L"vantorel c:/stuff/*.* d:\\",
                        {{' ', "c:"}, {'S', "tuff"}, {'*', ".* d:\\"}}, L"c:", L"/stuff/*.*", L"d:\\", "10000"},
        CommandLineCase{"FirstOccurrenceDecides", L"vantorel c:\\*.* d:\\ /s- /s",
                        {{' ', "c:\\*.* d:\\"}, {'S', "-"}, {'S', ""}}, L"c:\\", L"*.*", L"d:\\", "00000"},
        CommandLineCase{"TenEntryCap", L"vantorel c:\\*.* d:\\ /a/b/c/d/e/f/g/h/i /s",
                        {{' ', "c:\\*.* d:\\"}, {'A', ""}, {'B', ""}, {'C', ""}, {'D', ""}, {'E', ""},
                         {'F', ""}, {'G', ""}, {'H', ""}, {'I', ""}},
                        L"c:\\", L"*.*", L"d:\\", "00100"},
        CommandLineCase{"EmptyPiecesUseNoEntry", L"vantorel c:\\*.* d:\\ //s // /y",
                        {{' ', "c:\\*.* d:\\"}, {'S', ""}, {'Y', ""}}, L"c:\\", L"*.*", L"d:\\", "10010"},
        CommandLineCase{"ValueCutTo255", L"vantorel a b /y" + Utf8ToWide(k300),
                        {{' ', "a b"}, {'Y', k300.substr(0, 255)}}, L"", L"a", L"b", "00010"},
        CommandLineCase{"SwitchesOnly", L"vantorel /s",
                        {{'S', ""}}, L"", L"/s", L"", "10000"},
        CommandLineCase{"SwitchesBeforePositionals", L"vantorel /s c:\\*.* d:\\",
                        {{'S', " c:\\*.* d:\\"}}, L"", L"/s", L"c:\\*.*", "10000"},
        CommandLineCase{"SlashAlone", L"vantorel /", {}, L"", L"/", L"", "00000"},
        CommandLineCase{"DoubleSlashAlone", L"vantorel //", {}, L"", L"//", L"", "00000"},
        CommandLineCase{"EmptyQuotedParameterDoesNotCount", L"vantorel \"\" c:\\data\\ \"\" d:\\x",
                        {{' ', "c:\\data\\ d:\\x"}}, L"c:\\data\\", L"", L"d:\\x", "00000"},
        CommandLineCase{"TabsSeparateToo", L"vantorel\tc:*.*\t\td:\\", {{' ', "c:*.* d:\\"}},
                        L"c:", L"*.*", L"d:\\", "00000"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(SwitchFlag, ValuesThatClearOrSetTheBox) {
    struct Case { std::string value; bool expected; };
    const Case cases[] = {{"-", false}, {"0", false}, {"no", false}, {"NO", false}, {"false", false},
                          {"F", false}, {"", true},   {"1", true},   {"es", true},  {"+", true},
                          {":no", true}, {" -", true}};
    for (const Case& c : cases) {
        TRunParameter p({"src", "dst", "/y" + c.value}, true, 10);
        EXPECT_EQ(p.SwitchFlag('y', false), c.expected) << "value '" << c.value << "'";
        EXPECT_EQ(p.SwitchValue('Y'), c.value);
    }
    TRunParameter none({"src", "dst"}, true, 10);
    EXPECT_TRUE(none.SwitchFlag('y', true));
    EXPECT_FALSE(none.SwitchFlag('y', false));
}

TEST(SwitchLookup, CaseFoldOffKeepsLetterCase) {
    TRunParameter p({"/s", "/T"}, false, 10);
    EXPECT_TRUE(p.HasSwitch('s'));
    EXPECT_FALSE(p.HasSwitch('S'));
    EXPECT_TRUE(p.HasSwitch('T'));
    EXPECT_FALSE(p.HasSwitch('t'));
}

TEST(SwitchLookup, MaxEntriesIsCappedAtTwentySlots) {
    std::vector<std::string> parameters;
    for (char c = 'a'; c <= 'y'; ++c) parameters.push_back(std::string("/") + c);
    TRunParameter p(parameters, true, 20);
    EXPECT_EQ(p.Count(), 20);
    EXPECT_TRUE(p.HasSwitch('t'));
    EXPECT_FALSE(p.HasSwitch('u'));
}

TEST(Pieces, CountAndNthToken) {
    EXPECT_EQ(TokenCount("", '/'), 0);
    EXPECT_EQ(TokenCount("a/", '/'), 1);
    EXPECT_EQ(TokenCount("/s", '/'), 2);
    EXPECT_EQ(TokenCount("a//b", '/'), 3);
    EXPECT_EQ(NthToken(1, "a//b", '/'), "a");
    EXPECT_EQ(NthToken(2, "a//b", '/'), "");
    EXPECT_EQ(NthToken(3, "a//b", '/'), "b");
    EXPECT_EQ(NthToken(4, "a//b", '/'), "");
    EXPECT_EQ(NthToken(1, "/s", '/'), "");
    EXPECT_EQ(TrimLeadingBlanks("  \ta "), "\ta ");
    EXPECT_EQ(TrimTrailingBlanks(" a\t  "), " a\t");
}

TEST(BatchFields, SourceFolderAndMaskSplit) {
    struct Case { std::wstring source, folder, mask; };
    const Case cases[] = {{L"*.*", L"", L"*.*"},
                          {L"c:*.*", L"c:", L"*.*"},
                          {L"c:\\data", L"c:\\", L"data"},
                          {L"c:\\data\\", L"c:\\data\\", L""}};
    for (const Case& c : cases) {
        BatchFields f = BatchFieldsFromParameters({L"vantorel.exe", c.source});
        EXPECT_EQ(f.fromDir, c.folder) << c.source;
        EXPECT_EQ(f.fromMask, c.mask) << c.source;
        EXPECT_EQ(f.toDir, L"");
    }
}

TEST(BatchFields, WidePositionalsKeepCharactersOutsideTheAnsiCodePage) {
    const std::wstring cyrillic = L"\x0414\x0430\x043D\x043D\x044B\x0435";  // "Данные"
    const std::wstring emoji = L"\xD83D\xDCBE";                              // a diskette
    BatchFields f = BatchFieldsFromParameters(
        SplitCommandLine(L"vantorel \"c:\\" + cyrillic + L"\\*.txt\" d:\\" + emoji + L" /s"));
    EXPECT_EQ(f.fromDir, L"c:\\" + cyrillic + L"\\");
    EXPECT_EQ(f.fromMask, L"*.txt");
    EXPECT_EQ(f.toDir, L"d:\\" + emoji);
}

}  // namespace
