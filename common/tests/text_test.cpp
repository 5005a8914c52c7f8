#include <gtest/gtest.h>

#include "common/text.h"

TEST(TextConversion, RoundTripsThroughUtf8AndAnsi) {
    const std::wstring cyrillic = L"\x0414\x0430\x043D\x043D\x044B\x0435";  // "Данные"
    EXPECT_EQ(Utf8ToWide(WideToUtf8(cyrillic)), cyrillic);
    EXPECT_EQ(AnsiToWide("plain ascii"), L"plain ascii");
    EXPECT_EQ(WideToAnsi(L"c:\\data\\"), "c:\\data\\");
    EXPECT_EQ(WideToAnsi(L""), "");
}

TEST(ErrorCodeText, GivesTheSystemsWordsBesideTheCode) {
    for (unsigned long code : {2ul, 5ul, 32ul, 112ul}) {
        std::wstring text = ErrorCodeText(code);
        const std::wstring start = std::to_wstring(code) + L" (";
        EXPECT_EQ(text.rfind(start, 0), 0u) << WideToUtf8(text);
        EXPECT_GT(text.size(), start.size() + 1) << WideToUtf8(text);
        EXPECT_EQ(text.back(), L')') << WideToUtf8(text);
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << WideToUtf8(text);
    }
    // A code the system has no words for stands alone.
    EXPECT_EQ(ErrorCodeText(0x0EADBEEF), L"246267631");
}

TEST(AsciiCase, OnlyAsciiLettersFoldAndPrefixesCompareRegardlessOfCase) {
    EXPECT_EQ(AsciiUpper(L'a'), L'A');
    EXPECT_EQ(AsciiUpper(L'z'), L'Z');
    EXPECT_EQ(AsciiUpper(L'Q'), L'Q');
    EXPECT_EQ(AsciiUpper(L'{'), L'{');
    EXPECT_EQ(AsciiUpper(L'\x00E4'), L'\x00E4');  // ä stays
    EXPECT_TRUE(StartsWithAsciiNoCase(L"volume{ab}", L"Volume{"));
    EXPECT_TRUE(StartsWithAsciiNoCase(L"~VANTOREL1234", L"~vantorel"));
    EXPECT_TRUE(StartsWithAsciiNoCase(L"abc", L""));
    EXPECT_FALSE(StartsWithAsciiNoCase(L"Vol", L"Volume{"));
    EXPECT_FALSE(StartsWithAsciiNoCase(L"\x00C4bc", L"\x00E4" L"bc"));
}
