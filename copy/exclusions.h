#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a copy leaves out, and which rule says so. Rules come from three places:
//  - always: the folder "System Volume Information" at the drive's root,
//    where the system keeps the shadow storage itself;
//  - the system's list of what backups skip (switch /b): the values under
//    HKLM\SYSTEM\CurrentControlSet\Control\BackupRestore\FilesNotToBackup,
//    each a list of entries "[Drive][Path]\FileName [/s]";
//  - the user's names (switch /x): file or folder names with wildcards,
//    matched anywhere in the tree.
// Places are paths below the source drive's root ("\Data\x"), as the
// snapshot holds them. Text work only: environment variables and long names
// come through lookups the caller gives.

// A file or folder name pattern, matched the way the system's own listings
// match: letter case ignored, "*" any run of characters, "?" one character,
// and the old rules for dots: "*.*" takes every name, "*." the names without
// a dot, "a.*" also "a", "a?.txt" also "a.txt".
class NamePattern {
public:
    explicit NamePattern(std::wstring_view pattern);

    bool Matches(std::wstring_view name) const;
    // For names already folded with FoldedName (common/text.h).
    bool MatchesFolded(std::wstring_view foldedName) const;
    bool HasWildcards() const { return hasWildcards_; }
    // "*" or "*.*": every name.
    bool TakesEveryName() const { return takesEveryName_; }

private:
    enum class Kind : uint8_t {
        kLetter,
        kAnyRun,            // "*"
        kRunBeforeLastDot,  // "*" before a dot: not past the name's last dot
        kOneOrNoneAtDot,    // "?": one character other than a dot, or none at a dot or the end
        kDotOrEnd,          // a dot before a wildcard or at the end: the dot, or the name's end
    };
    struct Token {
        Kind kind;
        wchar_t letter;
    };
    std::vector<Token> tokens_;
    bool hasWildcards_ = false;
    bool takesEveryName_ = false;
};

struct ExclusionRule {
    // How the log names the rule: "/x *.tmp", "FilesNotToBackup \"Memory Page File\": \Pagefile.sys".
    std::wstring origin;
    // The folder it applies in, folded, below the root ("\", "\WINDOWS\TEMP");
    // empty: every folder (the user's names).
    std::wstring folder;
    bool subfolders = false;  // also in every folder below `folder`
    NamePattern pattern;
    // Whether a folder of a matching name is left out whole, with
    // everything below it. The user's names: always. The system's list
    // names files and folders: a folder when the entry names it without
    // wildcards, or when the entry takes every name in its subfolders too
    // ("%TEMP%\* /s"). Otherwise a wildcard entry takes the matching files
    // of its folder and, with /s, of the folders below; the folders stay.
    bool leavesOutFolders = false;
};

// The rules that apply to the entries of one folder.
class FolderExclusions {
public:
    bool Empty() const { return rules_.empty(); }
    // The rule that leaves the entry out; null when none does.
    const ExclusionRule* Match(std::wstring_view name, bool folder) const;
    // One more rule for this folder alone; it must outlive the rules.
    void Add(const ExclusionRule& rule) { rules_.push_back(&rule); }

private:
    friend class Exclusions;
    std::vector<const ExclusionRule*> rules_;
};

// Returns the value of an environment variable; none when it is not set.
using VariableLookup = std::function<std::optional<std::wstring>(const std::wstring& name)>;
// Returns the long form of a path ("C:\PROGRA~1" -> "C:\Program Files"); the
// path as it is when it has none.
using LongPathLookup = std::function<std::wstring(const std::wstring& path)>;

class Exclusions {
public:
    // What is always left out.
    Exclusions();

    // One value of the system's list, for a source on `drive` (L'C'):
    // environment variables are expanded first, entries of other drives do
    // not apply. Returns the entries that name no usable place (no file
    // name, wildcards in the path, not on a drive), each with why.
    std::vector<std::wstring> AddSystemListValue(const std::wstring& valueName, const std::vector<std::wstring>& entries,
                                                 wchar_t drive, const VariableLookup& variable,
                                                 const LongPathLookup& longPath = {});
    // The user's names (see ParseNamePatterns).
    void AddNames(const std::vector<std::wstring>& patterns);

    // The rules for the entries of the folder at belowRoot ("\Data"; "\" for
    // the root); for an empty belowRoot (a folder on another volume) only the
    // user's names.
    FolderExclusions InFolder(const std::wstring& belowRoot) const;

    size_t RuleCount() const { return rules_.size(); }

private:
    std::vector<ExclusionRule> rules_;
};

// The text of /x split at ";" into name patterns, blanks around each taken
// off: "*.tmp;~$*;node_modules". False, with *error set, when it holds no
// pattern or a pattern holds a character that no name can (\ / : " < > |).
bool ParseNamePatterns(std::wstring_view text, std::vector<std::wstring>* patterns, std::wstring* error);

// Each %NAME% replaced by the variable's value; an unknown variable and a
// lone "%" stay as written. `undefined`, where given, hears the names
// between two "%" that no variable has, but those that hold a blank, "\" or
// ":" (text of a path, not a variable's name).
std::wstring ExpandVariables(std::wstring_view text, const VariableLookup& variable,
                             std::vector<std::wstring>* undefined = nullptr);

// Where one entry of the system's list applies, once its variables are
// expanded: "C:\Windows\Temp\*.tmp /s" -> drive C, folder "\Windows\Temp",
// name "*.tmp", subfolders. An entry without a drive ("\Pagefile.sys")
// applies to every drive (drive 0).
struct SystemListEntry {
    wchar_t drive = 0;
    std::wstring folder;  // below the root, "\" for the root itself
    std::wstring name;
    bool subfolders = false;
};
// False, with *why set, when the entry names no usable place.
bool ParseSystemListEntry(std::wstring_view expanded, SystemListEntry* entry, std::wstring* why);
