#include <gtest/gtest.h>

#include "common/text.h"

TEST(TextConversion, RoundTripsThroughUtf8AndAnsi) {
    const std::wstring cyrillic = L"\x0414\x0430\x043D\x043D\x044B\x0435";  // "Данные"
    EXPECT_EQ(Utf8ToWide(WideToUtf8(cyrillic)), cyrillic);
    EXPECT_EQ(AnsiToWide("plain ascii"), L"plain ascii");
    EXPECT_EQ(WideToAnsi(L"c:\\data\\"), "c:\\data\\");
    EXPECT_EQ(WideToAnsi(L""), "");
}
