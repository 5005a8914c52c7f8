/*
 * Builds and parses the names and lines of the write journal. A name is a fixed prefix, eight hex
 * digits of a serial and a suffix, matched without regard to letter case. Each line is one mark
 * character and then its payload, with paths in UTF-8. ReadJournalText checks the first line and
 * then passes each newline-ended line to ReadLine. ReadLine adds begun entries, drops them again
 * on a matching end, attaches identities to them and records moved-aside pairs.
 */
#include "copy/journal_format.h"

#include <cstdio>
#include <cwchar>

#include "common/text.h"

namespace {

constexpr wchar_t kJournalPrefix[] = L"~vantorel-";
constexpr wchar_t kJournalSuffix[] = L".journal";
constexpr wchar_t kTemporaryPrefix[] = L"~vantorel";
constexpr wchar_t kTemporarySuffix[] = L".tmp";
constexpr char kFirstLine[] = "vantorel write journal 1\n";
// Eight digits of volume serial and sixteen of file index; on a '=' line a space follows them, so
// the path starts 25 characters after the mark.
constexpr size_t kIdentityDigits = 8 + 16;

bool IsHexDigit(wchar_t c) {
    c = AsciiUpper(c);
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
}

// prefix, 8 hex digits, suffix; letter case does not count.
bool IsSerialName(std::wstring_view name, std::wstring_view prefix, std::wstring_view suffix) {
    // The length is checked first so that the digit loop and the substr stay in range; for example
    // "~vantorel-0000001A.journal" is 10 + 8 + 8 = 26 characters.
    if (name.size() != prefix.size() + 8 + suffix.size() || !StartsWithAsciiNoCase(name, prefix)) return false;
    for (size_t i = prefix.size(); i < prefix.size() + 8; ++i)
        if (!IsHexDigit(name[i])) return false;
    // Because of the size check, what remains is exactly as long as the suffix, so this prefix
    // test is an equality test that ignores case.
    return StartsWithAsciiNoCase(name.substr(prefix.size() + 8), suffix);
}

std::wstring SerialName(const wchar_t* prefix, unsigned serial, const wchar_t* suffix) {
    wchar_t name[40];
    // %08X pads the serial to eight upper-case digits; the longest name, 10 + 8 + 8 characters,
    // fits the buffer of 40.
    std::swprintf(name, 40, L"%ls%08X%ls", prefix, serial, suffix);
    return name;
}

std::optional<uint64_t> ParseHex(std::string_view digits) {
    // An empty string gives no value rather than 0, and more than 16 digits could not fit in 64
    // bits; "1A" gives 26.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (!IsHexDigit(static_cast<wchar_t>(static_cast<unsigned char>(c)))) return std::nullopt;
        // Setting bit 0x20 lowers 'A'-'F' to 'a'-'f', so both cases map to 10-15; IsHexDigit has
        // already turned away anything else.
        value = value << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

std::string Line(char mark, const std::wstring& relative) { return mark + WideToUtf8(relative) + '\n'; }

// The last begun entry of this path that has not ended.
UnfinishedFile* OpenEntry(std::vector<UnfinishedFile>& open, const std::wstring& path) {
    // The search runs from the back, so when a path was begun twice without an end, the later
    // entry is the one that gets ended or given an identity.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->path == path) return &*it;
    return nullptr;
}

// Applies one whole line to what is open.
void ReadLine(std::string_view line, JournalContent& content) {
    // A mark with no path after it carries nothing, and the check keeps line[0] in range.
    if (line.size() < 2) return;
    const char mark = line[0];
    line.remove_prefix(1);
    if (mark == '@') {
        // A later '@' line overrides an earlier one, and digits that do not parse leave begun
        // empty.
        content.begun = ParseHex(line);
    } else if (mark == '+') {
        content.unfinished.push_back({Utf8ToWide(line), std::nullopt});
    } else if (mark == '-') {
        const std::wstring path = Utf8ToWide(line);
        std::vector<UnfinishedFile>& open = content.unfinished;
        // Erasing at the pointer's offset from data() removes only the latest open entry of that
        // path, and the end also drops any moved-aside record of it.
        if (UnfinishedFile* entry = OpenEntry(open, path)) open.erase(open.begin() + (entry - open.data()));
        std::erase_if(content.movedAside, [&path](const MovedAside& aside) { return aside.path == path; });
    } else if (mark == '>') {
        // No file name holds a tab.
        const size_t tab = line.find('\t');
        if (tab != std::string_view::npos)
            content.movedAside.push_back({Utf8ToWide(line.substr(0, tab)), Utf8ToWide(line.substr(tab + 1))});
    } else if (mark == '=' && line.size() > kIdentityDigits + 1 && line[kIdentityDigits] == ' ') {
        const auto volume = ParseHex(line.substr(0, 8));
        const auto index = ParseHex(line.substr(8, 16));
        UnfinishedFile* entry = OpenEntry(content.unfinished, Utf8ToWide(line.substr(kIdentityDigits + 1)));
        if (volume && index && entry) entry->identity = FileIdentity{static_cast<DWORD>(*volume), *index};
    }
}

}  // namespace

std::wstring JournalName(unsigned serial) { return SerialName(kJournalPrefix, serial, kJournalSuffix); }

bool IsJournalName(const std::wstring& name) { return IsSerialName(name, kJournalPrefix, kJournalSuffix); }

std::wstring TemporaryCopyName(unsigned serial) { return SerialName(kTemporaryPrefix, serial, kTemporarySuffix); }

bool IsTemporaryCopyName(std::wstring_view name) { return IsSerialName(name, kTemporaryPrefix, kTemporarySuffix); }

std::string JournalHead(uint64_t now) {
    char begun[24];
    // "@", 16 digits, the newline and the terminator take 19 bytes of the 24.
    std::snprintf(begun, sizeof begun, "@%016llX\n", static_cast<unsigned long long>(now));
    return kFirstLine + std::string(begun);
}

std::string BeginLine(const std::wstring& relative) { return Line('+', relative); }

std::string MadeLine(const std::wstring& relative, const FileIdentity& identity) {
    // 24 digits, the space and the terminator fill the 26 bytes exactly.
    char digits[kIdentityDigits + 2];
    std::snprintf(digits, sizeof digits, "%08lX%016llX ", static_cast<unsigned long>(identity.volume),
                  static_cast<unsigned long long>(identity.index));
    return '=' + std::string(digits) + WideToUtf8(relative) + '\n';
}

std::string EndLine(const std::wstring& relative) { return Line('-', relative); }

std::string AsideLine(const std::wstring& relative, const std::wstring& keptAt) {
    return '>' + WideToUtf8(relative) + '\t' + WideToUtf8(keptAt) + '\n';
}

std::string StillWritingLine(uint64_t now) {
    char line[24];
    std::snprintf(line, sizeof line, "*%016llX\n", static_cast<unsigned long long>(now));
    return line;
}

std::optional<JournalContent> ReadJournalText(const std::string& text) {
    // The length leaves out the literal's terminating NUL; a text shorter than the first line
    // compares unequal and is refused.
    if (text.compare(0, sizeof kFirstLine - 1, kFirstLine) != 0) return std::nullopt;  // someone else's file
    JournalContent content;
    size_t start = sizeof kFirstLine - 1;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line the kill cut short was never begun
        ReadLine(std::string_view(text).substr(start, end - start), content);
        start = end + 1;
    }
    return content;
}
