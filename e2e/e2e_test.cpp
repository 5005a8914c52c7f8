// The real program, started as a process in batch mode, copying a tree from
// the test drive through the shipped snapshot tool or library, which talk to
// the model of the shadow copy service (a vssapi.dll in the system folders of
// the Wine prefix, where the real one lives); the test
// reads the program's window and boxes, answers them like a user, and reads
// the model's log. No test here needs the stand-ins: the model makes, fails
// and releases every copy they could.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"
#include "shell/main_window.h"
#include "testing/file_tree.h"
#include "testing/files.h"
#include "testing/paths.h"
#include "testing/processes.h"
#include "testing/program_driver.h"
#include "testing/programs32.h"
#include "testing/service_model.h"
#include "testing/test_drive.h"
#include "testing/ui.h"

namespace {

constexpr wchar_t kDevicePrefix[] = L"\\\\?\\GLOBALROOT\\Device\\";
constexpr int kBulkFiles = 300;
constexpr int kBulkFileSize = 1024;

struct FixtureFile {
    const wchar_t* path;  // below the copied folder
    const char* content;
    bool readOnly;
};

// The copied folder: plain, read-only and Unicode names, two levels of subfolders.
const FixtureFile kDataFiles[] = {
    {L"readme.txt", "Vantorel copies a folder tree from a shadow copy of its drive.\r\n", false},
    {L"notes.txt", "second file at the top\r\n", false},
    {L"read-only.txt", "this file is read-only in the source\r\n", true},
    {L"Übersicht – résumé.txt", "Unicode name, ASCII content\r\n", false},
    {L"sub\\deep\\x.dat", "a file two folders down", false},
    {L"Папка\\日本語.txt", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e UTF-8 content", false},
};
constexpr int kDataDirs = 3;  // sub, sub\deep, Папка

bool IsTopLevelText(const std::wstring& path) {
    return path.find(L'\\') == std::wstring::npos && path.size() > 4 && path.substr(path.size() - 4) == L".txt";
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFolders(const std::wstring& root, const std::wstring& relativeFile) {
    for (size_t slash = relativeFile.find(L'\\'); slash != std::wstring::npos;
         slash = relativeFile.find(L'\\', slash + 1))
        CreateDirectoryW((root + relativeFile.substr(0, slash)).c_str(), nullptr);
}

// Files below a folder by relative path, with their contents; folders end with a backslash.
std::map<std::wstring, std::string> TreeOf(const std::wstring& folder, const std::wstring& relative = L"") {
    std::map<std::wstring, std::string> tree;
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((folder + relative + L"*").c_str(), &entry));
    if (!find) return tree;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[relative + name + L"\\"];
            tree.merge(TreeOf(folder, relative + name + L"\\"));
        } else {
            ReadWholeFile(folder + relative + name, &tree[relative + name]);
        }
    } while (FindNextFileW(find.Get(), &entry));
    return tree;
}

// A size from 100 to 999 bytes as the report writes it: "201.0 B".
std::wstring SmallByteSize(size_t bytes) { return std::to_wstring(bytes) + L".0 B"; }

struct ReportCounts {
    int files = -1, dirs = -1;
};
ReportCounts CountsOf(const std::wstring& report) {
    ReportCounts counts;
    swscanf(report.c_str(), L"Copied %d files, %d dirs", &counts.files, &counts.dirs);
    return counts;
}

// Where each text stands in what the status line showed; -1 when never seen.
int IndexOf(const std::vector<std::wstring>& texts, const std::wstring& start) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
}

int IndexContaining(const std::vector<std::wstring>& texts, const std::wstring& part) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].find(part) != std::wstring::npos) return static_cast<int>(i);
    return -1;
}

std::string Joined(const std::vector<std::wstring>& texts) {
    std::string all;
    for (const std::wstring& text : texts) all += "  [" + WideToUtf8(text) + "]\n";
    return all;
}

bool ReadyForInput(HWND window) { return IsWindowEnabled(window) && WindowTextOf(window) == kApplicationTitle; }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// --- The back ends: what the program finds beside it -----------------------

struct ComponentFile {
    const char* source;  // Unix path
    const wchar_t* name;
};

// One installation of the program in a folder of its own, with the snapshot
// components a user's system would make it use. They load the model from
// the system folder of their architecture.
struct BackEnd {
    const char* name;
    const wchar_t* folder;   // below the temp folder
    const wchar_t* exeName;  // its own name, for a Wine per-program setting
    const char* program;     // Unix path
    std::vector<ComponentFile> files;
    const wchar_t* edition;         // VSSMODEL_EDITION
    const wchar_t* windowsVersion;  // Wine's per-program Windows version; nullptr: Wine's own
    bool program32;
    bool tool;  // persistent copies made by the 64-bit tool and deleted by ID by another run of it
};

// Under Wine the 64-bit program runs on a 6.1-or-later workstation, not under
// WOW64: it loads the Vista library and no other.
const BackEnd kLibrary64{"library64", L"e2e-program", L"vantorel.exe", VANTOREL_EXE,
                         {{VANTOREL_DIST_WIN64 "/snaphelpvista.dll", L"snaphelpvista.dll"}},
                         L"client", nullptr, false, false};
// The 32-bit program under WOW64 on a workstation: the 64-bit tools of the
// user's ship folder create and delete; only they load vssapi.dll.
const BackEnd kTool32{"tool32", L"e2e-tool32", L"vantorel.exe", VANTOREL_DIST_WIN32 "/vantorel.exe",
                      {{VANTOREL_DIST_WIN32 "/snaphelp64.exe", L"snaphelp64.exe"},
                       {VANTOREL_DIST_WIN32 "/snaphelp642008.exe", L"snaphelp642008.exe"},
                       {VANTOREL_DIST_WIN32 "/snaphelp642008r2.exe", L"snaphelp642008r2.exe"}},
                      L"client", nullptr, true, true};
// The 32-bit program told it runs on Windows XP: the XP library, over the
// XP layout of the service's objects.
const BackEnd kXp32{"xp32", L"e2e-xp32", L"vantorel-xp.exe", VANTOREL_DIST_WIN32 "/vantorel.exe",
                    {{VANTOREL_DIST_WIN32 "/snaphelpxp.dll", L"snaphelpxp.dll"}},
                    L"xp", L"winxp", true, false};
const BackEnd* const kBackEnds[] = {&kLibrary64, &kTool32, &kXp32};

std::wstring InstalledFolder(const BackEnd& back) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"vantorel-" + back.folder + L"\\";
}

std::wstring WineAppDefaultsKey(const BackEnd& back) {
    return std::wstring(L"Software\\Wine\\AppDefaults\\") + back.exeName;
}

// Copies the program and its components; empty on success, else what failed.
std::string Install(const BackEnd& back) {
    const std::wstring folder = FreshTempFolder(back.folder);
    if (!CopyFileW(WindowsPathOf(back.program).c_str(), (folder + back.exeName).c_str(), FALSE))
        return std::string("cannot copy ") + back.program;
    for (const ComponentFile& file : back.files)
        if (!CopyFileW(WindowsPathOf(file.source).c_str(), (folder + file.name).c_str(), FALSE))
            return std::string("cannot copy ") + file.source + " (is the win32 tree built? run scripts/build.sh)";
    if (back.windowsVersion) {
        HKEY raw = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, WineAppDefaultsKey(back).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &raw, nullptr) != ERROR_SUCCESS)
            return "cannot make the Wine per-program key";
        UniqueRegKey key(raw);
        const std::wstring version = back.windowsVersion;
        if (RegSetValueExW(key.Get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                           static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
            return "cannot set the Wine per-program Windows version";
    }
    return {};
}

// Names of what the model left in its store: shadow copy folders and records
// of persistent copies.
std::vector<std::wstring> CopiesLeft() {
    std::vector<std::wstring> left;
    WIN32_FIND_DATAW entry;
    for (const std::wstring& pattern :
         {std::wstring(kDevicePrefix) + L"HarddiskVolumeShadowCopy*", std::wstring(kDevicePrefix) + L"vssmodel\\*"}) {
        UniqueFindHandle find(FindFirstFileW(pattern.c_str(), &entry));
        if (!find) continue;
        do {
            std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") left.push_back(name);
        } while (FindNextFileW(find.Get(), &entry));
    }
    return left;
}

// The model's line for one copy: "create {ID} N persistent|temporary X:".
struct CreateLine {
    std::string id, kind, drive;
    int number = 0;
};
bool ParseCreateLine(const std::string& line, CreateLine* parsed) {
    if (!StartsWith(line, "create ")) return false;
    char id[64] = {}, kind[16] = {}, drive[8] = {};
    if (sscanf(line.c_str(), "create %63s %d %15s %7s", id, &parsed->number, kind, drive) != 4) return false;
    parsed->id = id;
    parsed->kind = kind;
    parsed->drive = drive;
    return true;
}

class EndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        modelError_ = InstallServiceModel(VANTOREL_MODEL_WIN64, VANTOREL_MODEL_WIN32);
        for (const BackEnd* back : kBackEnds) installError_[back] = Install(*back);
    }
    static void TearDownTestSuite() {
        for (const BackEnd* back : kBackEnds)
            if (back->windowsVersion) RegDeleteKeyW(HKEY_CURRENT_USER, WineAppDefaultsKey(*back).c_str());
    }

    // The back end this test runs; a test of another overrides it.
    virtual const BackEnd& Back() const { return kLibrary64; }
    std::wstring ProgramPath() const { return InstalledFolder(Back()) + Back().exeName; }

    void SetUp() override {
        const std::wstring root = TestDriveRoot();
        ASSERT_FALSE(root.empty()) << "VANTOREL_TEST_DRIVE is not set: run through ctest";
        drive_ = root.substr(0, 2);
        // Set for Wine as this test started; only then do the components
        // load the model in the system folder and not Wine's own vssapi.dll.
        ASSERT_NE(EnvironmentValue(L"WINEDLLOVERRIDES").find(L"vssapi=n"), std::wstring::npos)
            << "WINEDLLOVERRIDES lacks vssapi=n: run through ctest";
        ASSERT_EQ(modelError_, "");
        ASSERT_EQ(installError_[&Back()], "") << Back().name;
        if (Back().program32) REQUIRE_32BIT_PROGRAMS();
        // A key press no program polled would answer the next program's
        // first poll: take it here.
        GetAsyncKeyState(VK_ESCAPE);
        ASSERT_NE(GetFileAttributesW(L"\\\\?\\GLOBALROOT\\"), INVALID_FILE_ATTRIBUTES) << "globalroot is not mapped";

        log_ = FreshTempFolder(L"e2e-log") + L"vssmodel.log";
        SetEnvironmentVariableW(L"VSSMODEL_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VSSMODEL_EDITION", Back().edition);
        SetEnvironmentVariableW(L"VSSMODEL_FAULT", nullptr);
        SetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", nullptr);
        EmptyTestDrive(root);

        data_ = drive_ + L"\\data\\";
        ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
        for (const FixtureFile& file : kDataFiles) {
            MakeFolders(data_, file.path);
            ASSERT_TRUE(WriteWholeFile(data_ + file.path, file.content)) << WideToUtf8(file.path);
            if (file.readOnly) SetFileAttributesW((data_ + file.path).c_str(), FILE_ATTRIBUTE_READONLY);
        }
        bulk_ = drive_ + L"\\bulk\\";
        target_ = FreshTempFolder(L"e2e-Ziel-цель") + L"out";
    }

    // Many small files: a copy long enough to press Escape or close the
    // window in, and a drive whose shadow copy takes a moment to make. Only
    // the tests that need it make it: the model copies the whole drive.
    void MakeBulkFolder() {
        ASSERT_TRUE(CreateDirectoryW(bulk_.c_str(), nullptr));
        for (int i = 0; i < kBulkFiles; ++i) {
            std::string content(kBulkFileSize, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(WriteWholeFile(bulk_ + L"file" + std::to_wstring(1000 + i) + L".bin", content));
        }
    }

    void TearDown() override {
        // Whatever happened, the model saw every rule kept, every copy made
        // released again and every object freed before vssapi.dll went.
        const std::vector<std::string> lines = LogLines();
        std::map<std::string, int> open;
        bool made = false, unloadedClean = false;
        for (const std::string& line : lines) {
            CreateLine created;
            if (ParseCreateLine(line, &created)) {
                ++open[created.id];
                made = true;
            }
            if (StartsWith(line, "delete ")) --open[line.substr(7)];
            EXPECT_FALSE(StartsWith(line, "violation")) << line;
            EXPECT_FALSE(StartsWith(line, "leak")) << line;
            EXPECT_FALSE(StartsWith(line, "error")) << line;
            unloadedClean |= line == "unload clean";
        }
        for (const auto& [snapshot, count] : open) EXPECT_EQ(count, 0) << "made and released unequally: " << snapshot;
        if (made) {
            EXPECT_TRUE(unloadedClean) << "vssapi.dll never unloaded clean:\n" << LogText();
        }
        EXPECT_TRUE(CopiesLeft().empty()) << "left in the model's store: " << Joined(CopiesLeft());
        SetEnvironmentVariableW(L"VSSMODEL_FAULT", nullptr);
        SetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", nullptr);
        if (!drive_.empty()) RemoveFolderContent(drive_ + L"\\");  // never the current drive's root
        RemoveFolderContent(kDevicePrefix);
    }

    std::vector<std::string> LogLines() const { return SplitLines(LogText()); }
    std::string LogText() const {
        std::string text;
        ReadWholeFile(log_, &text);
        return text;
    }
    // Shadow copies of the test drive the model made.
    int SnapshotsMade() const {
        int made = 0;
        CreateLine created;
        for (const std::string& line : LogLines())
            made += ParseCreateLine(line, &created) && created.drive == WideToUtf8(drive_);
        return made;
    }
    // Copies made and not yet deleted, as the model's log tells.
    int SnapshotsHeld() const {
        int held = 0;
        CreateLine created;
        for (const std::string& line : LogLines()) {
            held += ParseCreateLine(line, &created);
            held -= StartsWith(line, "delete ");
        }
        return held;
    }

    std::wstring Arguments(const std::wstring& source, const std::wstring& switches) const {
        return L"\"" + source + L"\" \"" + target_ + L"\"" + (switches.empty() ? L"" : L" " + switches);
    }

    // The copied tree: what the fixture put in the data folder (only the
    // top-level .txt files when `topTextOnly`).
    static std::map<std::wstring, std::string> ExpectedTree(bool topTextOnly) {
        std::map<std::wstring, std::string> tree;
        for (const FixtureFile& file : kDataFiles) {
            std::wstring path = file.path;
            if (topTextOnly && !IsTopLevelText(path)) continue;
            tree[path] = file.content;
            for (size_t slash = path.find(L'\\'); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1))
                tree[path.substr(0, slash + 1)];
        }
        return tree;
    }

    // A target that exists already: every file with old content, the
    // read-only file's copy read-only when `readOnlyCopy`.
    void PrepareOldTarget(bool readOnlyCopy) {
        CreateDirectoryW(target_.c_str(), nullptr);
        const std::wstring root = target_ + L"\\";
        for (const FixtureFile& file : kDataFiles) {
            MakeFolders(root, file.path);
            ASSERT_TRUE(WriteWholeFile(root + file.path, "old content"));
            if (file.readOnly && readOnlyCopy) SetFileAttributesW((root + file.path).c_str(), FILE_ATTRIBUTE_READONLY);
        }
    }

    // Waits for the program's main window and then for its first box (in a
    // batch copy of the data folder, the report). `shown` is when it came.
    void WaitForWindowAndBox(const RunningProgram& program, HWND* window, ProgramBox* box, ULONGLONG* shown) {
        ASSERT_TRUE(program.Started());
        *window = program.WaitForMainWindow();
        ASSERT_NE(*window, nullptr);
        *box = program.WaitForBox();
        ASSERT_NE(box->hwnd, nullptr);
        *shown = GetTickCount64();
    }
    // Milliseconds left until `ms` after `since`; 0 once that time has passed.
    static DWORD MsLeft(ULONGLONG since, ULONGLONG ms) {
        return static_cast<DWORD>(ms - std::min<ULONGLONG>(ms, GetTickCount64() - since));
    }

    // After a shadow copy that could not be made: only the VSS warning, then
    // the window comes back for the user; nothing copied, no report.
    void ExpectOnlyTheWarning(const RunningProgram& program, const wchar_t* pictureName) {
        ASSERT_TRUE(program.Started()) << GetLastError();
        HWND window = program.WaitForMainWindow();
        ASSERT_NE(window, nullptr) << "the program showed no window";
        StatusRecorder status(GetDlgItem(window, kIdStatus));
        ProgramBox box = program.WaitForBox();
        ASSERT_NE(box.hwnd, nullptr) << Joined(status.Texts()) << LogText();
        EXPECT_EQ(box.Caption(), L"Warning") << WideToUtf8(box.Text());
        const std::wstring start = L"Could not initialize Windows Volume Shadow Service (VSS).\rCode: ";
        EXPECT_EQ(box.Text().substr(0, start.size()), start) << WideToUtf8(box.Text());
        EXPECT_FALSE(box.CountdownShown());
        if (pictureName) {
            Sleep(200);  // let it paint
            SaveWindowPicture(box.hwnd, pictureName);
        }
        box.Press(Answer::Ok);

        EXPECT_TRUE(WaitUntil([&] { return ReadyForInput(window); }, 10000));
        EXPECT_FALSE(program.Exited(1000));
        EXPECT_TRUE(program.Boxes().empty());
        EXPECT_FALSE(status.Saw(L"Releasing shadow")) << Joined(status.Texts());
        EXPECT_FALSE(status.SawStartingWith(L"Copied ")) << Joined(status.Texts());
        EXPECT_EQ(status.Last(), L"No shadow copy of " + drive_ + L" could be made: nothing was copied.");
        EXPECT_FALSE(FolderExists(target_));
    }

    static std::map<const BackEnd*, std::string> installError_;
    static std::string modelError_;
    std::wstring drive_, data_, bulk_, target_, log_;
};

std::map<const BackEnd*, std::string> EndToEndTest::installError_;
std::string EndToEndTest::modelError_;

// --- Copies with the switches, each ended by OK in the report box ---

enum class OldTarget { None, Writable, ReadOnlyCopy };

struct CopyCase {
    const char* name;
    const wchar_t* mask;
    const wchar_t* switches;
    OldTarget oldTarget;
    bool topTextOnly;  // without /s and with the mask *.txt
};

class CopySwitchesTest : public EndToEndTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(CopySwitchesTest, CopiesTheTreeReportsAndClosesOnOk) {
    const CopyCase& c = GetParam();
    if (c.oldTarget != OldTarget::None) PrepareOldTarget(c.oldTarget == OldTarget::ReadOnlyCopy);

    RunningProgram program(ProgramPath(), Arguments(data_ + c.mask, c.switches));
    ASSERT_TRUE(program.Started()) << GetLastError();
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    StatusRecorder status(GetDlgItem(window, kIdStatus));

    // The first box is the report: no overwrite or read-only prompt came before it.
    ProgramBox box = program.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr) << "no report box; status:\n" << Joined(status.Texts());
    const std::map<std::wstring, std::string> expected = ExpectedTree(c.topTextOnly);
    size_t bytes = 0;
    int files = 0, dirs = 0;
    for (const auto& [path, content] : expected) {
        bool folder = path.back() == L'\\';
        (folder ? dirs : files) += 1;
        bytes += content.size();
    }
    ASSERT_GE(bytes, 100u);
    ASSERT_LT(bytes, 1000u);
    const std::wstring report = L"Copied " + std::to_wstring(files) + L" files, " + std::to_wstring(dirs) +
                                L" dirs, " + SmallByteSize(bytes) + L".";
    EXPECT_EQ(box.Caption(), L"Information");
    EXPECT_EQ(box.Text(), report + L"\rClosing program... (CANCEL to stop)");
    // The report comes after the release and before the report line.
    EXPECT_EQ(WindowTextOf(GetDlgItem(window, kIdStatus)), L"Releasing shadow");
    EXPECT_TRUE(box.HasButton(Answer::Ok));
    EXPECT_TRUE(box.HasButton(Answer::Cancel));
    EXPECT_EQ(WindowTextOf(window), kBatchModeCaption);
    EXPECT_FALSE(IsWindowEnabled(window));

    box.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000)) << "OK in the batch report did not end the program";

    std::vector<std::wstring> texts = status.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), report) << Joined(texts);
    // What was seen of the job's texts came in the job's order.
    int previous = -1;
    for (const wchar_t* start : {L"Trying to create a shadow for: ", L"Created shadow: ", L"Releasing shadow",
                                 L"Copied "}) {
        int at = IndexOf(texts, start);
        if (at < 0) continue;
        EXPECT_GT(at, previous) << WideToUtf8(start) << "\n" << Joined(texts);
        previous = at;
    }
    for (const std::wstring& text : texts) {
        if (text.rfind(L"Trying", 0) == 0) {
            EXPECT_EQ(text, L"Trying to create a shadow for: " + drive_);
        }
        if (text.rfind(L"Created shadow: ", 0) == 0) {
            EXPECT_EQ(text.rfind(std::wstring(L"Created shadow: ") + kDevicePrefix + L"HarddiskVolumeShadowCopy", 0), 0u);
        }
    }

    EXPECT_EQ(TreeOf(target_ + L"\\"), expected);
    EXPECT_EQ(SnapshotsMade(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CopySwitchesTest,
    testing::Values(CopyCase{"subfolders", L"*.*", L"/s", OldTarget::None, false},
                    CopyCase{"subfolders_overwrite", L"*.*", L"/s /y", OldTarget::Writable, false},
                    CopyCase{"all_five", L"*.*", L"/s /j /i /y /r", OldTarget::ReadOnlyCopy, false},
                    CopyCase{"mask_top_only", L"*.txt", L"", OldTarget::None, true}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// --- The batch report's countdown ---

TEST_F(EndToEndTest, BatchReportClosesTheProgramAfterItsCountdown) {
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s"));
    HWND window = nullptr;
    ProgramBox box;
    ULONGLONG shown = 0;
    ASSERT_NO_FATAL_FAILURE(WaitForWindowAndBox(program, &window, &box, &shown));
    EXPECT_TRUE(box.CountdownShown());
    Sleep(300);  // let it paint
    SaveWindowPicture(box.hwnd, L"e2e-batch-report.png");

    // Nobody answers: still open well into the countdown, gone after it.
    EXPECT_FALSE(program.Exited(MsLeft(shown, 3000)));
    EXPECT_TRUE(program.Exited(15000)) << "the report's countdown did not close the program";
    EXPECT_EQ(SnapshotsMade(), 1);
}

TEST_F(EndToEndTest, CancelInTheBatchReportKeepsTheProgramOpen) {
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s"));
    HWND window = nullptr;
    ProgramBox box;
    ULONGLONG shown = 0;
    ASSERT_NO_FATAL_FAILURE(WaitForWindowAndBox(program, &window, &box, &shown));
    box.Press(Answer::Cancel);

    EXPECT_TRUE(WaitUntil([&] { return ReadyForInput(window); }, 10000));
    EXPECT_TRUE(program.Boxes().empty());
    EXPECT_EQ(WindowTextOf(GetDlgItem(window, kIdStatus)).rfind(L"Copied 6 files, 3 dirs, ", 0), 0u);
    // Past the time the countdown would have closed it.
    EXPECT_FALSE(program.Exited(MsLeft(shown, 6500)));
    EXPECT_TRUE(ReadyForInput(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(SnapshotsMade(), 1);
}

TEST_F(EndToEndTest, AKeyInTheBatchReportStopsItsCountdown) {
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s"));
    HWND window = nullptr;
    ProgramBox box;
    ULONGLONG shown = 0;
    ASSERT_NO_FATAL_FAILURE(WaitForWindowAndBox(program, &window, &box, &shown));
    ASSERT_TRUE(box.CountdownShown());
    ASSERT_EQ(GetForegroundWindow(), box.hwnd) << "the report box is not the foreground window";

    ASSERT_TRUE(TypeKey(VK_SHIFT));  // a key that presses no button
    EXPECT_TRUE(WaitUntil([&] { return !box.CountdownShown(); }, 3000)) << "the countdown line stayed";
    EXPECT_FALSE(program.Exited(MsLeft(shown, 6500)));
    ASSERT_TRUE(IsWindow(box.hwnd)) << "the box went away on its own";

    box.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000));
    EXPECT_EQ(SnapshotsMade(), 1);
}

// --- Escape during the copy ---

class EscapeTest : public EndToEndTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EndToEndTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(MakeBulkFolder());
    }

    // Starts the bulk copy and presses Escape once files are being copied;
    // returns the cancel question. The program polls the key at each status
    // update: a press it polled past without asking (the copy went on for
    // three more files and no box came) is pressed again.
    ProgramBox PressEscapeDuringCopy(RunningProgram& program, HWND window, const StatusRecorder& status,
                                     const wchar_t* pictureName) {
        const auto copying = [](const std::wstring& text) { return text.find(L"   Copying: ") != std::wstring::npos; };
        EXPECT_TRUE(WaitUntil([&] { return copying(status.Last()); }, 30000)) << Joined(status.Texts());
        EXPECT_EQ(WindowTextOf(window), kBatchModeCaption);
        EXPECT_FALSE(IsWindowEnabled(window));
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }, 10000))
            << "the program is not in the foreground: Escape would not count";
        if (pictureName) SaveWindowPicture(window, pictureName);
        ProgramBox question;
        for (int press = 0; press < 5 && !question.hwnd && !program.Exited(0); ++press) {
            const size_t before = status.Texts().size();
            EXPECT_TRUE(TypeKey(VK_ESCAPE));
            WaitUntil(
                [&] {
                    for (const ProgramBox& box : program.Boxes())
                        if (GetWindow(box.hwnd, GW_CHILD)) question = box;  // its buttons exist
                    if (question.hwnd) return true;
                    const std::vector<std::wstring> texts = status.Texts();
                    return std::count_if(texts.begin() + std::min(before, texts.size()), texts.end(), copying) >= 3;
                },
                30000);
        }
        EXPECT_NE(question.hwnd, nullptr) << "no question after Escape; status:\n" << Joined(status.Texts());
        if (!question.hwnd) return question;
        EXPECT_EQ(question.Caption(), L"Confirmation") << "the copy ended before Escape counted";
        EXPECT_EQ(question.Text(), L"Do you want to cancel?");
        EXPECT_TRUE(question.HasButton(Answer::Yes));
        EXPECT_TRUE(question.HasButton(Answer::No));
        EXPECT_FALSE(question.CountdownShown());
        return question;
    }

    // Waits for the box after `previous` is gone.
    static ProgramBox NextBox(const RunningProgram& program, HWND previous) {
        WaitUntil([&] { return !IsWindow(previous); }, 10000);
        return program.WaitForBox();
    }
};

TEST_F(EscapeTest, AnsweredNoTheCopyGoesOnToTheEnd) {
    RunningProgram program(ProgramPath(), Arguments(bulk_ + L"*.*", L"/s"));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    StatusRecorder status(GetDlgItem(window, kIdStatus));

    ProgramBox question = PressEscapeDuringCopy(program, window, status, L"e2e-window-during-copy.png");
    ASSERT_NE(question.hwnd, nullptr);
    SaveWindowPicture(question.hwnd, L"e2e-cancel-question.png");
    question.Press(Answer::No);

    ProgramBox report = NextBox(program, question.hwnd);
    ASSERT_NE(report.hwnd, nullptr);
    EXPECT_EQ(WindowTextOf(GetDlgItem(window, kIdStatus)), L"Releasing shadow");
    const std::wstring reportText = L"Copied " + std::to_wstring(kBulkFiles) + L" files, 0 dirs, 300.0 KB.";
    EXPECT_EQ(report.Text(), reportText + L"\rClosing program... (CANCEL to stop)");
    report.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000));

    // Each text that stands for longer than a moment was seen, in the job's order.
    std::vector<std::wstring> texts = status.Texts();
    const int trying = IndexOf(texts, L"Trying to create a shadow for: " + drive_);
    const int created = IndexOf(texts, L"Created shadow: ");  // may be too short to see
    const int copying = IndexContaining(texts, L"   Copying: " + bulk_);
    const int releasing = IndexOf(texts, L"Releasing shadow");
    const int reported = IndexOf(texts, reportText);
    EXPECT_GE(trying, 0) << Joined(texts);
    if (created >= 0) {
        EXPECT_LT(trying, created) << Joined(texts);
        EXPECT_LT(created, copying) << Joined(texts);
    }
    EXPECT_LT(trying, copying) << Joined(texts);
    EXPECT_LT(copying, releasing) << Joined(texts);
    EXPECT_LT(releasing, reported) << Joined(texts);
    EXPECT_EQ(texts.back(), reportText);
    std::map<std::wstring, std::string> copied = TreeOf(target_ + L"\\");
    EXPECT_EQ(copied, TreeOf(bulk_));
    EXPECT_EQ(SnapshotsMade(), 1);
}

TEST_F(EscapeTest, AnsweredYesTheJobStopsReleasesAndReportsSoFar) {
    RunningProgram program(ProgramPath(), Arguments(bulk_ + L"*.*", L"/s"));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    StatusRecorder status(GetDlgItem(window, kIdStatus));

    ProgramBox question = PressEscapeDuringCopy(program, window, status, nullptr);
    ASSERT_NE(question.hwnd, nullptr);
    question.Press(Answer::Yes);

    ProgramBox report = NextBox(program, question.hwnd);
    ASSERT_NE(report.hwnd, nullptr);
    // The snapshot is gone before the report shows.
    EXPECT_EQ(SnapshotsMade(), 1);
    EXPECT_EQ(SnapshotsHeld(), 0) << LogText();
    const std::wstring text = report.Text();
    const ReportCounts counts = CountsOf(text);
    const std::map<std::wstring, std::string> copied = TreeOf(target_ + L"\\");
    EXPECT_EQ(counts.files, static_cast<int>(copied.size())) << WideToUtf8(text);
    EXPECT_EQ(counts.dirs, 0);
    EXPECT_LT(counts.files, kBulkFiles) << "the copy did not stop";
    const std::map<std::wstring, std::string> source = TreeOf(bulk_);
    for (const auto& [path, content] : copied) {
        auto found = source.find(path);
        ASSERT_NE(found, source.end()) << WideToUtf8(path);
        EXPECT_EQ(content, found->second) << WideToUtf8(path);
    }
    EXPECT_NE(text.find(L"\rClosing program... (CANCEL to stop)"), std::wstring::npos);
    SaveWindowPicture(report.hwnd, L"e2e-report-after-escape.png");

    // Cancel: the window comes back for the user with the report in the status line.
    report.Press(Answer::Cancel);
    EXPECT_TRUE(WaitUntil([&] { return ReadyForInput(window); }, 10000));
    const std::wstring reportLine = text.substr(0, text.find(L'\r'));
    EXPECT_TRUE(WaitUntil([&] { return status.Last() == reportLine; }, 5000)) << Joined(status.Texts());
    EXPECT_TRUE(status.Saw(L"Releasing shadow")) << Joined(status.Texts());
    EXPECT_FALSE(program.Exited(500)) << "ended with code " << program.ExitCode();
    EXPECT_TRUE(program.Boxes().empty());
    EXPECT_EQ(TreeOf(target_ + L"\\").size(), copied.size()) << "the copy went on after the report";
}

// --- The window while an interactive job runs ---

TEST_F(EndToEndTest, CopyAgainIsIgnoredAndCloseCancelsReleasesAndCloses) {
    ASSERT_NO_FATAL_FAILURE(MakeBulkFolder());
    RunningProgram program(ProgramPath(), L"");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ReadyForInput(window); }, 20000));
    SendMessageW(GetDlgItem(window, kIdSourceFolder), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bulk_.c_str()));
    SendMessageW(GetDlgItem(window, kIdTargetFolder), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target_.c_str()));
    StatusRecorder status(GetDlgItem(window, kIdStatus));

    PostMessageW(window, WM_COMMAND, kIdCopyButton, 0);
    ASSERT_TRUE(WaitUntil([&] { return status.Last().find(L"   Copying: ") != std::wstring::npos; }, 30000))
        << Joined(status.Texts());
    // Copy again (the menu entry) and then the close box, while files are copied.
    PostMessageW(window, WM_COMMAND, kIdMenuCopy, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);

    // The job stops, releases its shadow copy and reports; then the program ends.
    ProgramBox report = program.WaitForBox();
    ASSERT_NE(report.hwnd, nullptr) << Joined(status.Texts());
    EXPECT_EQ(SnapshotsMade(), 1) << LogText();
    EXPECT_EQ(SnapshotsHeld(), 0) << "the shadow copy was not released before the report:\n" << LogText();
    const ReportCounts counts = CountsOf(report.Text());
    EXPECT_LT(counts.files, kBulkFiles) << "the copy did not stop";
    EXPECT_EQ(counts.files, static_cast<int>(TreeOf(target_ + L"\\").size()));
    report.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000)) << "the program did not close after the job";
    EXPECT_EQ(SnapshotsMade(), 1) << "a second job was started";
}

// --- The window answers while the work runs elsewhere ---

// Whether the window answers a message within `limitMs`.
bool Answers(HWND window, UINT limitMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, limitMs, &result) != 0;
}

// The name of a temporary file of ours in folder, or empty.
std::wstring TemporaryIn(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((folder + L"~vantorel*.tmp").c_str(), &entry));
    return find ? std::wstring(entry.cFileName) : std::wstring();
}

// A file of `blocks` times a 1 MB block whose bytes tell where they stand.
std::string LargeBlock(int index) {
    std::string block(size_t{1} << 20, static_cast<char>('A' + index % 26));
    std::memcpy(block.data(), &index, sizeof index);
    return block;
}
bool WriteLargeFile(const std::wstring& path, int blocks) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    for (int i = 0; i < blocks && file; ++i) {
        const std::string block = LargeBlock(i);
        DWORD written = 0;
        if (!WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr) ||
            written != block.size())
            return false;
    }
    return file.Valid();
}
bool IsTheLargeFile(const std::wstring& path, int blocks) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string block(size_t{1} << 20, '\0');
    for (int i = 0; i <= blocks && file; ++i) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return false;
        if (i == blocks) return read == 0;
        if (read != block.size() || block != LargeBlock(i)) return false;
    }
    return false;
}

TEST_F(EndToEndTest, LargeFileArrivesWholeUnderItsNameWhileTheWindowAnswers) {
    // Large enough that its copy lasts a good part of a second even from the page cache.
    constexpr int kLargeBlocks = 1024;
    const std::wstring large = drive_ + L"\\large\\";
    ASSERT_TRUE(CreateDirectoryW(large.c_str(), nullptr));
    ASSERT_TRUE(WriteLargeFile(large + L"big.bin", kLargeBlocks));

    RunningProgram program(ProgramPath(), Arguments(large + L"*.*", L"/s"));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    // While the copy runs, only a temporary name exists: a program killed
    // now would leave no part of the file under its real name.
    const std::wstring folder = target_ + L"\\";
    bool realNameSeenWithTheTemporary = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const bool realName = GetFileAttributesW((folder + L"big.bin").c_str()) != INVALID_FILE_ATTRIBUTES;
            if (TemporaryIn(folder).empty()) return false;
            realNameSeenWithTheTemporary |= realName;
            return true;
        },
        60000))
        << "no temporary file appeared: " << LogText();
    EXPECT_FALSE(realNameSeenWithTheTemporary);
    // The window answers while that copy goes on.
    const ULONGLONG asked = GetTickCount64();
    EXPECT_TRUE(Answers(window, 2000)) << "the window did not answer during the copy";
    EXPECT_LT(GetTickCount64() - asked, 2000u);
    EXPECT_FALSE(TemporaryIn(folder).empty()) << "the copy ended before the window was asked";

    ProgramBox report = program.WaitForBox(120000);
    ASSERT_NE(report.hwnd, nullptr);
    EXPECT_EQ(report.Text().rfind(L"Copied 1 files, 0 dirs, ", 0), 0u) << WideToUtf8(report.Text());
    report.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000));
    EXPECT_TRUE(IsTheLargeFile(folder + L"big.bin", kLargeBlocks)) << "the copy is not whole";
    EXPECT_EQ(TemporaryIn(folder), L"");
}

// The library makes the shadow copy on a thread of its own: while the
// service takes its time, the window answers.
TEST_F(EndToEndTest, WindowAnswersWhileTheLibraryMakesTheShadowCopy) {
    SetEnvironmentVariableW(L"VSSMODEL_FAULT", L"hang-DoSnapshotSet");
    SetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", L"4");
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s"));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    // The library is inside the request that does not end by itself.
    ASSERT_TRUE(WaitUntil([&] { return LogText().find("call DoSnapshotSet ") != std::string::npos; }, 30000))
        << LogText();
    EXPECT_TRUE(Answers(window, 2000)) << "the window did not answer while the shadow copy was made";
    EXPECT_EQ(LogText().find("DoSnapshotSet.Cancel"), std::string::npos) << "the request ended before the window was asked";
    EXPECT_TRUE(program.Boxes().empty());
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheWarning(program, nullptr));
}

// --- Each back end: the program chooses it, copies through it, and nothing
// --- it made stays behind, also when the service fails

class BackEndTest : public EndToEndTest, public testing::WithParamInterface<const BackEnd*> {
protected:
    const BackEnd& Back() const override { return *GetParam(); }
};

TEST_P(BackEndTest, CopiesTheTreeThroughItsOwnComponents) {
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s"));
    ASSERT_TRUE(program.Started()) << GetLastError();
    // Asked of the window and the log, never of an exit code alone: a Wine
    // without its 32-bit loader ends the program at once with code 0.
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << "the program showed no window";
    StatusRecorder status(GetDlgItem(window, kIdStatus));
    ProgramBox box = program.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr) << Joined(status.Texts()) << LogText();
    EXPECT_EQ(box.Caption(), L"Information") << WideToUtf8(box.Text()) << "\n" << LogText();
    EXPECT_EQ(box.Text().rfind(L"Copied 6 files, 3 dirs, ", 0), 0u) << WideToUtf8(box.Text());
    box.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000));
    EXPECT_EQ(TreeOf(target_ + L"\\"), ExpectedTree(false));

    const std::vector<std::string> lines = LogLines();
    std::vector<CreateLine> made;
    for (const std::string& line : lines) {
        CreateLine created;
        if (ParseCreateLine(line, &created)) made.push_back(created);
    }
    ASSERT_EQ(made.size(), 1u) << LogText();
    EXPECT_EQ(made[0].drive, WideToUtf8(drive_));
    EXPECT_EQ(made[0].kind, Back().tool ? "persistent" : "temporary") << LogText();
    const std::wstring device = std::wstring(kDevicePrefix) + L"HarddiskVolumeShadowCopy" + std::to_wstring(made[0].number);
    if (status.SawStartingWith(L"Created shadow: ")) {  // may stand too shortly to be seen
        EXPECT_TRUE(status.Saw(L"Created shadow: " + device)) << Joined(status.Texts());
    }

    // The model's steps, in order (a call's line follows what it did); each
    // tool run and the library load the model anew and release it clean.
    std::vector<std::string> steps;
    if (Back().tool) {
        // Made by one run of the tool, which ended; deleted by its ID by another.
        steps = {"create " + made[0].id, "unload clean", "delete " + made[0].id, "call DeleteSnapshots 0x00000000",
                 "unload clean"};
    } else {
        // One components object of the program's library over the whole job.
        steps = {"call InitializeForBackup 0x00000000", "create " + made[0].id, "call BackupComplete 0x00000000",
                 "delete " + made[0].id, "unload clean"};
    }
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < steps.size() && StartsWith(line, steps[next])) ++next;
    EXPECT_EQ(next, steps.size()) << "missing in order: " << (next < steps.size() ? steps[next] : "") << "\n"
                                  << LogText();
    // XP's service knows only the backup context; the object had XP's layout,
    // so a call through another layout would have shown as a wrong method.
    if (Back().edition == std::wstring(L"xp")) {
        EXPECT_EQ(LogText().find("SetContext"), std::string::npos) << LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(Components, BackEndTest, testing::ValuesIn(kBackEnds),
                         [](const testing::TestParamInfo<const BackEnd*>& info) { return std::string(info.param->name); });

struct Fault {
    const char* name;  // VSSMODEL_FAULT
    const char* seen;  // what the model's log shows of it
};
const Fault kFaults[] = {
    {"veto", "0x80042306"},                 // VSS_E_PROVIDER_VETO
    {"nospace", "0x8004231F"},              // VSS_E_INSUFFICIENT_STORAGE
    {"hang-DoSnapshotSet", "call DoSnapshotSet.Cancel 0x00000000"},
    {"writer-complete", "0x80042315"},      // VSS_E_UNEXPECTED_WRITER_ERROR
};

class BackEndFaultTest : public EndToEndTest,
                         public testing::WithParamInterface<std::tuple<const BackEnd*, Fault>> {
protected:
    const BackEnd& Back() const override { return *std::get<0>(GetParam()); }
    const Fault& TheFault() const { return std::get<1>(GetParam()); }
};

TEST_P(BackEndFaultTest, EndsWithTheWarningOrAFullCopyAndLeavesNoCopy) {
    const bool hangs = StartsWith(TheFault().name, "hang-");
    SetEnvironmentVariableW(L"VSSMODEL_FAULT", Utf8ToWide(TheFault().name).c_str());
    if (hangs) SetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", L"2");
    // A backup that does not end cleanly: the tool deletes its copy and
    // fails; a library finds out only at the release, after the copy, and
    // still deletes the copy.
    const bool copies = TheFault().name == std::string("writer-complete") && !Back().tool;

    const ULONGLONG started = GetTickCount64();
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s"));
    if (copies) {
        HWND window = nullptr;
        ProgramBox box;
        ULONGLONG shown = 0;
        ASSERT_NO_FATAL_FAILURE(WaitForWindowAndBox(program, &window, &box, &shown));
        EXPECT_EQ(box.Text().rfind(L"Copied 6 files, 3 dirs, ", 0), 0u) << WideToUtf8(box.Text());
        box.Press(Answer::Ok);
        EXPECT_TRUE(program.Exited(15000));
        EXPECT_EQ(TreeOf(target_ + L"\\"), ExpectedTree(false));
        EXPECT_EQ(SnapshotsMade(), 1) << LogText();
    } else {
        const bool first = &Back() == &kLibrary64 && TheFault().name == std::string("veto");
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheWarning(program, first ? L"e2e-snapshot-warning.png" : nullptr));
        // The tool made the copy before its backup failed, and deleted it.
        EXPECT_EQ(SnapshotsMade(), TheFault().name == std::string("writer-complete") ? 1 : 0) << LogText();
    }
    EXPECT_NE(LogText().find(TheFault().seen), std::string::npos) << LogText();
    // The request was cancelled at its time limit, not waited out.
    if (hangs) {
        EXPECT_LT(GetTickCount64() - started, 30000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BackEndFaultTest, testing::Combine(testing::ValuesIn(kBackEnds), testing::ValuesIn(kFaults)),
    [](const testing::TestParamInfo<std::tuple<const BackEnd*, Fault>>& info) {
        std::string name = std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// --- Batch runs for scripts: exit codes, the quiet switch and the log ---

// Waits until the program ends by itself, failing on any box it shows on the way.
bool EndsWithoutABox(const RunningProgram& program, DWORD limitMs) {
    const ULONGLONG start = GetTickCount64();
    while (!program.Exited(50)) {
        std::vector<ProgramBox> boxes = program.Boxes();
        if (!boxes.empty()) {
            ADD_FAILURE() << "the quiet run showed a box: " << WideToUtf8(boxes[0].Text());
            return false;
        }
        if (GetTickCount64() - start > limitMs) return false;
    }
    return true;
}

struct QuietCase {
    const char* name;
    const wchar_t* source;  // below the test drive
    const wchar_t* switches;
    const wchar_t* fault;   // for the model, or null
    bool oldTarget;         // the target holds every file, read-only ones too, one of them held open
    int exitCode;
    std::vector<const char*> logLines;  // each starts one line of the log
};

class QuietRunTest : public EndToEndTest, public testing::WithParamInterface<QuietCase> {};

TEST_P(QuietRunTest, EndsByItselfWithItsExitCodeAndLogsWhatHappened) {
    const QuietCase& c = GetParam();
    if (c.fault) SetEnvironmentVariableW(L"VSSMODEL_FAULT", c.fault);
    UniqueFileHandle held;
    if (c.oldTarget) {
        PrepareOldTarget(true);
        held.Reset(CreateFileW((target_ + L"\\readme.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
    }
    const std::wstring jobLog = FreshTempFolder(L"e2e-job-log") + L"Protokoll – job.log";
    RunningProgram program(ProgramPath(), Arguments(drive_ + c.source, std::wstring(c.switches) + L" /q \"/l " +
                                                                            jobLog + L"\""));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(EndsWithoutABox(program, 60000)) << "the quiet run did not end by itself";
    EXPECT_EQ(program.ExitCode(), static_cast<DWORD>(c.exitCode));
    held.Reset();

    std::string text;
    ASSERT_TRUE(ReadWholeFile(jobLog, &text)) << "no log";
    std::vector<std::string> lines = SplitLines(text);
    for (const char* expected : c.logLines) {
        bool found = false;
        for (const std::string& line : lines) found |= line.size() > 20 && line.compare(20, strlen(expected), expected) == 0;
        EXPECT_TRUE(found) << "missing: " << expected << "\n" << text;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().substr(20, 7), "Start: ") << text;
    EXPECT_EQ(lines.back().substr(20), "Exit code " + std::to_string(c.exitCode)) << text;
}

INSTANTIATE_TEST_SUITE_P(
    ExitCodes, QuietRunTest,
    testing::Values(
        QuietCase{"copied", L"\\data\\*.*", L"/s", nullptr, false, 0,
                  {"Start: ", "Shadow copy made: \\\\?\\GLOBALROOT", "Shadow copy released.",
                   "Copied 6 files, 3 dirs, ", "Exit code 0"}},
        // /y replaces what it can: the file held open fails, the read-only one is kept.
        QuietCase{"some_not_copied", L"\\data\\*.*", L"/s /y", nullptr, true, 1,
                  {"Shadow copy made: ", "Not copied: ", "Kept: ", "Shadow copy released.",
                   "Copied 4 files, 3 dirs, ", "Exit code 1"}},
        QuietCase{"no_shadow_copy", L"\\data\\*.*", L"/s", L"veto", false, 3,
                  {"No shadow copy of T: Could not initialize Windows Volume Shadow Service (VSS). | Code: ",
                   "Exit code 3"}},
        QuietCase{"source_not_found", L"\\no such folder\\*.*", L"/s", nullptr, false, 3,
                  {"Shadow copy made: ", "Cannot copy from ", "Shadow copy released.", "Exit code 3"}},
        // Left out by name: counted and logged, and no failure.
        QuietCase{"left_out", L"\\data\\*.*", L"/s /x:sub;read-only.txt", nullptr, false, 0,
                  {"Excluded folder: T:\\data\\sub\\ with 1 file (/x sub)",
                   "Excluded: T:\\data\\read-only.txt (/x read-only.txt)", "Copied 4 files, 1 dirs, ",
                   "Exit code 0"}},
        // A name no file can have would leave out nothing the user meant.
        QuietCase{"unusable_names", L"\\data\\*.*", L"/s /x:docs\\old", nullptr, false, 4,
                  {"Cannot use /x \"docs\\old\": \"docs\\old\" is not a file or folder name", "Exit code 4"}}),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

struct MirrorCase {
    const char* name;
    const wchar_t* switches;
    int extraFiles;  // only in the target, at its top, besides a folder "gone" with one file
    int exitCode;
    const char* reportLine;  // in the log
    bool removed;
};

class MirrorRunTest : public EndToEndTest, public testing::WithParamInterface<MirrorCase> {};

// A mirror run moves what the source lacks into the target's removal folder
// and says so; one that would empty most of the target writes nothing and
// ends with exit code 6, unless /f confirms it.
TEST_P(MirrorRunTest, RemovesWhatTheSourceLacksOrHoldsBackAndSaysSo) {
    const MirrorCase& c = GetParam();
    const std::wstring root = target_ + L"\\";
    CreateDirectoryW(target_.c_str(), nullptr);
    MakeFolders(root, L"gone\\x.txt");
    ASSERT_TRUE(WriteWholeFile(root + L"gone\\x.txt", "gone"));
    for (int i = 0; i < c.extraFiles; ++i) ASSERT_TRUE(WriteWholeFile(root + L"old" + std::to_wstring(i) + L".txt", "old"));
    const std::wstring jobLog = FreshTempFolder(L"e2e-mirror-log") + L"mirror.log";
    RunningProgram program(ProgramPath(),
                           Arguments(drive_ + L"\\data\\*.*", std::wstring(c.switches) + L" /q \"/l " + jobLog + L"\""));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(EndsWithoutABox(program, 60000)) << "the quiet run did not end by itself";
    EXPECT_EQ(program.ExitCode(), static_cast<DWORD>(c.exitCode));

    std::string text;
    ASSERT_TRUE(ReadWholeFile(jobLog, &text)) << "no log";
    EXPECT_NE(text.find(c.reportLine), std::string::npos) << text;
    EXPECT_EQ(GetFileAttributesW((root + L"gone").c_str()) == INVALID_FILE_ATTRIBUTES, c.removed) << text;
    bool foundInRemovalFolder = false;
    for (const auto& [path, content] : TreeOf(root + L".vantorel-removed\\"))
        foundInRemovalFolder |= path.size() > 11 && path.substr(path.size() - 11) == L"\\gone\\x.txt";
    EXPECT_EQ(foundInRemovalFolder, c.removed);
    // A held run copies nothing either.
    for (const FixtureFile& file : kDataFiles)
        EXPECT_EQ(GetFileAttributesW((root + file.path).c_str()) != INVALID_FILE_ATTRIBUTES, c.exitCode != 6)
            << WideToUtf8(file.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MirrorRunTest,
    testing::Values(MirrorCase{"removes", L"/s /m", 1, 0, "Removed: 2 files, 1 folders.", true},
                    MirrorCase{"guard", L"/s /m", 11, 6,
                               "Nothing was written: the run would have replaced 0 and removed 12 of the target's 12 "
                               "files. Check the source; /f confirms.",
                               false},
                    MirrorCase{"confirmed", L"/s /m /f", 11, 0, "Removed: 12 files, 1 folders.", true}),
    [](const testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

// Nights of a nightly mirror run as a scheduled task runs it, through the
// 64-bit program and the 32-bit one users run: the first copies; the second
// replaces what changed, keeping the old version, and moves aside what the
// source lost; a bad night (every file changed, as an encrypting program
// leaves them) is held with exit code 6 and writes nothing; its dry run says
// so with the same exit code; /f confirms it.
class NightsTest : public EndToEndTest, public testing::WithParamInterface<const BackEnd*> {
protected:
    const BackEnd& Back() const override { return *GetParam(); }

    // One quiet night: its exit code, and its log in *text.
    DWORD Night(const wchar_t* switches, std::string* text) {
        const std::wstring log = FreshTempFolder(L"e2e-night-log") + L"night.log";
        RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", std::wstring(switches) + L" /q \"/l " + log + L"\""));
        EXPECT_TRUE(program.Started());
        EXPECT_TRUE(EndsWithoutABox(program, 60000)) << WideToUtf8(switches);
        EXPECT_TRUE(ReadWholeFile(log, text)) << "no log";
        return program.ExitCode();
    }
    std::wstring KeptCopyOf(const std::wstring& name) {
        for (const auto& [path, content] : TreeOf(target_ + L"\\.vantorel-removed\\"))
            if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
                return Utf8ToWide(content);
        return {};
    }
};

TEST_P(NightsTest, TwoNightsThenABadNightIsHeldItsDryRunSaysSoAndFConfirms) {
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(WriteWholeFile(data_ + L"f" + std::to_wstring(i) + L".txt", "night one"));
    std::string text;
    ASSERT_EQ(Night(L"/s /m /r", &text), 0u) << text;

    ASSERT_TRUE(WriteWholeFile(data_ + L"notes.txt", "the second night's notes, longer"));
    ASSERT_TRUE(DeleteFileW((data_ + L"readme.txt").c_str()));
    EXPECT_EQ(Night(L"/s /m /r", &text), 0u) << text;
    EXPECT_NE(text.find(" Removed: 1 files, 0 folders. Replaced: 1 files."), std::string::npos) << text;
    EXPECT_EQ(KeptCopyOf(L"\\notes.txt"), L"second file at the top\r\n");
    EXPECT_EQ(KeptCopyOf(L"\\readme.txt"), Utf8ToWide(kDataFiles[0].content));

    // Every file the target holds changes at once.
    for (const auto& [path, content] : TreeOf(data_)) {
        if (path.back() == L'\\') continue;
        SetFileAttributesW((data_ + path).c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteWholeFile(data_ + path, "ENCRYPTED: pay to get this file back.")) << WideToUtf8(path);
    }
    const std::map<std::wstring, std::string> before = TreeOf(target_ + L"\\");
    EXPECT_EQ(Night(L"/s /m /r", &text), 6u) << text;
    EXPECT_NE(text.find("Nothing was written: the run would have replaced 19 and removed 0 of the target's 19 files. "
                        "Check the source; /f confirms."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Exit code 6"), std::string::npos) << text;
    EXPECT_EQ(TreeOf(target_ + L"\\"), before) << "a held night wrote into the target";

    EXPECT_EQ(Night(L"/s /m /r /n", &text), 6u) << text;
    EXPECT_NE(text.find("Dry run, nothing written: would copy 0 files (0.000 B), replace 19 files ("),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Would replace: " + WideToUtf8(data_) + "notes.txt => "), std::string::npos) << text;
    EXPECT_EQ(TreeOf(target_ + L"\\"), before) << "the dry run wrote into the target";

    EXPECT_EQ(Night(L"/s /m /r /f", &text), 0u) << text;
    EXPECT_NE(text.find(" Replaced: 19 files."), std::string::npos) << text;
    // Confirmed, the target is the source's image again, the old versions kept beside.
    const std::map<std::wstring, std::string> after = TreeOf(target_ + L"\\");
    for (const auto& [path, content] : TreeOf(data_)) {
        const auto copied = after.find(path);
        EXPECT_TRUE(copied != after.end() && copied->second == content) << WideToUtf8(path);
    }
    EXPECT_EQ(KeptCopyOf(L"\\f13.txt"), L"night one");
}

INSTANTIATE_TEST_SUITE_P(Programs, NightsTest, testing::Values(&kLibrary64, &kTool32),
                         [](const testing::TestParamInfo<const BackEnd*>& info) { return std::string(info.param->name); });

// /v reads every copy back: the report counts them on a line of its own,
// the log on the report's line; with /u the unchanged files are not read.
TEST_F(EndToEndTest, VerifiedCopiesAreCountedOnTheirOwnReportLine) {
    const std::wstring logs = FreshTempFolder(L"e2e-verify-log");
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s /v \"/l " + logs + L"first.log\""));
    ASSERT_TRUE(program.Started());
    ProgramBox box = program.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr) << "no report box";
    std::vector<std::wstring> boxLines(1);
    for (wchar_t ch : box.Text()) {
        if (ch == L'\r')
            boxLines.emplace_back();
        else
            boxLines.back().push_back(ch);
    }
    ASSERT_GE(boxLines.size(), 3u) << WideToUtf8(box.Text());
    EXPECT_EQ(boxLines[0].rfind(L"Copied 6 files, 3 dirs, ", 0), 0u) << WideToUtf8(box.Text());
    EXPECT_EQ(boxLines[1], L"Verified: 6 files.");
    box.Press(Answer::Ok);
    ASSERT_TRUE(program.Exited(15000));
    EXPECT_EQ(program.ExitCode(), 0u);
    EXPECT_EQ(TreeOf(target_ + L"\\"), ExpectedTree(false));

    RunningProgram again(ProgramPath(), Arguments(data_ + L"*.*", L"/s /u /v /q \"/l " + logs + L"again.log\""));
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(EndsWithoutABox(again, 60000));
    EXPECT_EQ(again.ExitCode(), 0u);
    for (const auto& [log, ending] : {std::pair{L"first.log", " Verified: 6 files."},
                                      std::pair{L"again.log", " Unchanged: 6 files. Verified: 0 files."}}) {
        std::string text;
        ASSERT_TRUE(ReadWholeFile(logs + log, &text));
        bool found = false;
        for (const std::string& line : SplitLines(text))
            found |= line.find("Copied ") != std::string::npos && line.size() > strlen(ending) &&
                     line.compare(line.size() - strlen(ending), strlen(ending), ending) == 0;
        EXPECT_TRUE(found) << "no report line ending in" << ending << "\n" << text;
    }
}

// /p gives each copy its source's security: under a system that keeps
// none the run still ends whole, with nothing in the log about permissions
// not kept, and says what it kept (the three folders and the top one); /u
// /p then finds every file unchanged and updates no security (the top
// folder, where nothing was written, is left as it is).
// The 64-bit program and the 32-bit one that users run.
class PermissionsRunTest : public EndToEndTest, public testing::WithParamInterface<const BackEnd*> {
protected:
    const BackEnd& Back() const override { return *GetParam(); }
};

TEST_P(PermissionsRunTest, CopiesTheTreeAndUpdatesNothingAfterwards) {
    const std::wstring logs = FreshTempFolder(L"e2e-permissions-log");
    for (const auto& [log, switches, ending] :
         {std::tuple{L"first.log", L"/s /p /q", " Permissions kept: 6 files, 4 folders."},
          std::tuple{L"again.log", L"/s /u /p /q",
                     " Unchanged: 6 files. Permissions kept: 6 files, 3 folders. Permissions updated: 0 unchanged files."}}) {
        RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", std::wstring(switches) + L" \"/l " + logs + log + L"\""));
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(EndsWithoutABox(program, 60000));
        EXPECT_EQ(program.ExitCode(), 0u) << WideToUtf8(switches);
        EXPECT_EQ(TreeOf(target_ + L"\\"), ExpectedTree(false));
        std::string text;
        ASSERT_TRUE(ReadWholeFile(logs + log, &text));
        EXPECT_EQ(text.find("Permissions not kept"), std::string::npos) << text;
        EXPECT_EQ(text.find("Permissions were not kept"), std::string::npos) << text;
        EXPECT_EQ(text.find("privilege could not be turned on"), std::string::npos) << text;
        EXPECT_NE(text.find(ending), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PermissionsRunTest, testing::Values(&kLibrary64, &kTool32),
                         [](const testing::TestParamInfo<const BackEnd*>& info) { return std::string(info.param->name); });

// A file in the target that another program holds open without sharing:
// /y replaces it once the holder lets go between the retries; held for
// longer it fails after them, exit code 1, in bounded time.
class HeldTargetFileTest : public EndToEndTest {
protected:
    // Starts a quiet /y run with a log while readme.txt of the old target is held open.
    void StartHeld(const std::wstring& retrySwitch) {
        PrepareOldTarget(false);
        held_.Reset(CreateFileW((target_ + L"\\readme.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held_);
        jobLog_ = FreshTempFolder(L"e2e-retry-log") + L"job.log";
        started_ = GetTickCount64();
        program_ = std::make_unique<RunningProgram>(
            ProgramPath(), Arguments(data_ + L"*.*", L"/s /y " + retrySwitch + L" /q \"/l " + jobLog_ + L"\""));
        ASSERT_TRUE(program_->Started());
    }
    std::string JobLogText() const {
        std::string text;
        ReadWholeFile(jobLog_, &text);
        return text;
    }
    int LinesStartingWith(const std::string& start) const {
        int count = 0;
        for (const std::string& line : SplitLines(JobLogText()))
            count += line.size() > 20 && line.compare(20, start.size(), start) == 0;
        return count;
    }

    UniqueFileHandle held_;
    std::wstring jobLog_;
    ULONGLONG started_ = 0;
    std::unique_ptr<RunningProgram> program_;
};

TEST_F(HeldTargetFileTest, ReplacedAfterARetryOnceTheHolderLetsGo) {
    ASSERT_NO_FATAL_FAILURE(StartHeld(L"/w:2"));
    ASSERT_TRUE(WaitUntil([&] { return LinesStartingWith("Retrying in 5 s: ") > 0; }, 60000)) << JobLogText();
    held_.Reset();
    ASSERT_TRUE(EndsWithoutABox(*program_, 60000)) << "the run did not end by itself";
    EXPECT_EQ(program_->ExitCode(), 0u) << JobLogText();
    EXPECT_EQ(TreeOf(target_ + L"\\"), ExpectedTree(false));
    EXPECT_EQ(LinesStartingWith("Retrying in 5 s: " + WideToUtf8(data_) + "readme.txt => "), 1) << JobLogText();
    EXPECT_EQ(LinesStartingWith("Copied after 1 retry: " + WideToUtf8(data_) + "readme.txt => "), 1) << JobLogText();
    EXPECT_EQ(LinesStartingWith("Not copied: "), 0) << JobLogText();
}

TEST_F(HeldTargetFileTest, HeldLongerItFailsAfterItsRetriesInBoundedTime) {
    ASSERT_NO_FATAL_FAILURE(StartHeld(L"/w:1"));
    ASSERT_TRUE(EndsWithoutABox(*program_, 60000)) << "the run did not end by itself";
    const ULONGLONG took = GetTickCount64() - started_;
    held_.Reset();
    EXPECT_EQ(program_->ExitCode(), 1u) << JobLogText();
    EXPECT_GE(took, 5000u) << "no wait before the retry";
    EXPECT_LT(took, 40000u);
    EXPECT_EQ(LinesStartingWith("Retrying in 5 s: " + WideToUtf8(data_) + "readme.txt => "), 1) << JobLogText();
    EXPECT_EQ(LinesStartingWith("Not copied: " + WideToUtf8(data_) + "readme.txt => "), 1) << JobLogText();
    std::string old;
    ASSERT_TRUE(ReadWholeFile(target_ + L"\\readme.txt", &old));
    EXPECT_EQ(old, "old content");
}

TEST_F(EndToEndTest, QuietRunCancelledByClosingTheWindowEndsWithTheCancelCode) {
    ASSERT_NO_FATAL_FAILURE(MakeBulkFolder());
    RunningProgram program(ProgramPath(), Arguments(bulk_ + L"*.*", L"/q"));
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    StatusRecorder status(GetDlgItem(window, kIdStatus));
    ASSERT_TRUE(WaitUntil([&] { return status.Last().find(L"   Copying: ") != std::wstring::npos; }, 30000))
        << Joined(status.Texts());
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(EndsWithoutABox(program, 30000));
    EXPECT_EQ(program.ExitCode(), 2u);
    EXPECT_LT(TreeOf(target_ + L"\\").size(), static_cast<size_t>(kBulkFiles)) << "the copy did not stop";
}

// A scheduled run under the logged-on user: the window stays minimized and
// out of the way, and closing it from the taskbar still cancels.
TEST_F(EndToEndTest, QuietRunStartsMinimizedWithoutTheFocusAndTheTaskbarsCloseCancels) {
    ASSERT_NO_FATAL_FAILURE(MakeBulkFolder());
    RunningProgram program(ProgramPath(), Arguments(bulk_ + L"*.*", L"/q"));
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    StatusRecorder status(GetDlgItem(window, kIdStatus));
    ASSERT_TRUE(WaitUntil([&] { return status.Last().find(L"   Copying: ") != std::wstring::npos; }, 30000))
        << Joined(status.Texts());
    EXPECT_TRUE(IsIconic(window));
    EXPECT_NE(GetForegroundWindow(), window);
    DWORD focusThread = GetWindowThreadProcessId(window, nullptr);
    GUITHREADINFO focus{sizeof(focus)};
    if (GetGUIThreadInfo(focusThread, &focus)) EXPECT_EQ(focus.hwndFocus, nullptr) << "the run took the focus";
    // The taskbar's Close: a system command to the minimized window.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(EndsWithoutABox(program, 30000));
    EXPECT_EQ(program.ExitCode(), 2u);
    EXPECT_LT(TreeOf(target_ + L"\\").size(), static_cast<size_t>(kBulkFiles)) << "the copy did not stop";
}

TEST_F(EndToEndTest, UnwritableLogStopsTheRunBeforeAnything) {
    RunningProgram program(ProgramPath(), Arguments(data_ + L"*.*", L"/s /q \"/l " + drive_ +
                                                                       L"\\no such folder\\run.log\""));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(EndsWithoutABox(program, 30000));
    EXPECT_EQ(program.ExitCode(), 4u);
    EXPECT_EQ(SnapshotsMade(), 0);
    EXPECT_EQ(GetFileAttributesW(target_.c_str()), INVALID_FILE_ATTRIBUTES);
}

// /q holds wherever it stands: a command line that cannot be used ends by
// itself, with its code, and the log says what was wrong.
TEST_F(EndToEndTest, QuietStandingInAPathsPlaceStillShowsNoBox) {
    const std::wstring jobLog = FreshTempFolder(L"e2e-quiet-log") + L"run.log";
    const std::wstring source = L"\"" + data_ + L"*.*\" ";
    const std::wstring log = L" /q \"/l " + jobLog + L"\"";
    const struct {
        std::wstring commandLine;
        const char* said;
    } cases[] = {
        {L"/q \"" + data_ + L"*.*\" \"" + target_ + L"\" \"/l " + jobLog + L"\"",
         "The command line names no source folder."},
        {source + L"\"\"" + log, "The command line names no target folder."},
        {L"\"\" \"" + target_ + L"\" x" + log, "The command line names no source folder."},
        // A target with a blank, not quoted: its second word is refused, never dropped.
        {source + drive_ + L"\\back up /s" + log, "Cannot use \"up\""},
        {source + L"\"" + target_ + L"\" /t:0" + log, "Cannot use /t \"0\""},
        {source + L"\"" + target_ + L"\" /t:65" + log, "Cannot use /t \"65\""},
        {source + L"\"" + target_ + L"\" /t:abc" + log, "Cannot use /t \"abc\""},
        {source + L"\"" + target_ + L"\" /t:" + log, "Cannot use /t \"\""},
    };
    for (const auto& c : cases) {
        DeleteFileW(jobLog.c_str());
        RunningProgram program(ProgramPath(), c.commandLine);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(EndsWithoutABox(program, 30000)) << WideToUtf8(c.commandLine);
        EXPECT_EQ(program.ExitCode(), 4u);
        std::string text;
        ASSERT_TRUE(ReadWholeFile(jobLog, &text)) << "no log";
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_NE(text.find("Exit code 4"), std::string::npos) << text;
    }
    EXPECT_EQ(SnapshotsMade(), 0);
    for (const std::wstring& folder : {target_, drive_ + L"\\back"})
        EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "copied to " << WideToUtf8(folder);
}

// The log goes to the file named, whole, or the run stops before anything:
// never to a file of another name.
TEST_F(EndToEndTest, LogPathIsTakenWholeAsGiven) {
    const std::wstring folder = FreshTempFolder(L"e2e-log-paths");
    ASSERT_TRUE(CreateDirectoryW((folder + L"vtrel").c_str(), nullptr));
    const std::wstring deep = folder + std::wstring(200, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    const struct {
        std::wstring given;    // as on the command line
        std::wstring written;  // where the log must be
    } cases[] = {
        {folder + L"vtrel/b.log", folder + L"vtrel\\b.log"},
        {deep + L"\\" + std::wstring(60, L'l') + L".log", L"\\\\?\\" + deep + L"\\" + std::wstring(60, L'l') + L".log"},
    };
    for (const auto& c : cases) {
        RunningProgram program(ProgramPath(), Arguments(data_ + L"*.txt", L"/q /y \"/l " + c.given + L"\""));
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(EndsWithoutABox(program, 60000));
        EXPECT_EQ(program.ExitCode(), 0u) << WideToUtf8(c.given);
        std::string text;
        ASSERT_TRUE(ReadWholeFile(c.written, &text)) << "no log at " << WideToUtf8(c.written);
        EXPECT_NE(text.find("Exit code 0"), std::string::npos) << text;
    }
    // Nothing beside the logs named: no file cut at a "/" or at 255 characters.
    EXPECT_TRUE(FolderExists(folder + L"vtrel"));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((L"\\\\?\\" + deep + L"\\*").c_str(), &entry));
    ASSERT_TRUE(find);
    do {
        if (entry.cFileName[0] != L'.') names.push_back(entry.cFileName);
    } while (FindNextFileW(find.Get(), &entry));
    EXPECT_EQ(names, std::vector<std::wstring>{std::wstring(60, L'l') + L".log"});
}

// Switches come only from the parameters after the source and the target.
TEST_F(EndToEndTest, MissingTargetEndsWithTheCommandLineCodeAfterSayingSo) {
    // An empty target ("") is no target, and /s after it is no path.
    RunningProgram program(ProgramPath(), L"\"" + data_ + L"*.*\" \"\" /s");
    ProgramBox box = program.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr);
    EXPECT_EQ(box.Caption(), L"Error");
    EXPECT_EQ(box.Text().rfind(L"The command line names no target folder.", 0), 0u) << WideToUtf8(box.Text());
    box.Press(Answer::Ok);
    ASSERT_TRUE(program.Exited(15000)) << "the program did not end after the command-line error";
    EXPECT_EQ(program.ExitCode(), 4u);
    EXPECT_EQ(SnapshotsMade(), 0);
    // Nothing was copied into a folder "s" anywhere.
    EXPECT_EQ(GetFileAttributesW(L"\\s"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(EndToEndTest, SlashInsideTheTargetIsPartOfThePathNotASwitch) {
    // Before, ".../young" turned on /y and the old file was overwritten unasked.
    const std::wstring young = target_ + L"/young";
    ASSERT_TRUE(CreateDirectoryW(target_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((target_ + L"\\young").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target_ + L"\\young\\readme.txt", "old content"));
    RunningProgram program(ProgramPath(), L"\"" + data_ + L"*.txt\" \"" + young + L"\"");
    ProgramBox box = program.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr);
    EXPECT_EQ(box.Text().rfind(L"Do you want to overwrite:", 0), 0u) << WideToUtf8(box.Text());
    box.Press(Answer::NoToAll);
    ProgramBox report;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const ProgramBox& shown : program.Boxes())
                if (shown.Text().rfind(L"Copied ", 0) == 0) report = shown;
            return report.hwnd != nullptr;
        },
        15000));
    EXPECT_NE(report.Text().find(L"Not copied: 1 existing file kept."), std::wstring::npos) << WideToUtf8(report.Text());
    report.Press(Answer::Ok);
    ASSERT_TRUE(program.Exited(15000));
    EXPECT_EQ(program.ExitCode(), 0u);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(target_ + L"\\young\\readme.txt", &content));
    EXPECT_EQ(content, "old content");
}

// --- Installed below the system folder ---

// Admins put tools below C:\Windows\System32 to have them on the path. The
// 32-bit program there runs under WoW64, which shows it SysWOW64 in place of
// the system folder: it must still find and start its 64-bit tools beside it,
// and copy. Installed by this 64-bit test program, which sees the real
// folder; SysWOW64 gets nothing.
class SystemFolderTest : public EndToEndTest {
protected:
    const BackEnd& Back() const override { return kTool32; }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EndToEndTest::SetUp());
        if (IsSkipped()) return;
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        installed_ = std::wstring(system) + L"\\vantorel-e2e\\";
        CreateDirectoryW(installed_.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(WindowsPathOf(kTool32.program).c_str(), (installed_ + kTool32.exeName).c_str(), FALSE));
        for (const ComponentFile& file : kTool32.files)
            ASSERT_TRUE(CopyFileW(WindowsPathOf(file.source).c_str(), (installed_ + file.name).c_str(), FALSE))
                << file.source;
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        if (!installed_.empty()) RemoveFolderTree(installed_);
    }

    std::wstring installed_;
};

TEST_F(SystemFolderTest, ThirtyTwoBitProgramFindsItsToolAndCopies) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_EQ(GetFileAttributesW((std::wstring(windows) + L"\\syswow64\\vantorel-e2e").c_str()),
              INVALID_FILE_ATTRIBUTES);
    RunningProgram program(installed_ + kTool32.exeName, Arguments(data_ + L"*.*", L"/s"));
    HWND window = nullptr;
    ProgramBox box;
    ULONGLONG shown = 0;
    ASSERT_NO_FATAL_FAILURE(WaitForWindowAndBox(program, &window, &box, &shown));
    EXPECT_EQ(box.Caption(), L"Information") << WideToUtf8(box.Text()) << "\n" << LogText();
    EXPECT_EQ(box.Text().rfind(L"Copied 6 files, 3 dirs, ", 0), 0u) << WideToUtf8(box.Text());
    box.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000));
    EXPECT_EQ(TreeOf(target_ + L"\\"), ExpectedTree(false));
    // Made by one run of the tool and deleted by another.
    EXPECT_EQ(SnapshotsMade(), 1) << LogText();
    EXPECT_EQ(SnapshotsHeld(), 0) << LogText();
    EXPECT_NE(LogText().find(" persistent "), std::string::npos) << LogText();
}

}  // namespace
