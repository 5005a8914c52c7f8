/*
 * Small string helpers for Windows paths that add or strip a long-path prefix and trailing
 * backslashes.
 */
#include "common/path.h"

bool HasLongPathPrefix(std::wstring_view path) { return path.substr(0, 4) == kLongPathPrefix; }

std::wstring WithoutLongPathPrefix(std::wstring path) {
    if (HasLongPathPrefix(path)) path.erase(0, 4);
    return path;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring WithTrailingBackslash(std::wstring path) {
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

std::wstring FolderOfPath(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) return {};
    // A drive root keeps its backslash: "C:\a.txt" gives cut 2 and returns "C:\", while
    // "C:\dir\a.txt" returns "C:\dir".
    return path.substr(0, cut == 2 && path[1] == L':' ? 3 : cut);
}
