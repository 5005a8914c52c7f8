#include "shell/run_parameter.h"

#include "common/text.h"
#include "shell/command_line.h"
#include "shell/parser_text.h"

TRunParameter* RunParameter = nullptr;

TRunParameter::TRunParameter(bool caseFold, int maxEntries)
    : TRunParameter(BatchSwitchParameters(ProgramParameters()), caseFold, maxEntries) {}

TRunParameter::TRunParameter(const std::vector<std::wstring>& parameters, bool caseFold, int maxEntries)
    : CaseFold_(caseFold) {
    Parse(parameters, maxEntries);
}

wchar_t TRunParameter::Fold(wchar_t letter) const { return CaseFold_ ? AsciiUpper(letter) : letter; }

void TRunParameter::Parse(const std::vector<std::wstring>& parameters, int maxEntries) {
    if (maxEntries > kSlots) maxEntries = kSlots;
    std::wstring joined;
    for (const std::wstring& parameter : parameters) joined += L' ' + parameter;
    joined = TrimLeadingBlanks(TrimTrailingBlanks(joined));

    const int pieces = TokenCount(joined, L'/');
    for (int k = 1; k <= pieces; ++k) {
        if (Count_ >= maxEntries) break;
        std::wstring piece = TrimLeadingBlanks(TrimTrailingBlanks(NthToken(k, joined, L'/')));
        if (piece.empty()) continue;
        wchar_t letter;
        std::wstring value;
        if (k == 1) {
            letter = L' ';
            value = piece;
        } else {
            letter = Fold(piece[0]);
            value = piece.substr(1, 255);
        }
        Letters_[static_cast<size_t>(Count_)] = letter;
        Values_[static_cast<size_t>(Count_)] = value;
        ++Count_;
    }
}

bool TRunParameter::HasSwitch(wchar_t letter) const {
    letter = Fold(letter);
    for (int i = 0; i < Count_; ++i)
        if (Letters_[static_cast<size_t>(i)] == letter) return true;
    return false;
}

std::wstring TRunParameter::SwitchValue(wchar_t letter) const {
    letter = Fold(letter);
    for (int i = 0; i < Count_; ++i)
        if (Letters_[static_cast<size_t>(i)] == letter) return Values_[static_cast<size_t>(i)];
    return {};
}

bool TRunParameter::SwitchFlag(wchar_t letter, bool defaultValue) const {
    if (!HasSwitch(letter)) return defaultValue;
    std::wstring value = SwitchValue(letter);
    if (value.empty()) return true;
    switch (AsciiUpper(value[0])) {
        case L'-': case L'0': case L'F': case L'N': return false;
        default: return true;
    }
}
