#include <gtest/gtest.h>

#include <climits>

#include "common/progress_text.h"

namespace {

const NumberSeparators kDotDecimal{L".", L","};
const NumberSeparators kCommaDecimal{L",", L"."};

struct ByteSizeCase {
    double bytes;
    const wchar_t* expected;
};

class ByteSizeTable : public testing::TestWithParam<ByteSizeCase> {};

TEST_P(ByteSizeTable, FiveDigitsWithDotDecimal) {
    EXPECT_EQ(FormatByteSize(5, GetParam().bytes, kDotDecimal, L"B"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ByteSizeTable,
    testing::Values(ByteSizeCase{0, L"0.000 B"}, ByteSizeCase{1, L"1.000 B"}, ByteSizeCase{10, L"10.00 B"},
                    ByteSizeCase{512, L"512.0 B"}, ByteSizeCase{1000, L"1,000 B"}, ByteSizeCase{1024, L"1,024 B"},
                    ByteSizeCase{1025, L"1.001 KB"}, ByteSizeCase{1088, L"1.063 KB"},
                    ByteSizeCase{1536, L"1.500 KB"}, ByteSizeCase{1023959, L"1,000.0 KB"},
                    ByteSizeCase{1048575, L"1,024 KB"}, ByteSizeCase{1048576, L"1,024 KB"},
                    ByteSizeCase{1048577, L"1.000 MB"}, ByteSizeCase{10000000, L"9.537 MB"},
                    ByteSizeCase{10485700, L"10.000 MB"}, ByteSizeCase{123456789, L"117.7 MB"},
                    ByteSizeCase{1073741824, L"1,024 MB"}, ByteSizeCase{5000000000000.0, L"4.547 TB"},
                    ByteSizeCase{static_cast<double>(LLONG_MAX), L"8.000 EB"}));

TEST(FormatByteSize, FollowsSeparatorsAndSuffixGiven) {
    EXPECT_EQ(FormatByteSize(5, 1536, kCommaDecimal, L"B"), L"1,500 KB");
    EXPECT_EQ(FormatByteSize(5, 1024, kCommaDecimal, L"B"), L"1.024 B");
    EXPECT_EQ(FormatByteSize(5, 1023959, kCommaDecimal, L"o"), L"1.000,0 Ko");
}

TEST(FormatByteSize, DefaultsUseUserSeparatorsAndResourceSuffix) {
    // A test program has no string resource, so the suffix falls back to "B".
    EXPECT_EQ(ByteSuffix(), L"B");
    const NumberSeparators& user = UserNumberSeparators();
    EXPECT_FALSE(user.decimal.empty());
    EXPECT_FALSE(user.thousands.empty());
    EXPECT_EQ(FormatByteSize(5, 1536), L"1" + user.decimal + L"500 KB");
    EXPECT_EQ(FormatByteSize(5, 1000), L"1" + user.thousands + L"000 B");
}

struct SignificantCase {
    int digits;
    double value;
    const wchar_t* expected;
};

class SignificantTable : public testing::TestWithParam<SignificantCase> {};

TEST_P(SignificantTable, RoundsHalfAwayFromZeroOnExactDecimals) {
    EXPECT_EQ(FormatSignificant(GetParam().digits, GetParam().value, kDotDecimal), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SignificantTable,
    testing::Values(
        SignificantCase{5, 1.0625, L"1.063"},        // a tie rounds up
        SignificantCase{5, 1.0624999999999998, L"1.062"},  // just below the tie in binary: down
        SignificantCase{2, 1.5, L"2"},               // digits 2 never gives decimals
        SignificantCase{2, 2.5, L"3"},               // not banker's rounding
        SignificantCase{1, 7.25, L"7"},
        SignificantCase{0, 12.5, L"13"},
        SignificantCase{5, 99999.5, L"100,000"},
        SignificantCase{5, 999.96, L"1,000.0"},      // 999.96 is 999.959999... in binary, still 6 >= 5
        SignificantCase{5, 9.9995, L"9.999"},        // 9.99949999... in binary: stays below the tie
        SignificantCase{5, 9.99951, L"10.000"},
        SignificantCase{5, 0.5, L"0.500"},
        SignificantCase{5, 12.5, L"12.50"},
        SignificantCase{5, 117.7376, L"117.7"},
        SignificantCase{5, 0.0004, L"0.000"},
        SignificantCase{5, 0.0005, L"0.001"},        // 0.0005 is slightly above the tie in binary
        SignificantCase{6, -1.0625, L"-1.063"},      // away from zero
        SignificantCase{5, -12.5, L"-12.5"},         // the minus sign counts as a character
        SignificantCase{5, 1234567.0, L"1,234,567"},
        SignificantCase{8, 1.0 / 3, L"0.333333"},
        SignificantCase{5, 9223372036854775808.0, L"9,223,372,036,854,775,808"},
        SignificantCase{5, 1e-300, L"0.000"}));

TEST(FormatSignificant, CommaDecimalGroupsWithDots) {
    EXPECT_EQ(FormatSignificant(5, 1234567.0, kCommaDecimal), L"1.234.567");
    EXPECT_EQ(FormatSignificant(5, 999.96, kCommaDecimal), L"1.000,0");
}

TEST(StripTrailingBackslash, RemovesOneBackslashOnly) {
    EXPECT_EQ(StripTrailingBackslash(L""), L"");
    EXPECT_EQ(StripTrailingBackslash(L"C:\\"), L"C:");
    EXPECT_EQ(StripTrailingBackslash(L"C:\\Data\\\\"), L"C:\\Data\\");
    EXPECT_EQ(StripTrailingBackslash(L"C:\\Data"), L"C:\\Data");
    EXPECT_EQ(StripTrailingBackslash(L"\\"), L"");
}

struct ShortenCase {
    const wchar_t* path;
    int maxWidth;
    const wchar_t* expected;
};

class ShortenTable : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenTable, SixPixelsPerCharacter) {
    int measured = 0;
    auto sixPixels = [&](const std::wstring& text) {
        ++measured;
        return static_cast<int>(text.size()) * 6;
    };
    const std::wstring path = GetParam().path;
    EXPECT_EQ(ShortenPathToWidth(sixPixels, path, GetParam().maxWidth), GetParam().expected);
    // Never more measurements than backslashes plus one.
    EXPECT_LE(measured, static_cast<int>(std::count(path.begin(), path.end(), L'\\')) + 1);
}

const wchar_t kSummary[] = L"C:\\Users\\ann\\Documents\\Reports\\2012\\summary.txt";

INSTANTIATE_TEST_SUITE_P(
    WorkedExample, ShortenTable,
    testing::Values(ShortenCase{kSummary, 300, kSummary}, ShortenCase{kSummary, 282, kSummary},
                    ShortenCase{kSummary, 281, L"C:\\Users\\ann\\Documents\\Reports\\..\\summary.txt"},
                    ShortenCase{kSummary, 250, L"C:\\Users\\ann\\Documents\\..\\summary.txt"},
                    ShortenCase{kSummary, 200, L"C:\\Users\\ann\\..\\summary.txt"},
                    ShortenCase{kSummary, 150, L"C:\\Users\\..\\summary.txt"},
                    ShortenCase{kSummary, 120, L"C:\\..\\summary.txt"},
                    ShortenCase{kSummary, 100, L"..\\summary.txt"}, ShortenCase{kSummary, 60, L"..\\summary.txt"},
                    ShortenCase{kSummary, 0, L"..\\summary.txt"}, ShortenCase{kSummary, -5, L"..\\summary.txt"}));

INSTANTIATE_TEST_SUITE_P(
    FurtherResults, ShortenTable,
    testing::Values(ShortenCase{L"C:\\Data\\", 10, L"..\\Data"}, ShortenCase{L"C:\\", 0, L"C:"},
                    ShortenCase{L"C:\\Data\\", 1000, L"C:\\Data"},  // fits, still stripped
                    ShortenCase{L"report.txt", 6, L"report.txt"},
                    ShortenCase{L"C:\\verylongname.txt", 60, L"..\\verylongname.txt"},
                    ShortenCase{L"\\\\server\\share\\dir\\file.txt", 60, L"..\\file.txt"},
                    ShortenCase{L"\\\\server\\share\\dir\\file.txt", 84, L"\\\\..\\file.txt"},
                    ShortenCase{L"", 0, L""}, ShortenCase{L"", -1, L""},
                    ShortenCase{L"D:\\\x0414\x0430\x043D\\\x65E5\x672C\\f.txt", 66, L"D:\\..\\f.txt"}));

TEST(ShortenPathToWidth, StopsMeasuringAtFirstFit) {
    std::vector<std::wstring> measured;
    auto sixPixels = [&](const std::wstring& text) {
        measured.push_back(text);
        return static_cast<int>(text.size()) * 6;
    };
    EXPECT_EQ(ShortenPathToWidth(sixPixels, kSummary, 250), L"C:\\Users\\ann\\Documents\\..\\summary.txt");
    const std::vector<std::wstring> expected{kSummary, L"C:\\Users\\ann\\Documents\\Reports\\..\\summary.txt",
                                             L"C:\\Users\\ann\\Documents\\..\\summary.txt"};
    EXPECT_EQ(measured, expected);
}

struct HexCase {
    int32_t value;
    int width;
    const char* expected;
};

class HexTable : public testing::TestWithParam<HexCase> {};

TEST_P(HexTable, UpperCaseRightAligned) {
    EXPECT_EQ(FormatHex(GetParam().value, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, HexTable,
                         testing::Values(HexCase{0, 8, "       0"}, HexCase{255, 8, "      FF"},
                                         HexCase{-1, 8, "FFFFFFFF"}, HexCase{-2147221164, 8, "80040154"},
                                         HexCase{0x7FFFFFFF, 2, "7FFFFFFF"},  // never cut
                                         HexCase{0xABC, 0, "ABC"}, HexCase{0x1F, -3, "1F"}));

}  // namespace
