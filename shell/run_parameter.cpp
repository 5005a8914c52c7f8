#include "shell/run_parameter.h"

#include "common/text.h"
#include "shell/command_line.h"

TRunParameter* RunParameter = nullptr;

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Deletes the first piece (up to and including the delimiter) from text.
void DropPiece(std::string& text, char delimiter) {
    size_t at = text.find(delimiter);
    text.erase(0, at == std::string::npos ? text.size() : at + 1);
}

std::vector<std::string> ProcessParametersAsAnsi() {
    std::vector<std::wstring> wide = ProgramParameters();
    std::vector<std::string> result;
    for (size_t i = 1; i < wide.size(); ++i) result.push_back(WideToAnsi(wide[i]));
    return result;
}

}  // namespace

std::string TrimLeadingBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimTrailingBlanks(const std::string& text) {
    size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

int TokenCount(const std::string& text, char delimiter) {
    std::string rest = text;
    int count = 0;
    while (!rest.empty()) {
        ++count;
        DropPiece(rest, delimiter);
    }
    return count;
}

std::string NthToken(int n, const std::string& text, char delimiter) {
    std::string rest = text;
    for (int i = 1; i < n && !rest.empty(); ++i) DropPiece(rest, delimiter);
    return rest.substr(0, rest.find(delimiter));
}

TRunParameter::TRunParameter(bool caseFold, int maxEntries)
    : TRunParameter(ProcessParametersAsAnsi(), caseFold, maxEntries) {}

TRunParameter::TRunParameter(const std::vector<std::string>& parameters, bool caseFold, int maxEntries)
    : CaseFold_(caseFold) {
    Parse(parameters, maxEntries);
}

char TRunParameter::Fold(char letter) const { return CaseFold_ ? UpperAscii(letter) : letter; }

void TRunParameter::Parse(const std::vector<std::string>& parameters, int maxEntries) {
    if (maxEntries > kSlots) maxEntries = kSlots;
    std::string joined;
    for (const std::string& parameter : parameters) joined += ' ' + parameter;
    joined = TrimLeadingBlanks(TrimTrailingBlanks(joined));

    const int pieces = TokenCount(joined, '/');
    for (int k = 1; k <= pieces; ++k) {
        if (Count_ >= maxEntries) break;
        std::string piece = TrimLeadingBlanks(TrimTrailingBlanks(NthToken(k, joined, '/')));
        if (piece.empty()) continue;
        char letter;
        std::string value;
        if (k == 1) {
            letter = ' ';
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

bool TRunParameter::HasSwitch(char letter) const {
    letter = Fold(letter);
    for (int i = 0; i < Count_; ++i)
        if (Letters_[static_cast<size_t>(i)] == letter) return true;
    return false;
}

std::string TRunParameter::SwitchValue(char letter) const {
    letter = Fold(letter);
    for (int i = 0; i < Count_; ++i)
        if (Letters_[static_cast<size_t>(i)] == letter) return Values_[static_cast<size_t>(i)];
    return {};
}

bool TRunParameter::SwitchFlag(char letter, bool defaultValue) const {
    if (!HasSwitch(letter)) return defaultValue;
    std::string value = SwitchValue(letter);
    if (value.empty()) return true;
    switch (UpperAscii(value[0])) {
        case '-': case '0': case 'F': case 'N': return false;
        default: return true;
    }
}
