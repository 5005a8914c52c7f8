#pragma once
#include <string>

// Text operations of the switch parser. Only the blank (character 32) is
// trimmed; tabs stay. A text cut at a delimiter falls into pieces: an empty
// text has none, a leading delimiter makes an empty first piece, two in a
// row an empty piece between them, a trailing one no piece.
std::wstring TrimLeadingBlanks(const std::wstring& text);
std::wstring TrimTrailingBlanks(const std::wstring& text);
int TokenCount(const std::wstring& text, wchar_t delimiter);
// Piece n, counted from 1; empty beyond the last piece.
std::wstring NthToken(int n, const std::wstring& text, wchar_t delimiter);
