// What the tree copy leaves out: the shadow storage folder always, the
// user's names (/x) and the system's list read from the registry (/b).
#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/exclusions.h"
#include "copy/system_list.h"
#include "copy/tests/tree_fixture.h"

namespace {

using Tree = std::map<std::wstring, std::string>;
using Lines = std::vector<std::wstring>;

class LeftOutTest : public testing::Test {
protected:
    // Each test shares this job: the scripted source, prompts that fail on any question, and the
    // exclusions the test fills in.
    LeftOutTest() {
        job.devicePath = fx.DevicePath();
        source.topFolder = fx.Source() + L"\\";
        job.collaborators.source = &source;
        job.collaborators.questions = &noQuestions;
        job.exclusions = &exclusions;
        // Gathers each line the copy logs, so tests compare them in order.
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
    }

    // Copies the shown source, Z:\src in the notes, into the fixture's target.
    void Copy() { CopyTree(job, TreeFixture::kShownSource, fx.Target()); }
    Tree Copied() const { return TreeFixture::ReadTree(fx.Target()); }
    // Parent folders are made first, so a path several levels deep can be put in one call.
    void Put(const std::wstring& relative, const std::string& content = "x") {
        const size_t cut = relative.rfind(L'\\');
        if (cut != std::wstring::npos) MakeFolders(relative.substr(0, cut));
        WriteFileText(fx.Source(relative), content);
    }
    // Creates each ancestor from the top down, then the folder itself; errors for folders that
    // already exist are ignored, so repeated calls are harmless.
    void MakeFolders(const std::wstring& relative) {
        for (size_t cut = relative.find(L'\\'); cut != std::wstring::npos; cut = relative.find(L'\\', cut + 1))
            CreateDirectoryW(fx.Source(relative.substr(0, cut)).c_str(), nullptr);
        CreateDirectoryW(fx.Source(relative).c_str(), nullptr);
    }

    TreeFixture fx;
    ScriptedPrompts noQuestions;  // a question the test did not expect fails it
    ScriptedSource source;
    Exclusions exclusions;
    TreeCopyJob job;
    Lines notes;
};

TEST_F(LeftOutTest, TheShadowStorageFolderAtTheDriveRootIsAlwaysLeftOut) {
    // The drive Z: is the fixture's folder: its root holds "src".
    const std::wstring storage = fx.Root() + L"\\System Volume Information";
    // The storage folder sits at the drive root, beside src, not inside it.
    MakeFolder(storage);
    WriteFileText(storage + L"\\{3808876b-c176-4e48-b7ae-04046e6cc752}", "diff area");
    MakeFolder(storage + L"\\SPP");
    WriteFileText(storage + L"\\SPP\\OnlineMetadataCache", "m");
    // Same name one level down, inside src, so it is copied.
    Put(L"System Volume Information\\kept.txt", "not at the root");
    Put(L"a.txt", "a");
    TreeFixture elsewhere;
    // With no Exclusions object at all the storage folder is still left out.
    job.exclusions = nullptr;  // whatever the switches

    // Copying from the root itself puts the storage folder in the walk.
    CopyTree(job, L"Z:\\", elsewhere.Target());

    EXPECT_EQ(TreeFixture::ReadTree(elsewhere.Target()),
              (Tree{{L"src\\", ""},
                    {L"src\\a.txt", "a"},
                    {L"src\\System Volume Information\\", ""},
                    {L"src\\System Volume Information\\kept.txt", "not at the root"}}));
    // Two files are excluded: the file directly in the storage folder and the one in its SPP
    // folder. Two files are copied (a.txt, kept.txt) and two folders made (src and the nested
    // storage-named folder).
    EXPECT_EQ(job.outcome.filesExcluded, 2);
    EXPECT_EQ(job.outcome.counters.files, 2);
    EXPECT_EQ(job.outcome.counters.dirs, 2);
    EXPECT_EQ(notes, (Lines{L"Excluded folder: Z:\\System Volume Information\\ with 2 files (always left out: the "
                            L"system keeps the shadow storage there)"}));
}

// The target's removal folder has its name at the top of the target: a
// source folder of that name at the top of the source would pass for it
// (its dated folders for runs to age). It is left out, counted and logged,
// whatever the switches; below the top the name is a name like any other.
TEST_F(LeftOutTest, TheRemovalFolderNameAtTheTopIsTheTargets) {
    // At the top of the source the removal folder's name is taken as the target's own.
    Put(L".vantorel-removed\\2026-01-01 00-00-00\\old.txt", "the source's");
    Put(L".vantorel-removed\\notes.txt", "n");
    Put(L"sub\\.vantorel-removed\\kept.txt", "k");
    Put(L"a.txt", "a");
    job.exclusions = nullptr;

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"a.txt", "a"},
                              {L"sub\\", ""},
                              {L"sub\\.vantorel-removed\\", ""},
                              {L"sub\\.vantorel-removed\\kept.txt", "k"}}));
    // Both files below the top-level removal folder are counted; the one under sub is copied.
    EXPECT_EQ(job.outcome.filesExcluded, 2);
    EXPECT_EQ(notes, (Lines{L"Excluded folder: Z:\\src\\.vantorel-removed\\ with 2 files (the name of the removal "
                            L"folder at the top of the target)"}));
}

// A file left out counts one; a folder left out the files below it that the
// mask would have taken.
struct NamesCase {
    const wchar_t* mask;
    Tree copied;
    int64_t excluded;
    Lines notes;
};

class LeftOutNames : public LeftOutTest, public testing::WithParamInterface<NamesCase> {};

// Eight files are put; the rules leave out *.tmp, ~$* and node_modules anywhere.
TEST_P(LeftOutNames, FilesAndWholeFoldersAnywhereAreLeftOutAndCounted) {
    for (const wchar_t* file : {L"a.tmp", L"keep.txt", L"~$doc.docx", L"sub\\b.tmp", L"sub\\c.txt",
                                L"node_modules\\x.js", L"node_modules\\lib\\y.js", L"node_modules\\lib\\z.txt"})
        Put(file);
    exclusions.AddNames({L"*.tmp", L"~$*", L"node_modules"});
    job.options.mask = GetParam().mask;

    Copy();

    EXPECT_EQ(Copied(), GetParam().copied);
    EXPECT_EQ(job.outcome.filesExcluded, GetParam().excluded);
    // Only sub is made, as node_modules is left out whole.
    EXPECT_EQ(job.outcome.counters.dirs, 1);  // sub; a folder left out is not made
    EXPECT_EQ(notes, GetParam().notes);
    // Every listing the source opened was closed again, including those used only to count a
    // left-out folder.
    EXPECT_EQ(source.openListings, 0);
}

// With *.* six are excluded: a.tmp, ~$doc.docx, sub\b.tmp and node_modules' three files. With
// *.txt only node_modules\lib\z.txt counts, so 1. With *.js x.js and y.js count, so 2, and only
// the empty sub is copied.
INSTANTIATE_TEST_SUITE_P(
    Masks, LeftOutNames,
    testing::Values(
        NamesCase{L"*.*",
                  {{L"keep.txt", "x"}, {L"sub\\", ""}, {L"sub\\c.txt", "x"}},
                  6,
                  {L"Excluded: Z:\\src\\a.tmp (/x *.tmp)",
                   L"Excluded folder: Z:\\src\\node_modules\\ with 3 files (/x node_modules)",
                   L"Excluded: Z:\\src\\sub\\b.tmp (/x *.tmp)", L"Excluded: Z:\\src\\~$doc.docx (/x ~$*)"}},
        // Files the mask does not take are not left out: they were never to be copied.
        NamesCase{L"*.txt",
                  {{L"keep.txt", "x"}, {L"sub\\", ""}, {L"sub\\c.txt", "x"}},
                  1,
                  {L"Excluded folder: Z:\\src\\node_modules\\ with 1 file (/x node_modules)"}},
        NamesCase{L"*.js", {{L"sub\\", ""}}, 2,
                  {L"Excluded folder: Z:\\src\\node_modules\\ with 2 files (/x node_modules)"}}));

TEST_F(LeftOutTest, AFolderLeftOutIsCountedWithoutItsLinksAndSaysWhatItCouldNotRead) {
    Put(L"cache\\a.bin");
    Put(L"cache\\linked\\b.bin");  // a junction inside: not entered
    Put(L"cache\\locked\\c.bin");  // cannot be listed
    Put(L"cache\\deep\\er\\d.bin");
    // With parseJunctions set, "linked" is a junction that the count does not enter.
    source.junctionNames = {L"linked"};
    source.unlistable = {fx.Source(L"cache\\locked")};
    exclusions.AddNames({L"cache"});
    job.options.parseJunctions = true;

    Copy();

    EXPECT_EQ(Copied(), Tree{});
    // Two files are counted, a.bin and deep\er\d.bin; b.bin sits behind the junction and c.bin in
    // the folder that cannot be listed, which the note reports instead.
    EXPECT_EQ(job.outcome.filesExcluded, 2);
    EXPECT_EQ(notes, (Lines{L"Excluded folder: Z:\\src\\cache\\ with 2 files, 1 folder in it could not be read "
                            L"(/x cache)"}));
}

TEST_F(LeftOutTest, WithoutSubfoldersOnlyFilesAreLeftOut) {
    Put(L"a.tmp");
    Put(L"b.txt");
    Put(L"x.tmp\\c.txt");
    exclusions.AddNames({L"*.tmp"});
    // With subfolders off, the folder x.tmp is neither entered nor counted as left out; only a.tmp
    // is.
    job.options.subfolders = false;

    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"b.txt", "x"}}));
    EXPECT_EQ(job.outcome.filesExcluded, 1);
}

// ---- The system's list, from the registry -------------------------------------

class SystemListTest : public LeftOutTest {
protected:
    // The variable is set for the whole process, so the destructor deletes it (a null value) to
    // keep it from other tests.
    SystemListTest() { SetEnvironmentVariableW(L"VANTOREL_TEST_TEMP", L"Z:\\src\\temp"); }
    ~SystemListTest() override { SetEnvironmentVariableW(L"VANTOREL_TEST_TEMP", nullptr); }

    // Reads the registry list for the given drive into the test's exclusions and returns what was
    // logged.
    Lines Add(wchar_t drive) {
        Lines logged;
        AddFilesNotToBackup(exclusions, drive, [&logged](const std::wstring& line) { logged.push_back(line); });
        return logged;
    }
};

// Four rules are made for Z: one each from Page and Temp, two from Logs and cache. The Y: entry
// makes none and is not reported; Odd, Number and Not here are reported as unusable.
TEST_F(SystemListTest, TheKeysEntriesLeaveOutWhatTheyNameOnTheSourceDrive) {
    ScopedFilesNotToBackup list({
        {L"Page", REG_SZ, {L"\\src\\pagefile.sys"}},
        {L"Temp", REG_MULTI_SZ, {L"%VANTOREL_TEST_TEMP%\\* /s"}},
        {L"Logs and cache", REG_MULTI_SZ, {L"Z:\\src\\logs\\*.log", L"z:\\SRC\\Cache"}},
        {L"Other drive", REG_MULTI_SZ, {L"Y:\\src\\other.txt"}},
        {L"Odd", REG_MULTI_SZ, {L"Temporary Files"}},
        {L"Number", REG_DWORD, {}},
        {L"Not here", REG_MULTI_SZ, {L"%VANTOREL_NOT_SET%\\* /s"}},
    });
    for (const wchar_t* file : {L"pagefile.sys", L"keep.txt", L"other.txt", L"data\\pagefile.sys", L"temp\\a.tmp",
                                L"temp\\sub\\b.txt", L"logs\\a.log", L"logs\\a.txt", L"logs\\old\\b.log",
                                L"cache\\x.bin", L"cache\\y\\z.bin"})
        Put(file);

    // The registry gives the values in an order of its own.
    Lines logged = Add(L'Z');
    ASSERT_FALSE(logged.empty());
    // All but the summary line are sorted, as the summary comes last.
    std::sort(logged.begin(), logged.end() - 1);
    EXPECT_EQ(logged, (Lines{L"Not used from the system's list: FilesNotToBackup \"Not here\": "
                             L"%VANTOREL_NOT_SET%\\* /s (the variable %VANTOREL_NOT_SET% is not defined)",
                             L"Not used from the system's list: FilesNotToBackup \"Number\" (a value of type "
                             L"REG_DWORD holds no paths)",
                             L"Not used from the system's list: FilesNotToBackup \"Odd\": Temporary Files (it "
                             L"names no place from a drive's root)",
                             L"The system's list of what backups leave out (FilesNotToBackup) holds 4 rules for "
                                L"drive Z:"}));
    Copy();

    EXPECT_EQ(Copied(), (Tree{{L"keep.txt", "x"},
                              {L"other.txt", "x"},
                              {L"data\\", ""},
                              {L"data\\pagefile.sys", "x"},  // the entry names the one in \src alone
                              {L"temp\\", ""},               // the folder stays, what is in it goes
                              {L"logs\\", ""},
                              {L"logs\\a.txt", "x"},
                              {L"logs\\old\\", ""},
                              {L"logs\\old\\b.log", "x"}}));  // no /s
    // Six files are excluded: pagefile.sys, temp\a.tmp, temp\sub\b.txt (sub is a whole folder
    // under "* /s"), logs\a.log, and the two files in cache.
    EXPECT_EQ(job.outcome.filesExcluded, 6);
    EXPECT_EQ(notes, (Lines{
                         L"Excluded folder: Z:\\src\\cache\\ with 2 files (FilesNotToBackup \"Logs and cache\": "
                         L"z:\\SRC\\Cache)",
                         L"Excluded: Z:\\src\\logs\\a.log (FilesNotToBackup \"Logs and cache\": Z:\\src\\logs\\*.log)",
                         L"Excluded: Z:\\src\\pagefile.sys (FilesNotToBackup \"Page\": \\src\\pagefile.sys)",
                         L"Excluded: Z:\\src\\temp\\a.tmp (FilesNotToBackup \"Temp\": %VANTOREL_TEST_TEMP%\\* /s)",
                         L"Excluded folder: Z:\\src\\temp\\sub\\ with 1 file (FilesNotToBackup \"Temp\": "
                         L"%VANTOREL_TEST_TEMP%\\* /s)",
                     }));
}

TEST_F(SystemListTest, OnAnotherDriveOnlyTheEntriesWithoutADriveHold) {
    ScopedFilesNotToBackup list({{L"Page", REG_MULTI_SZ, {L"\\src\\pagefile.sys", L"Z:\\src\\keep.txt"}}});
    Put(L"pagefile.sys");
    Put(L"keep.txt");
    // On Y: only the entry without a drive holds, so one rule; Z:\src\keep.txt is for Z: alone.
    EXPECT_EQ(Add(L'Y').back(), L"The system's list of what backups leave out (FilesNotToBackup) holds 1 rule for "
                                L"drive Y:");
    // The tree stands for drive Z:, but the rules were made for Y:.
    Copy();
    EXPECT_EQ(Copied(), (Tree{{L"keep.txt", "x"}}));
    // The one excluded file is pagefile.sys; keep.txt is copied.
    EXPECT_EQ(job.outcome.filesExcluded, 1);
}

TEST_F(SystemListTest, AMissingKeyLeavesOutNothingAndSaysSo) {
    // The false argument leaves the key absent.
    ScopedFilesNotToBackup none({}, false);
    Put(L"pagefile.sys");
    EXPECT_EQ(Add(L'Z'), (Lines{L"The system's list of what backups leave out (FilesNotToBackup) is not there: it "
                                L"leaves out nothing."}));
    Copy();
    EXPECT_EQ(Copied(), (Tree{{L"pagefile.sys", "x"}}));
    EXPECT_EQ(job.outcome.filesExcluded, 0);
}

TEST(FilesNotToBackup, ReadsEveryTextValueOfTheKey) {
    std::vector<std::wstring> many;  // more than the reader's first buffer holds
    // Three hundred entries in one value, so the reader must grow its buffer.
    for (int i = 0; i < 300; ++i) many.push_back(L"\\Many\\file" + std::to_wstring(i) + L".dat");
    ScopedFilesNotToBackup list({
        {L"Memory Page File", REG_MULTI_SZ, {L"\\Pagefile.sys"}},
        {L"Two", REG_MULTI_SZ, {L"C:\\a.log", L"C:\\b\\* /s"}},
        {L"Plain", REG_SZ, {L"\\hiberfil.sys"}},
        {L"Expanded later", REG_EXPAND_SZ, {L"%TEMP%\\* /s"}},
        {L"Number", REG_DWORD, {}},
        {L"Many", REG_MULTI_SZ, many},
        {L"Empty", REG_MULTI_SZ, {}},
    });
    std::vector<SystemListValue> values;
    std::vector<OtherListValue> others;
    const DWORD error = ReadFilesNotToBackup(&values, &others);
    EXPECT_EQ(error, 0u);
    // Only the REG_DWORD value is set aside, with its name and type; REG_SZ and REG_EXPAND_SZ
    // values are read as text.
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].name, L"Number");
    EXPECT_EQ(others[0].type, static_cast<DWORD>(REG_DWORD));
    std::map<std::wstring, std::vector<std::wstring>> read;
    for (const SystemListValue& value : values) read[value.name] = value.entries;
    // REG_EXPAND_SZ text comes back unexpanded, and an empty value is still read as a value with
    // no entries.
    EXPECT_EQ(read, (std::map<std::wstring, std::vector<std::wstring>>{
                        {L"Memory Page File", {L"\\Pagefile.sys"}},
                        {L"Two", {L"C:\\a.log", L"C:\\b\\* /s"}},
                        {L"Plain", {L"\\hiberfil.sys"}},
                        {L"Expanded later", {L"%TEMP%\\* /s"}},
                        {L"Many", many},
                        {L"Empty", {}},
                    }));
}

TEST(FilesNotToBackup, AMissingKeyIsToldApart) {
    ScopedFilesNotToBackup none({}, false);
    std::vector<SystemListValue> values;
    // A missing key gives ERROR_FILE_NOT_FOUND, so callers can tell it apart from other read
    // errors.
    EXPECT_EQ(ReadFilesNotToBackup(&values), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(values.empty());
}

}  // namespace
