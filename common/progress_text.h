#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Formatting behind the progress and report texts: byte sizes with a unit
// letter, numbers with a fixed count of significant digits, paths shortened to
// a pixel width, and hexadecimal codes.

// The separators of the user's regional settings; "." and "," when the
// settings give none.
struct NumberSeparators {
    std::wstring decimal = L".";
    std::wstring thousands = L",";
};

// Read once, on first use.
const NumberSeparators& UserNumberSeparators();

// The value with `digits` - 1 digit characters where it has fewer integer
// digits, otherwise as a grouped integer; rounded half away from zero on the
// value's exact decimal expansion.
std::wstring FormatSignificant(int digits, double value, const NumberSeparators& separators);
std::wstring FormatSignificant(int digits, double value);

// The string resource with the byte suffix ("B"); the suffix is localisable.

// The suffix from this program's resources, or "B" when the resource is absent.
const std::wstring& ByteSuffix();

// "1.500 KB": the value divided by 1024 while above 1024, FormatSignificant of
// what is left, a space, the unit letter and the suffix.
std::wstring FormatByteSize(int digits, double bytes, const NumberSeparators& separators,
                            const std::wstring& suffix);
std::wstring FormatByteSize(int digits, double bytes);

// The path less one trailing backslash, if it has one.
std::wstring StripTrailingBackslash(const std::wstring& path);

// Pixel width of a text in the font it will be shown in.
using TextWidthFunction = std::function<int(const std::wstring&)>;

// The path (less a trailing backslash) with folder names next to the file
// name replaced by ".." until it is no wider than maxWidth. The file name and
// the head before the cut are never shortened, so the result may not fit.
std::wstring ShortenPathToWidth(const TextWidthFunction& textWidth, const std::wstring& path, int maxWidth);

// Upper-case hexadecimal, negative values as 32-bit two's complement,
// right-aligned with spaces in at least `width` characters.
std::string FormatHex(int32_t value, int width);
