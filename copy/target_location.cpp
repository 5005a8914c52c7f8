#include "copy/target_location.h"

#include <algorithm>
#include <cwchar>

#include "common/path.h"
#include "copy/source_folders.h"
#include "win32/handles.h"

namespace {

using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// Windows XP and Server 2003 lack the call: looked up, never imported.
FinalPathFunction FinalPathCall() {
    static const FinalPathFunction call = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    return call;
}

constexpr DWORD kNormalizedWithoutVolume = 0x0 | 0x4;  // FILE_NAME_NORMALIZED | VOLUME_NAME_NONE

// "\Data\Backup\" -> "\Data\Backup", "" -> "\"; empty when not below a root.
std::wstring Tidy(std::wstring path) {
    if (!path.empty() && path[0] != L'\\') return {};
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    return path.empty() ? L"\\" : path;
}

// Calls a "fill this buffer" function until the buffer is large enough. The
// function returns the length written, or the size it needs (with the null).
template <typename Fill>
std::wstring FilledString(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length >= text.size()) {
        text.resize(length);
        length = fill(text.data(), static_cast<DWORD>(text.size()));
    }
    if (length == 0 || length >= text.size()) return {};
    text.resize(length);
    return text;
}

std::wstring Upper(const std::wstring& text) {
    if (text.empty()) return text;
    std::wstring upper(text.size(), L'\0');
    const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                                    upper.data(), static_cast<int>(upper.size()));
    return length == static_cast<int>(upper.size()) ? upper : text;
}

}  // namespace

std::wstring FinalPathBelowRoot(HANDLE folder) {
    const FinalPathFunction call = FinalPathCall();
    if (!call) return {};
    return Tidy(FilledString(
        [&](wchar_t* buffer, DWORD size) { return call(folder, buffer, size, kNormalizedWithoutVolume); }));
}

std::wstring LongNameBelowRoot(const std::wstring& folder) {
    const std::wstring name = WithoutLongPathPrefix(folder);
    const std::wstring full =
        FilledString([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(name.c_str(), size, buffer, nullptr); });
    // Only folders on drives have a place on a volume here.
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\') return {};
    // The prefix only where it is needed: not every system takes it here.
    const std::wstring shortForm = full.size() < MAX_PATH ? full : kLongPathPrefix + full;
    const std::wstring longForm = WithoutLongPathPrefix(FilledString(
        [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(shortForm.c_str(), buffer, size); }));
    if (longForm.size() < 2 || longForm[1] != L':') return {};
    return Tidy(longForm.substr(2));
}

std::optional<FolderLocation> LocateFolder(const std::wstring& folder) {
    UniqueFileHandle handle = OpenFolderAttributes(folder);
    if (!handle) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.Get(), &info)) return std::nullopt;
    std::wstring below = FinalPathBelowRoot(handle.Get());
    if (below.empty()) below = LongNameBelowRoot(folder);
    if (below.empty()) return std::nullopt;
    return FolderLocation{info.dwVolumeSerialNumber, below};
}

std::wstring ChildPath(const std::wstring& parent, const std::wstring& name) {
    if (parent.empty()) return {};
    return (parent.back() == L'\\' ? parent : parent + L'\\') + name;
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && Upper(a) == Upper(b);
}

std::optional<std::wstring> VolumeRootOf(const std::wstring& path) {
    // The root is never longer than the path with a backslash added.
    std::wstring root(std::max<size_t>(path.size() + 2, MAX_PATH + 1), L'\0');
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return std::nullopt;
    root.resize(wcslen(root.c_str()));
    return root;
}
