#include <gtest/gtest.h>

#include <map>

#include "common/text.h"
#include "copy/exclusions.h"

namespace {

// ---- Name patterns, as the system's listings match them ---------------------

TEST(NamePattern, MatchesAsTheSystemsListingsDo) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } const cases[] = {
        {L"*", L"README", true},
        {L"*.*", L"README", true},  // the dot of "*.*" is not needed
        {L"*.*", L".hidden", true},
        {L"*.txt", L"a.b.txt", true},
        {L"*.txt", L"a.txt.bak", false},
        {L"*.txt", L"txt", false},
        {L"*.", L"README", true},  // "*." is the names without a dot
        {L"*.", L"a.txt", false},
        {L"a.*", L"a", true},
        {L"a.*", L"a.b.c", true},
        {L"a.*", L"ab", false},
        {L"a?.txt", L"ab.txt", true},
        {L"a?.txt", L"a.txt", true},  // "?" before a dot may stand for nothing
        {L"a?.txt", L"abc.txt", false},
        {L"??", L"a", true},
        {L"?", L"ab", false},
        {L"~$*", L"~$Report.docx", true},
        {L"~$*", L"Report.docx", false},
        {L"node_modules", L"NODE_MODULES", true},  // letter case is ignored
        {L"node_modules", L"node_modules2", false},
        {L"\x00C4rger*", L"\x00E4RGER.txt", true},  // beyond ASCII too
        {L"a*b*c", L"aXXbYc", true},
        {L"a*b*c", L"aXXbYcZ", false},
        {L"*{3808876B-C176-4e48-B7AE-04046E6CC752}", L"{0a1b}{3808876b-c176-4E48-b7ae-04046e6cc752}", true},
        {L"FVE.{e40ad34d}.*", L"FVE.{E40AD34D}", true},
        {L"FVE.{e40ad34d}.*", L"FVE.{E40AD34D}.log", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches)
            << WideToUtf8(c.pattern) << " against " << WideToUtf8(c.name);
}

TEST(NamePattern, KnowsWildcardsAndPatternsThatTakeEveryName) {
    EXPECT_TRUE(NamePattern(L"*").TakesEveryName());
    EXPECT_TRUE(NamePattern(L"*.*").TakesEveryName());
    EXPECT_FALSE(NamePattern(L"*.tmp").TakesEveryName());
    EXPECT_TRUE(NamePattern(L"*.tmp").HasWildcards());
    EXPECT_TRUE(NamePattern(L"a?").HasWildcards());
    EXPECT_FALSE(NamePattern(L"hiberfil.sys").HasWildcards());
}

// ---- The system's list ----------------------------------------------------------

const std::map<std::wstring, std::wstring> kEnvironment = {
    {L"SYSTEMDRIVE", L"C:"},
    {L"SYSTEMROOT", L"C:\\Windows"},
    {L"TEMP", L"C:\\Users\\admin\\AppData\\Local\\Temp"},
    {L"SHORTTEMP", L"C:\\Users\\ADMINI~1\\AppData\\Local\\Temp"},
    {L"USERPROFILE", L"C:\\Users\\admin"},
};

std::optional<std::wstring> Variable(const std::wstring& name) {
    auto found = kEnvironment.find(FoldedName(name));
    if (found == kEnvironment.end()) return std::nullopt;
    return found->second;
}

std::wstring LongPath(const std::wstring& path) {
    return path == L"C:\\Users\\ADMINI~1\\AppData\\Local\\Temp" ? L"C:\\Users\\admin\\AppData\\Local\\Temp" : path;
}

// The rule that leaves out the entry at path (below the root), as the
// descent meets it: each folder on the way first, then the entry itself.
// Empty when none does.
std::wstring LeftOutBy(const Exclusions& exclusions, const std::wstring& path, bool folder) {
    std::wstring parent = L"\\";
    size_t start = 1;
    for (;;) {
        const size_t cut = path.find(L'\\', start);
        const bool last = cut == std::wstring::npos;
        const std::wstring name = path.substr(start, last ? std::wstring::npos : cut - start);
        if (const ExclusionRule* rule = exclusions.InFolder(parent).Match(name, last ? folder : true))
            return rule->origin;
        if (last) return L"";
        parent = path.substr(0, cut);
        start = cut + 1;
    }
}

struct EntryCase {
    const wchar_t* entry;  // one entry of a FilesNotToBackup value, as written there
    wchar_t drive;         // the source drive
    const wchar_t* path;   // below that drive's root
    bool folder;
    bool leftOut;
};

// "[Drive][Path]\FileName [/s]": the drive is optional (without it the entry
// holds on every drive), the path has no wildcards, the file name may have
// them and names a file or a folder, /s takes the subfolders of the path
// too, and environment variables may stand for any part.
const EntryCase kEntryCases[] = {
    // A file at the root of every drive.
    {L"\\Pagefile.sys", L'C', L"\\pagefile.sys", false, true},
    {L"\\Pagefile.sys", L'D', L"\\PAGEFILE.SYS", false, true},
    {L"\\hiberfil.sys", L'C', L"\\Data\\hiberfil.sys", false, false},  // only where the path says
    // A drive, given or from a variable: that drive alone.
    {L"%SystemDrive%\\pagefile.sys", L'C', L"\\pagefile.sys", false, true},
    {L"%SystemDrive%\\pagefile.sys", L'D', L"\\pagefile.sys", false, false},
    {L"c:\\Windows\\system32\\MSDtc\\MSDTC.LOG", L'C', L"\\WINDOWS\\System32\\msdtc\\msdtc.log", false, true},
    {L"C:\\Windows\\system32\\MSDtc\\MSDTC.LOG", L'C', L"\\Windows\\system32\\MSDtc\\MSDTC.LOG.old", false, false},
    // A variable for the whole path, /s for the folders below.
    {L"%TEMP%\\* /s", L'C', L"\\Users\\admin\\AppData\\Local\\Temp\\a.tmp", false, true},
    {L"%TEMP%\\* /s", L'C', L"\\Users\\admin\\AppData\\Local\\Temp\\sub\\deep\\x.txt", false, true},
    {L"%TEMP%\\* /s", L'C', L"\\Users\\admin\\AppData\\Local\\Temp\\sub", true, true},
    {L"%TEMP%\\* /s", L'C', L"\\Users\\admin\\AppData\\Local\\Temp", true, false},  // the folder itself stays
    {L"%TEMP%\\* /s", L'C', L"\\Users\\admin\\AppData\\Local\\Temp2\\x.tmp", false, false},
    {L"%ShortTemp%\\* /s", L'C', L"\\Users\\admin\\AppData\\Local\\Temp\\a.tmp", false, true},  // short names
    {L"%Systemroot%\\CSC\\* /s", L'C', L"\\Windows\\CSC\\v2.0.6\\namespace\\f", false, true},
    {L"\\SIS Common Store\\*.* /s", L'E', L"\\SIS Common Store\\x\\MaxIndex", false, true},
    {L"%UserProfile%\\index.dat /s", L'C', L"\\Users\\admin\\Local Settings\\History\\index.dat", false, true},
    {L"%UserProfile%\\index.dat /s", L'C', L"\\Users\\other\\index.dat", false, false},
    // A wildcard without /s: the matching files of that folder alone.
    {L"\\Logs\\*.log", L'C', L"\\Logs\\a.log", false, true},
    {L"\\Logs\\*.log", L'C', L"\\Logs\\sub\\b.log", false, false},
    {L"\\Logs\\*.log", L'C', L"\\Logs\\old.log", true, false},  // a folder is entered: its files may not match
    {L"\\Logs\\*.log", L'C', L"\\Logs\\a.txt", false, false},
    // With /s, in the folders below as well; the folders themselves stay.
    {L"\\Logs\\*.log /s", L'C', L"\\Logs\\sub\\b.log", false, true},
    {L"\\Logs\\*.log /s", L'C', L"\\Logs\\sub\\b.txt", false, false},
    {L"\\Logs\\*.log /s", L'C', L"\\Other\\c.log", false, false},
    {L"  \\Logs\\*.log   /S  ", L'C', L"\\Logs\\sub\\b.log", false, true},
    {L"\\Logs\\*.log/s", L'C', L"\\Logs\\sub\\b.log", false, false},  // "/s" stands apart, or it is part of the name
    // A name without wildcards names a folder too: all of it.
    {L"\\Cache", L'C', L"\\Cache", true, true},
    {L"\\Cache", L'C', L"\\Cache\\x\\y.txt", false, true},
    {L"\\Cache", L'C', L"\\Data\\Cache", true, false},
    {L"\\Cache /s", L'C', L"\\Data\\Cache\\y.txt", false, true},
    // "?" is one character, or none before a dot.
    {L"\\Dumps\\dump?.dmp", L'C', L"\\Dumps\\dump1.dmp", false, true},
    {L"\\Dumps\\dump?.dmp", L'C', L"\\Dumps\\dump.dmp", false, true},
    {L"\\Dumps\\dump?.dmp", L'C', L"\\Dumps\\dump12.dmp", false, false},
};

TEST(SystemList, EntriesLeaveOutWhatTheDocumentedSyntaxSays) {
    for (const EntryCase& c : kEntryCases) {
        Exclusions exclusions;
        const std::vector<std::wstring> unusable =
            exclusions.AddSystemListValue(L"Test", {c.entry}, c.drive, Variable, LongPath);
        EXPECT_TRUE(unusable.empty()) << WideToUtf8(c.entry);
        const std::wstring rule = LeftOutBy(exclusions, c.path, c.folder);
        EXPECT_EQ(!rule.empty(), c.leftOut) << WideToUtf8(c.entry) << " on " << static_cast<char>(c.drive) << ": "
                                             << WideToUtf8(c.path);
        if (!rule.empty()) {
            EXPECT_EQ(rule, L"FilesNotToBackup \"Test\": " + std::wstring(c.entry));
        }
    }
}

TEST(SystemList, EntriesThatNameNoPlaceAreReturnedWithWhy) {
    struct Case {
        const wchar_t* entry;
        const wchar_t* why;
    } const cases[] = {
        {L"Temporary Files", L"it names no place from a drive's root"},
        {L"%NotSet%\\* /s", L"the variable %NotSet% is not defined"},
        {L"C:\\Data\\%NotSet%\\*.tmp", L"the variable %NotSet% is not defined"},
        {L"%SystemRoot%\\%Not_Set%\\x.log /s", L"the variable %Not_Set% is not defined"},
        {L"C:Temp\\x.txt", L"it names no place from a drive's root"},
        {L"C:\\Temp\\", L"it names no file or folder"},
        {L"\\ /s", L"it names no file or folder"},
        {L"\\Te*p\\x.txt", L"its path holds wildcards"},
        {L"\\\\server\\share\\x.txt", L"it is not on a drive"},
    };
    for (const Case& c : cases) {
        Exclusions exclusions;
        const size_t before = exclusions.RuleCount();
        const std::vector<std::wstring> unusable =
            exclusions.AddSystemListValue(L"Odd", {c.entry, L""}, L'C', Variable, LongPath);
        EXPECT_EQ(exclusions.RuleCount(), before) << WideToUtf8(c.entry);
        ASSERT_EQ(unusable.size(), 1u) << WideToUtf8(c.entry);  // the empty entry is no entry at all
        EXPECT_EQ(unusable[0], L"FilesNotToBackup \"Odd\": " + std::wstring(c.entry) + L" (" + c.why + L")");
    }
}

TEST(SystemList, EveryStringOfAValueIsAnEntry) {
    Exclusions exclusions;
    exclusions.AddSystemListValue(L"MS Distributed Transaction Coordinator",
                                  {L"C:\\Windows\\system32\\MSDtc\\MSDTC.LOG",
                                   L"C:\\Windows\\system32\\MSDtc\\trace\\dtctrace.log"},
                                  L'C', Variable);
    EXPECT_FALSE(LeftOutBy(exclusions, L"\\Windows\\system32\\MSDtc\\MSDTC.LOG", false).empty());
    EXPECT_FALSE(LeftOutBy(exclusions, L"\\Windows\\system32\\MSDtc\\trace\\dtctrace.log", false).empty());
    EXPECT_TRUE(LeftOutBy(exclusions, L"\\Windows\\system32\\MSDtc\\trace\\other.log", false).empty());
}

// ---- Always, and the user's names ---------------------------------------------

TEST(Exclusions, TheShadowStorageFolderAtTheRootIsAlwaysLeftOut) {
    const Exclusions always;
    EXPECT_FALSE(LeftOutBy(always, L"\\System Volume Information", true).empty());
    EXPECT_FALSE(LeftOutBy(always, L"\\system volume information\\{3808876b}", false).empty());
    EXPECT_TRUE(LeftOutBy(always, L"\\Data\\System Volume Information", true).empty());
    EXPECT_TRUE(LeftOutBy(always, L"\\pagefile.sys", false).empty());
    // A folder on another volume (reached through a link) has no known place.
    EXPECT_EQ(always.InFolder(L"").Match(L"System Volume Information", true), nullptr);
}

TEST(Exclusions, TheUsersNamesHoldAnywhereForFilesAndFolders) {
    Exclusions exclusions;
    exclusions.AddNames({L"*.tmp", L"~$*", L"node_modules"});
    EXPECT_EQ(LeftOutBy(exclusions, L"\\a.tmp", false), L"/x *.tmp");
    EXPECT_EQ(LeftOutBy(exclusions, L"\\Data\\deep\\B.TMP", false), L"/x *.tmp");
    EXPECT_EQ(LeftOutBy(exclusions, L"\\Data\\~$Report.docx", false), L"/x ~$*");
    EXPECT_EQ(LeftOutBy(exclusions, L"\\Code\\web\\node_modules", true), L"/x node_modules");
    EXPECT_EQ(LeftOutBy(exclusions, L"\\Code\\web\\node_modules\\x\\index.js", false), L"/x node_modules");
    EXPECT_EQ(LeftOutBy(exclusions, L"\\Code\\cache.tmp", true), L"/x *.tmp");  // a folder of that name too
    EXPECT_EQ(LeftOutBy(exclusions, L"\\Code\\web\\index.js", false), L"");
    // Also where the place below the root is not known.
    const ExclusionRule* rule = exclusions.InFolder(L"").Match(L"x.tmp", false);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->origin, L"/x *.tmp");
}

// The patterns of a text, or none when it is refused.
std::optional<std::vector<std::wstring>> Parsed(std::wstring_view text, std::wstring* error) {
    std::vector<std::wstring> patterns;
    if (!ParseNamePatterns(text, &patterns, error)) return std::nullopt;
    return patterns;
}

TEST(ParseNamePatterns, SplitsAtSemicolonsAndRefusesWhatNoNameHolds) {
    std::wstring error;
    EXPECT_EQ(Parsed(L"*.tmp;~$*;node_modules", &error),
              (std::vector<std::wstring>{L"*.tmp", L"~$*", L"node_modules"}));
    EXPECT_EQ(Parsed(L" *.tmp ; ;My Folder ;", &error),
              (std::vector<std::wstring>{L"*.tmp", L"My Folder"}));
    struct Refused {
        const wchar_t* text;
        const wchar_t* error;
    } const refused[] = {
        {L"", L"It names no file or folder name."},
        {L" ; ;", L"It names no file or folder name."},
        {L"*.tmp;docs\\old", L"\"docs\\old\" is not a file or folder name: no name holds \\."},
        {L"C:x", L"\"C:x\" is not a file or folder name: no name holds :."},
        {L"a|b", L"\"a|b\" is not a file or folder name: no name holds |."},
    };
    for (const Refused& r : refused) {
        error.clear();
        EXPECT_EQ(Parsed(r.text, &error), std::nullopt) << WideToUtf8(r.text);
        EXPECT_EQ(error, r.error);
    }
}

TEST(ExpandVariables, ReplacesKnownVariablesAndKeepsTheRest) {
    EXPECT_EQ(ExpandVariables(L"%SystemRoot%\\CSC\\* /s", Variable), L"C:\\Windows\\CSC\\* /s");
    EXPECT_EQ(ExpandVariables(L"%systemdrive%%SYSTEMROOT%", Variable), L"C:C:\\Windows");
    EXPECT_EQ(ExpandVariables(L"%NotSet%\\x", Variable), L"%NotSet%\\x");
    // "% sure %" names no variable: its first "%" is text, its second opens one.
    EXPECT_EQ(ExpandVariables(L"100% sure %TEMP%", Variable), L"100% sure C:\\Users\\admin\\AppData\\Local\\Temp");
    EXPECT_EQ(ExpandVariables(L"50%%TEMP%", Variable), L"50%C:\\Users\\admin\\AppData\\Local\\Temp");
    EXPECT_EQ(ExpandVariables(L"%", Variable), L"%");
    // Names that no variable has, as a caller may want to hear them.
    std::vector<std::wstring> undefined;
    EXPECT_EQ(ExpandVariables(L"%NotSet%\\100% sure %TEMP%\\%Other%", Variable, &undefined),
              L"%NotSet%\\100% sure C:\\Users\\admin\\AppData\\Local\\Temp\\%Other%");
    EXPECT_EQ(undefined, (std::vector<std::wstring>{L"NotSet", L"Other"}));
}

}  // namespace
