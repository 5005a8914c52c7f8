#pragma once
#include <string>
#include <string_view>

// Path texts: plain string work, no calls to the system.

// The prefix that lets the system take paths past 260 characters: \\?\D:\x.
inline constexpr wchar_t kLongPathPrefix[] = L"\\\\?\\";

// Whether path starts with the long-path prefix.
bool HasLongPathPrefix(std::wstring_view path);
// The path without the long-path prefix; a path without one as it is.
std::wstring WithoutLongPathPrefix(std::wstring path);

// The path with a backslash at its end: "C:\data" -> "C:\data\", "" -> "\";
// one that has it already stays as it is.
std::wstring WithTrailingBackslash(std::wstring path);
// The path without trailing backslashes: "D:\dst\" -> "D:\dst"; a lone backslash stays.
std::wstring WithoutTrailingBackslash(std::wstring path);
// The folder a file's path names: "C:\a\b.log" -> "C:\a", a drive's root
// whole ("C:\b.log" -> "C:\"); "" when the path names no folder.
std::wstring FolderOfPath(const std::wstring& path);
