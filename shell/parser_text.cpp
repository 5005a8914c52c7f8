/*
 * Trims blanks and cuts texts into pieces for the switch parser. TokenCount and NthToken both walk
 * the text with DropPiece, so they always agree on where the pieces fall.
 */
#include "shell/parser_text.h"

namespace {
// Deletes the first piece (up to and including the delimiter) from text.
void DropPiece(std::wstring& text, wchar_t delimiter) {
    size_t at = text.find(delimiter);
    // With no delimiter left, the whole rest is dropped, which ends a caller's walk.
    text.erase(0, at == std::wstring::npos ? text.size() : at + 1);
}
}  // namespace

std::wstring TrimLeadingBlanks(const std::wstring& text) {
    size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

std::wstring TrimTrailingBlanks(const std::wstring& text) {
    size_t last = text.find_last_not_of(L' ');
    return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

// "a,,b," with ',' gives three pieces: a, an empty one, and b.
int TokenCount(const std::wstring& text, wchar_t delimiter) {
    std::wstring rest = text;
    int count = 0;
    while (!rest.empty()) {
        ++count;
        DropPiece(rest, delimiter);
    }
    return count;
}

std::wstring NthToken(int n, const std::wstring& text, wchar_t delimiter) {
    std::wstring rest = text;
    for (int i = 1; i < n && !rest.empty(); ++i) DropPiece(rest, delimiter);
    // NthToken(2, "a,,b", ',') gives the empty piece, and any n past the last piece finds rest
    // empty.
    return rest.substr(0, rest.find(delimiter));
}
