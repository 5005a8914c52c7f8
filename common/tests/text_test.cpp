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
