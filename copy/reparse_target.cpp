#include "copy/reparse_target.h"

#include "common/text.h"

namespace {

// The documented layout: tag (4 bytes), data length (2), reserved (2), then
// substitute name offset and length, print name offset and length (2 each),
// for symbolic links a flags field (4), and the path buffer. Offsets and
// lengths are in bytes, offsets counted from the start of the path buffer.
constexpr uint32_t kTagMountPoint = 0xA0000003;
constexpr uint32_t kTagSymlink = 0xA000000C;
constexpr size_t kHeaderBytes = 8;
constexpr uint32_t kSymlinkRelative = 1;

uint32_t ReadUInt(const std::vector<uint8_t>& data, size_t at, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return value;
}

// Whether text has prefix at position at, ASCII letters regardless of case.
bool StartsWithIgnoringCase(const std::wstring& text, size_t at, const std::wstring& prefix) {
    return at <= text.size() && StartsWithAsciiNoCase(std::wstring_view(text).substr(at), prefix);
}

// "\x\y\" -> "\x\y", "" -> "\"; null when a "." or ".." part would make the
// path mean something else than it says.
bool BelowRoot(const std::wstring& rest, std::wstring* below) {
    if (!rest.empty() && rest[0] != L'\\') return false;
    std::wstring path;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(L'\\', start);
        if (end == std::wstring::npos) end = rest.size();
        const std::wstring part = rest.substr(start, end - start);
        if (part == L"." || part == L"..") return false;
        if (!part.empty()) path += L'\\' + part;
        start = end + 1;
    }
    *below = path.empty() ? L"\\" : path;
    return true;
}

// "Volume{...}" out of "\\?\Volume{...}\".
std::wstring VolumeGuidPart(const std::wstring& guidName) {
    const size_t start = guidName.find(L"Volume{");
    const size_t end = guidName.find(L'}', start == std::wstring::npos ? 0 : start);
    if (start == std::wstring::npos || end == std::wstring::npos) return {};
    return guidName.substr(start, end + 1 - start);
}

// An absolute substitute name: "\??\C:\x" or "\??\Volume{guid}\x".
ReparseTarget ReadAbsolute(const std::wstring& name, const SourceVolume& volume) {
    const ReparseTarget elsewhere{ReparseTarget::Kind::kElsewhere, {}};
    if (name.compare(0, 4, L"\\??\\") != 0) return elsewhere;
    std::wstring rest;
    if (name.size() >= 6 && name[5] == L':' && (name.size() == 6 || name[6] == L'\\')) {
        if (volume.letter == 0 || AsciiUpper(name[4]) != AsciiUpper(volume.letter)) return elsewhere;
        rest = name.substr(6);
    } else if (StartsWithIgnoringCase(name, 4, L"Volume{")) {
        const std::wstring ours = VolumeGuidPart(volume.guidName);
        if (ours.empty() || !StartsWithIgnoringCase(name, 4, ours)) return elsewhere;
        rest = name.substr(4 + ours.size());
    } else {
        return elsewhere;  // UNC and device paths
    }
    std::wstring below;
    if (!BelowRoot(rest, &below)) return {};
    return {ReparseTarget::Kind::kSourceVolume, below};
}

}  // namespace

ReparseTarget ReadReparseTarget(const std::vector<uint8_t>& data, const SourceVolume& volume) {
    if (data.size() < kHeaderBytes) return {};
    const uint32_t tag = ReadUInt(data, 0, 4);
    const size_t dataLength = ReadUInt(data, 4, 2);
    size_t fieldBytes;
    if (tag == kTagMountPoint) fieldBytes = 8;
    else if (tag == kTagSymlink) fieldBytes = 12;
    else return {};
    if (dataLength < fieldBytes || data.size() < kHeaderBytes + dataLength) return {};

    const size_t nameOffset = ReadUInt(data, 8, 2);
    const size_t nameLength = ReadUInt(data, 10, 2);
    const size_t pathBuffer = kHeaderBytes + fieldBytes;
    if (nameLength == 0 || nameLength % 2 != 0 || nameOffset + nameLength > dataLength - fieldBytes) return {};
    std::wstring name(nameLength / 2, L'\0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<wchar_t>(ReadUInt(data, pathBuffer + nameOffset + 2 * i, 2));
    if (name.find(L'\0') != std::wstring::npos) return {};

    if (tag == kTagSymlink && (ReadUInt(data, 16, 4) & kSymlinkRelative)) return {ReparseTarget::Kind::kRelative, name};
    return ReadAbsolute(name, volume);
}

std::wstring ResolveRelativeTarget(const std::wstring& linkPath, const std::wstring& relative) {
    if (linkPath.empty() || relative.empty()) return {};
    std::vector<std::wstring> parts;
    auto walk = [&parts](const std::wstring& path) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(L'\\', start);
            if (end == std::wstring::npos) end = path.size();
            const std::wstring part = path.substr(start, end - start);
            if (part == L"..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else if (!part.empty() && part != L".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
        return true;
    };
    // Relative to the folder that holds the link, or to the root.
    if (relative[0] != L'\\') {
        if (!walk(linkPath) || parts.empty()) return {};
        parts.pop_back();
    }
    if (!walk(relative)) return {};
    std::wstring path;
    for (const std::wstring& part : parts) path += L'\\' + part;
    return path.empty() ? L"\\" : path;
}
