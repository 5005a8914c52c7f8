/*
 * Decides which files and folders a copy leaves out, and names the rule that does so. NamePattern
 * folds a pattern into tokens and runs them against a folded name as a set of reached positions.
 * Exclusions keeps every rule in one vector: the shadow-storage rule from its constructor, then
 * system-list entries and /x names in the order they are added. InFolder picks pointers to the
 * rules that apply in one folder, and FolderExclusions::Match returns the first of them that
 * matches. The parsing helpers turn /x text and system-list entries into those rules.
 */
#include "copy/exclusions.h"

#include <algorithm>

#include "common/text.h"

namespace {

constexpr wchar_t kShadowStorageFolder[] = L"System Volume Information";

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Only spaces and tabs count as blanks; other whitespace stays part of the text.
std::wstring_view TrimBlanks(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// "\A\\B\" -> "\A\B"; the root stays "\".
std::wstring TidyFolder(std::wstring_view folder) {
    std::wstring tidy;
    for (wchar_t c : folder)
        if (c != L'\\' || tidy.empty() || tidy.back() != L'\\') tidy += c;
    while (tidy.size() > 1 && tidy.back() == L'\\') tidy.pop_back();
    return tidy.empty() ? L"\\" : tidy;
}

// Whether folder lies below parent (both folded and tidy).
bool IsBelow(const std::wstring& folder, const std::wstring& parent) {
    if (parent == L"\\") return folder.size() > 1 && folder[0] == L'\\';
    return folder.size() > parent.size() && folder.compare(0, parent.size(), parent) == 0 &&
           folder[parent.size()] == L'\\';
}

}  // namespace

// The system's listings turn "*" before a dot, "?" and a dot before a
// wildcard or at the end into their old-style forms; matching them the same
// way keeps /x and the system's list in step with the file mask.
NamePattern::NamePattern(std::wstring_view pattern) {
    const std::wstring folded = FoldedName(pattern);
    // Both spellings are accepted by MatchesFolded at once, so no tokens are ever run for them.
    takesEveryName_ = folded == L"*" || folded == L"*.*";
    for (size_t i = 0; i < folded.size(); ++i) {
        const wchar_t c = folded[i];
        const wchar_t next = i + 1 < folded.size() ? folded[i + 1] : L'\0';
        switch (c) {
            case L'*':
                // For "*.txt" the tokens are RunBeforeLastDot, Letter '.', 't', 'x', 't'. In
                // "a.b.txt" the run can consume "a.b" but not the last dot, which the Letter token
                // then takes.
                tokens_.push_back({next == L'.' ? Kind::kRunBeforeLastDot : Kind::kAnyRun, c});
                hasWildcards_ = true;
                break;
            case L'?':
                tokens_.push_back({Kind::kOneOrNoneAtDot, c});
                hasWildcards_ = true;
                break;
            case L'.':
                // "a.*" becomes a, DotOrEnd, AnyRun. For the name "a", 'a' is consumed, and at the
                // end DotOrEnd and AnyRun both step forward without a character, so "a" matches.
                tokens_.push_back({next == L'*' || next == L'?' || next == L'\0' ? Kind::kDotOrEnd : Kind::kLetter, c});
                break;
            default: tokens_.push_back({Kind::kLetter, c}); break;
        }
    }
}

bool NamePattern::Matches(std::wstring_view name) const { return MatchesFolded(FoldedName(name)); }

// Runs the pattern as a set of positions reached so far, one name character
// at a time: no backtracking, whatever the pattern.
bool NamePattern::MatchesFolded(std::wstring_view name) const {
    // now[t] means token t can be tried after name[0, at) is consumed, and now[count] means every
    // token is used. The cost is at most name length times token count.
    if (takesEveryName_) return true;
    const size_t count = tokens_.size();
    const size_t lastDot = name.rfind(L'.');
    std::vector<char> now(count + 1, 0), next(count + 1, 0);
    now[0] = 1;
    for (size_t at = 0;; ++at) {
        const bool atEnd = at == name.size();
        const bool atDotOrEnd = atEnd || name[at] == L'.';
        // Steps that take no character; each leads one token on, so one pass in order is enough.
        for (size_t t = 0; t < count; ++t) {
            if (!now[t]) continue;
            switch (tokens_[t].kind) {
                case Kind::kAnyRun:
                case Kind::kRunBeforeLastDot: now[t + 1] = 1; break;
                // This no-character step lets "a?.txt" match "a.txt": at the dot, '?' is skipped
                // and Letter '.' takes the dot.
                case Kind::kOneOrNoneAtDot:
                    if (atDotOrEnd) now[t + 1] = 1;
                    break;
                case Kind::kDotOrEnd:
                    if (atEnd) now[t + 1] = 1;
                    break;
                case Kind::kLetter: break;
            }
        }
        if (atEnd) return now[count] != 0;
        const wchar_t c = name[at];
        std::fill(next.begin(), next.end(), 0);
        bool alive = false;
        for (size_t t = 0; t < count; ++t) {
            if (!now[t]) continue;
            const Token& token = tokens_[t];
            size_t to = count + 1;  // none
            switch (token.kind) {
                case Kind::kLetter:
                    if (c == token.letter) to = t + 1;
                    break;
                case Kind::kAnyRun: to = t; break;
                // Up to the last dot, which the token after it takes.
                case Kind::kRunBeforeLastDot:
                    if (lastDot == std::wstring_view::npos || at < lastDot) to = t;
                    break;
                case Kind::kOneOrNoneAtDot:
                    // '?' never consumes a dot. At a dot it can only be skipped, through the
                    // earlier no-character step.
                    if (c != L'.') to = t + 1;
                    break;
                case Kind::kDotOrEnd:
                    if (c == L'.') to = t + 1;
                    break;
            }
            if (to <= count) {
                next[to] = 1;
                alive = true;
            }
        }
        // If no position survives, the rest of the name cannot match, so the loop stops early.
        if (!alive) return false;
        now.swap(next);
    }
}

// Rules are tried in the order Exclusions holds them, and the first match wins. The shadow-storage
// rule therefore comes first, then the others in the order they were added. A folder entry is
// tested only against rules that leave out folders.
const ExclusionRule* FolderExclusions::Match(std::wstring_view name, bool folder) const {
    if (rules_.empty()) return nullptr;
    const std::wstring folded = FoldedName(name);
    for (const ExclusionRule* rule : rules_) {
        if (folder && !rule->leavesOutFolders) continue;
        if (rule->pattern.MatchesFolded(folded)) return rule;
    }
    return nullptr;
}

Exclusions::Exclusions() {
    // The folder "\" without subfolders confines this rule to the drive's root. Its last field,
    // true, leaves the folder out whole.
    rules_.push_back({L"always left out: the system keeps the shadow storage there", L"\\", false,
                      NamePattern(kShadowStorageFolder), true});
}

std::vector<std::wstring> Exclusions::AddSystemListValue(const std::wstring& valueName,
                                                         const std::vector<std::wstring>& entries, wchar_t drive,
                                                         const VariableLookup& variable,
                                                         const LongPathLookup& longPath) {
    std::vector<std::wstring> unusable;
    for (const std::wstring& written : entries) {
        // Blank entries are skipped silently and are not reported as unusable.
        if (TrimBlanks(written).empty()) continue;
        const std::wstring origin = L"FilesNotToBackup \"" + valueName + L"\": " + written;
        std::wstring why;
        std::vector<std::wstring> undefined;
        const std::wstring expanded = ExpandVariables(written, variable, &undefined);
        // Taken as written, such an entry would name a place nobody meant.
        if (!undefined.empty()) {
            unusable.push_back(origin + L" (the variable %" + undefined.front() + L"% is not defined)");
            continue;
        }
        SystemListEntry entry;
        if (!ParseSystemListEntry(expanded, &entry, &why)) {
            unusable.push_back(origin + L" (" + why + L")");
            continue;
        }
        // entry.drive is already uppercase. An entry without a drive (0) applies to every source
        // drive.
        if (entry.drive != 0 && entry.drive != AsciiUpper(drive)) continue;
        // A variable may hold short names (C:\PROGRA~1): the listings show long ones.
        if (longPath && entry.folder.find(L'~') != std::wstring::npos) {
            const std::wstring onDrive = std::wstring(1, AsciiUpper(drive)) + L":";
            const std::wstring found = longPath(onDrive + entry.folder);
            // The long form is used only if it still starts with the same drive. substr(2) drops
            // "C:" so the folder stays below the root.
            if (found.size() > 2 && StartsWithAsciiNoCase(found, onDrive)) entry.folder = TidyFolder(found.substr(2));
        }
        NamePattern pattern(entry.name);
        // The flag is read from pattern before it is moved into the rule below.
        const bool leavesOutFolders = !pattern.HasWildcards() || (entry.subfolders && pattern.TakesEveryName());
        // The folder is stored folded so that InFolder can compare it directly with its folded
        // folder.
        rules_.push_back({origin, FoldedName(entry.folder), entry.subfolders, std::move(pattern), leavesOutFolders});
    }
    return unusable;
}

void Exclusions::AddNames(const std::vector<std::wstring>& patterns) {
    for (const std::wstring& pattern : patterns)
        rules_.push_back({L"/x " + pattern, L"", false, NamePattern(pattern), true});
}

// The returned pointers point into rules_. They stay valid only while this Exclusions lives and
// gets no more rules, because a push_back may move the vector.
FolderExclusions Exclusions::InFolder(const std::wstring& belowRoot) const {
    FolderExclusions here;
    // The folder is tidied before folding, so "\Data\" becomes "\data", the form stored by
    // AddSystemListValue.
    const std::wstring folder = belowRoot.empty() ? std::wstring() : FoldedName(TidyFolder(belowRoot));
    for (const ExclusionRule& rule : rules_) {
        const bool applies = rule.folder.empty() ||
                             (!folder.empty() && (folder == rule.folder || (rule.subfolders && IsBelow(folder, rule.folder))));
        if (applies) here.rules_.push_back(&rule);
    }
    return here;
}

bool ParseNamePatterns(std::wstring_view text, std::vector<std::wstring>* found, std::wstring* error) {
    std::vector<std::wstring> patterns;
    size_t start = 0;
    // The test is <= so that the piece after a final ';' is still looked at. Empty pieces, as in
    // "a;;b;", are skipped.
    while (start <= text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring_view::npos) end = text.size();
        const std::wstring_view pattern = TrimBlanks(text.substr(start, end - start));
        start = end + 1;
        if (pattern.empty()) continue;
        for (wchar_t c : pattern) {
            // A single bad character rejects the whole text, and *found is left untouched.
            if (c < L' ' || std::wstring_view(L"\\/:\"<>|").find(c) != std::wstring_view::npos) {
                if (error)
                    *error = L"\"" + std::wstring(pattern) + L"\" is not a file or folder name: no name holds " +
                             (c < L' ' ? std::wstring(L"control characters") : std::wstring(1, c)) + L".";
                return false;
            }
        }
        patterns.emplace_back(pattern);
    }
    if (patterns.empty()) {
        if (error) *error = L"It names no file or folder name.";
        return false;
    }
    *found = std::move(patterns);
    return true;
}

std::wstring ExpandVariables(std::wstring_view text, const VariableLookup& variable,
                             std::vector<std::wstring>* undefined) {
    std::wstring expanded;
    size_t at = 0;
    // For "50% off %TEMP%", the name " off " is not a variable, so "50%" is kept and scanning
    // restarts after that '%'. Then "%TEMP%" is found and expanded.
    while (at < text.size()) {
        const size_t open = text.find(L'%', at);
        if (open == std::wstring_view::npos) break;
        const size_t close = text.find(L'%', open + 1);
        if (close == std::wstring_view::npos) break;
        expanded.append(text.substr(at, open - at));
        const std::wstring name(text.substr(open + 1, close - open - 1));
        std::optional<std::wstring> value;
        // An empty name from "%%" is never looked up. The first '%' is kept, the second finds no
        // partner, and "%%" stays as written.
        if (!name.empty() && variable) value = variable(name);
        if (value) {
            expanded += *value;
            at = close + 1;
        } else {
            // Names with a blank, backslash or colon are taken as path text, not variable names,
            // so they are never reported.
            if (undefined && !name.empty() && name.find_first_of(L" \\:") == std::wstring::npos)
                undefined->push_back(name);
            // Not a variable: the first "%" is text, the second may open one.
            expanded += L'%';
            at = open + 1;
        }
    }
    // Text after the last expansion, or after a '%' that has no partner, is appended unchanged.
    expanded.append(text.substr(at));
    return expanded;
}

bool ParseSystemListEntry(std::wstring_view expanded, SystemListEntry* parsed, std::wstring* why) {
    auto unusable = [why](const wchar_t* reason) {
        if (why) *why = reason;
        return false;
    };
    SystemListEntry entry;
    std::wstring_view text = TrimBlanks(expanded);
    // "/s" counts only as a separate word or as the whole text. In "\x\a/s" it stays part of the
    // name "a/s".
    if (text.size() >= 2 && text[text.size() - 2] == L'/' && (text.back() == L's' || text.back() == L'S') &&
        (text.size() == 2 || IsBlank(text[text.size() - 3]))) {
        entry.subfolders = true;
        text = TrimBlanks(text.substr(0, text.size() - 2));
    }
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == L':') {
        entry.drive = AsciiUpper(text[0]);
        text.remove_prefix(2);
    }
    if (text.empty() || text[0] != L'\\') return unusable(L"it names no place from a drive's root");
    // Without a drive letter, a leading "\\" names a network or device path, not a place below a
    // drive's root.
    if (entry.drive == 0 && text.size() >= 2 && text[1] == L'\\') return unusable(L"it is not on a drive");
    // For "\Pagefile.sys" the cut is 0, so the folder is empty. TidyFolder turns it into the root
    // "\".
    const size_t cut = text.rfind(L'\\');
    entry.name = std::wstring(TrimBlanks(text.substr(cut + 1)));
    if (entry.name.empty()) return unusable(L"it names no file or folder");
    const std::wstring_view folder = text.substr(0, cut);
    if (folder.find_first_of(L"*?") != std::wstring_view::npos) return unusable(L"its path holds wildcards");
    entry.folder = TidyFolder(folder);
    *parsed = std::move(entry);
    return true;
}
