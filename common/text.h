#pragma once
#include <string>
#include <string_view>

// Conversions between wide text and the system's 8-bit code pages.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
