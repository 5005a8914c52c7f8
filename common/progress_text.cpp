#include "common/progress_text.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "resources/resource_ids.h"

namespace {

// Decimal digits of a non-negative double, exactly: every finite double is
// a binary fraction, so its decimal expansion ends.
struct ExactDecimal {
    std::string integerDigits;   // no leading zeros; "0" for values below 1
    std::string fractionDigits;  // all digits after the point, maybe empty
};

// Little-endian number in base 10^9.
using Limbs = std::vector<uint32_t>;
constexpr uint32_t kLimbBase = 1000000000;

void MultiplyLimbs(Limbs& number, uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : number) {
        uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
        limb = static_cast<uint32_t>(product % kLimbBase);
        carry = product / kLimbBase;
    }
    while (carry) {
        number.push_back(static_cast<uint32_t>(carry % kLimbBase));
        carry /= kLimbBase;
    }
}

std::string LimbsToDigits(const Limbs& number) {
    std::string digits = std::to_string(number.back());
    for (size_t i = number.size() - 1; i-- > 0;) {
        std::string part = std::to_string(number[i]);
        digits.append(9 - part.size(), '0');
        digits += part;
    }
    return digits;
}

ExactDecimal ExpandExactly(double magnitude) {
    if (magnitude == 0) return {"0", {}};
    int exponent = 0;
    double fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
    auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    while ((mantissa & 1) == 0 && exponent < 0) {
        mantissa >>= 1;
        ++exponent;
    }
    Limbs number{static_cast<uint32_t>(mantissa % kLimbBase)};
    for (uint64_t rest = mantissa / kLimbBase; rest; rest /= kLimbBase)
        number.push_back(static_cast<uint32_t>(rest % kLimbBase));

    if (exponent >= 0) {
        for (int left = exponent; left > 0; left -= 29) MultiplyLimbs(number, 1u << std::min(left, 29));
        return {LimbsToDigits(number), {}};
    }
    // mantissa / 2^k = mantissa * 5^k / 10^k
    const int places = -exponent;
    for (int left = places; left > 0; left -= 13) {
        uint32_t power = 1;
        for (int i = 0; i < std::min(left, 13); ++i) power *= 5;
        MultiplyLimbs(number, power);
    }
    std::string digits = LimbsToDigits(number);
    if (digits.size() <= static_cast<size_t>(places))
        return {"0", std::string(places - digits.size(), '0') + digits};
    return {digits.substr(0, digits.size() - places), digits.substr(digits.size() - places)};
}

// Adds one to the last digit, carrying; "999" becomes "1000".
void IncrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::wstring GroupThousands(const std::string& integerDigits, const std::wstring& separator) {
    std::wstring grouped;
    grouped.reserve(integerDigits.size() * (1 + separator.size()));
    for (size_t i = 0; i < integerDigits.size(); ++i) {
        if (i > 0 && (integerDigits.size() - i) % 3 == 0) grouped += separator;
        grouped += static_cast<wchar_t>(integerDigits[i]);
    }
    return grouped;
}

std::wstring LocaleText(LCTYPE type, const wchar_t* fallback) {
    wchar_t buffer[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, ARRAYSIZE(buffer)) > 1) return buffer;
    return fallback;
}

}  // namespace

const NumberSeparators& UserNumberSeparators() {
    static const NumberSeparators separators{LocaleText(LOCALE_SDECIMAL, L"."),
                                             LocaleText(LOCALE_STHOUSAND, L",")};
    return separators;
}

std::wstring FormatSignificant(int digits, double value, const NumberSeparators& separators) {
    if (std::isnan(value)) return L"NAN";
    if (std::isinf(value)) return value < 0 ? L"-INF" : L"INF";

    const bool negative = value < 0;
    ExactDecimal exact = ExpandExactly(std::fabs(value));

    // The decimals come from the length of the truncated value, minus sign included.
    const bool truncatedNonZero = exact.integerDigits != "0";
    const int length = static_cast<int>(exact.integerDigits.size()) + (negative && truncatedNonZero ? 1 : 0);
    const int decimals = length < digits - 1 ? digits - 1 - length : 0;

    std::string kept = exact.integerDigits + exact.fractionDigits.substr(0, decimals);
    if (exact.fractionDigits.size() < static_cast<size_t>(decimals))
        kept.append(decimals - exact.fractionDigits.size(), '0');
    if (exact.fractionDigits.size() > static_cast<size_t>(decimals) && exact.fractionDigits[decimals] >= '5')
        IncrementDigits(kept);

    const std::string integerPart = kept.substr(0, kept.size() - decimals);
    std::wstring text;
    if (negative && kept.find_first_not_of('0') != std::string::npos) text = L"-";
    text += GroupThousands(integerPart, separators.thousands);
    if (decimals > 0) {
        text += separators.decimal;
        for (size_t i = integerPart.size(); i < kept.size(); ++i) text += static_cast<wchar_t>(kept[i]);
    }
    return text;
}

std::wstring FormatSignificant(int digits, double value) {
    return FormatSignificant(digits, value, UserNumberSeparators());
}

const std::wstring& ByteSuffix() {
    static const std::wstring suffix = [] {
        wchar_t buffer[64] = {};
        int length = LoadStringW(GetModuleHandleW(nullptr), IDS_BYTE_SUFFIX, buffer, ARRAYSIZE(buffer));
        return length > 0 ? std::wstring(buffer, static_cast<size_t>(length)) : std::wstring(L"B");
    }();
    return suffix;
}

std::wstring FormatByteSize(int digits, double bytes, const NumberSeparators& separators,
                            const std::wstring& suffix) {
    static const wchar_t* const kUnitLetters[] = {L"", L"K", L"M", L"G", L"T", L"P", L"E", L"Z", L"Y"};
    int unit = 0;
    // Strictly greater: exactly 1024 stays in the smaller unit.
    while (bytes > 1024) {
        bytes /= 1024;
        ++unit;
    }
    if (unit > 8) unit = 8;
    return FormatSignificant(digits, bytes, separators) + L" " + kUnitLetters[unit] + suffix;
}

std::wstring FormatByteSize(int digits, double bytes) {
    return FormatByteSize(digits, bytes, UserNumberSeparators(), ByteSuffix());
}

std::wstring StripTrailingBackslash(const std::wstring& path) {
    if (!path.empty() && path.back() == L'\\') return path.substr(0, path.size() - 1);
    return path;
}

std::wstring ShortenPathToWidth(const TextWidthFunction& textWidth, const std::wstring& path, int maxWidth) {
    std::wstring shortened = StripTrailingBackslash(path);
    if (textWidth(shortened) <= maxWidth) return shortened;
    const size_t last = shortened.rfind(L'\\');
    if (last == std::wstring::npos) return shortened;

    const std::wstring tail = shortened.substr(last);  // the file name with its backslash
    size_t cut = last == 0 ? std::wstring::npos : shortened.rfind(L'\\', last - 1);
    while (cut != std::wstring::npos) {
        std::wstring candidate = shortened.substr(0, cut + 1) + L".." + tail;
        if (textWidth(candidate) <= maxWidth) return candidate;
        cut = cut == 0 ? std::wstring::npos : shortened.rfind(L'\\', cut - 1);
    }
    return L".." + tail;
}

std::string FormatHex(int32_t value, int width) {
    static const char kDigits[] = "0123456789ABCDEF";
    auto bits = static_cast<uint32_t>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[bits & 0xF]);
        bits >>= 4;
    } while (bits);
    if (width > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}
