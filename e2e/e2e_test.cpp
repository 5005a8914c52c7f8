// The real program, started as a process in batch mode, copying a tree from
// the test drive through the stand-in snapshot library; the test reads its
// window and boxes and answers them like a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "e2e/program_driver.h"
#include "shell/shadowmain.h"
#include "snaptools/tests/test_support.h"
#include "win32/tests/ui_test_support.h"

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

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[512];
    DWORD length = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    return length && length < ARRAYSIZE(buffer) ? std::wstring(buffer, length) : std::wstring();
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

class EndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The program looks for the snapshot library in its own folder.
        std::wstring folder = FreshTempFolder(L"e2e-program");
        programPath_ = folder + L"vantorel.exe";
        CopyFileW(WindowsPathOf(VANTOREL_EXE).c_str(), programPath_.c_str(), FALSE);
        CopyFileW((WindowsPathOf(VANTOREL_STANDIN_DIR) + L"\\snaphelpvista.dll").c_str(), LibraryPath().c_str(), FALSE);
    }
    // Under Wine the 64-bit program runs on a 6.1 workstation, not under
    // WOW64: it uses this library and no other.
    static std::wstring LibraryPath() {
        return programPath_.substr(0, programPath_.find_last_of(L'\\') + 1) + L"snaphelpvista.dll";
    }

    void SetUp() override {
        std::wstring letter = Environment(L"VANTOREL_TEST_DRIVE");
        ASSERT_FALSE(letter.empty()) << "VANTOREL_TEST_DRIVE is not set: run through ctest";
        drive_ = letter.substr(0, 1) + L":";
        ASSERT_NE(GetFileAttributesW(programPath_.c_str()), INVALID_FILE_ATTRIBUTES) << "program not copied";
        ASSERT_NE(GetFileAttributesW(LibraryPath().c_str()), INVALID_FILE_ATTRIBUTES) << "library not copied";

        log_ = FreshTempFolder(L"e2e-log") + L"standin.log";
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
        RemoveFolderContent(drive_ + L"\\");
        CreateDirectoryW(L"\\\\?\\GLOBALROOT\\Device", nullptr);
        RemoveFolderContent(kDevicePrefix);

        data_ = drive_ + L"\\data\\";
        ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
        for (const FixtureFile& file : kDataFiles) {
            MakeFolders(data_, file.path);
            ASSERT_TRUE(WriteWholeFile(data_ + file.path, file.content)) << WideToUtf8(file.path);
            if (file.readOnly) SetFileAttributesW((data_ + file.path).c_str(), FILE_ATTRIBUTE_READONLY);
        }
        // Many small files: a copy long enough to press Escape in, and a
        // drive whose shadow copy takes a moment to make.
        bulk_ = drive_ + L"\\bulk\\";
        ASSERT_TRUE(CreateDirectoryW(bulk_.c_str(), nullptr));
        for (int i = 0; i < kBulkFiles; ++i) {
            std::string content(kBulkFileSize, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(WriteWholeFile(bulk_ + L"file" + std::to_wstring(1000 + i) + L".bin", content));
        }
        target_ = FreshTempFolder(L"e2e-Ziel-цель") + L"out";
    }

    void TearDown() override {
        // Whatever happened, every shadow copy made has been released again.
        std::vector<std::string> lines = LogLines();
        std::map<std::string, int> open;
        for (const std::string& line : lines) {
            if (line.rfind("create ", 0) == 0) ++open[line.substr(7)];
            if (line.rfind("delete ", 0) == 0) --open[line.substr(7)];
        }
        for (const auto& [snapshot, count] : open) EXPECT_EQ(count, 0) << "made and released unequally: " << snapshot;
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
        if (!drive_.empty()) RemoveFolderContent(drive_ + L"\\");  // never the current drive's root
        RemoveFolderContent(kDevicePrefix);
    }

    std::vector<std::string> LogLines() const { return StandinLogLines(log_); }
    // Shadow copies of the test drive made through the library.
    int SnapshotsMade() const {
        int made = 0;
        for (const std::string& line : LogLines()) made += line.rfind("create library " + WideToUtf8(drive_), 0) == 0;
        return made;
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

    static std::wstring programPath_;
    std::wstring drive_, data_, bulk_, target_, log_;
};

std::wstring EndToEndTest::programPath_;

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

    RunningProgram program(programPath_, Arguments(data_ + c.mask, c.switches));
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
    RunningProgram program(programPath_, Arguments(data_ + L"*.*", L"/s"));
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
    RunningProgram program(programPath_, Arguments(data_ + L"*.*", L"/s"));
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
    RunningProgram program(programPath_, Arguments(data_ + L"*.*", L"/s"));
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
    // Starts the bulk copy and presses Escape once files are being copied;
    // returns the cancel question.
    ProgramBox PressEscapeDuringCopy(RunningProgram& program, HWND window, const StatusRecorder& status,
                                     const wchar_t* pictureName) {
        EXPECT_TRUE(WaitUntil([&] { return status.Last().find(L"   Copying: ") != std::wstring::npos; }, 30000))
            << Joined(status.Texts());
        EXPECT_EQ(WindowTextOf(window), kBatchModeCaption);
        EXPECT_FALSE(IsWindowEnabled(window));
        EXPECT_EQ(GetForegroundWindow(), window) << "the program is not in the foreground: Escape would not count";
        if (pictureName) SaveWindowPicture(window, pictureName);
        EXPECT_TRUE(TypeKey(VK_ESCAPE));
        ProgramBox question = program.WaitForBox();
        EXPECT_NE(question.hwnd, nullptr) << "no question after Escape; status:\n" << Joined(status.Texts());
        if (!question.hwnd) return question;
        EXPECT_EQ(question.Caption(), L"Confirmation");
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
    RunningProgram program(programPath_, Arguments(bulk_ + L"*.*", L"/s"));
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
    RunningProgram program(programPath_, Arguments(bulk_ + L"*.*", L"/s"));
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
    EXPECT_EQ(LogLines().size(), 2u);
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
    EXPECT_FALSE(program.Exited(500));
    EXPECT_TRUE(program.Boxes().empty());
    EXPECT_EQ(TreeOf(target_ + L"\\").size(), copied.size()) << "the copy went on after the report";
}

// --- The window while an interactive job runs ---

TEST_F(EndToEndTest, CopyAgainIsIgnoredAndCloseCancelsReleasesAndCloses) {
    RunningProgram program(programPath_, L"");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ReadyForInput(window); }, 20000));
    SendMessageW(GetDlgItem(window, kIdFromDir), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bulk_.c_str()));
    SendMessageW(GetDlgItem(window, kIdToDir), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target_.c_str()));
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
    EXPECT_EQ(LogLines().size(), 2u) << "one shadow copy, made and released";
    const ReportCounts counts = CountsOf(report.Text());
    EXPECT_LT(counts.files, kBulkFiles) << "the copy did not stop";
    EXPECT_EQ(counts.files, static_cast<int>(TreeOf(target_ + L"\\").size()));
    report.Press(Answer::Ok);
    EXPECT_TRUE(program.Exited(15000)) << "the program did not close after the job";
    EXPECT_EQ(SnapshotsMade(), 1) << "a second job was started";
}

// --- No shadow copy ---

TEST_F(EndToEndTest, ASnapshotThatCannotBeMadeOnlyWarns) {
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DoSnapshotSet");
    RunningProgram program(programPath_, Arguments(data_ + L"*.*", L"/s"));
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    StatusRecorder status(GetDlgItem(window, kIdStatus));

    ProgramBox box = program.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr);
    EXPECT_EQ(box.Caption(), L"Warning");
    const std::wstring start = L"Could not initialize Windows Volume Shadow Service (VSS).\rCode: ";
    EXPECT_EQ(box.Text().substr(0, start.size()), start) << WideToUtf8(box.Text());
    EXPECT_FALSE(box.CountdownShown());
    Sleep(200);
    SaveWindowPicture(box.hwnd, L"e2e-snapshot-warning.png");
    box.Press(Answer::Ok);

    // Only the warning: the window comes back, no report box follows.
    EXPECT_TRUE(WaitUntil([&] { return ReadyForInput(window); }, 10000));
    EXPECT_FALSE(program.Exited(1000));
    EXPECT_TRUE(program.Boxes().empty());
    EXPECT_FALSE(status.Saw(L"Releasing shadow")) << Joined(status.Texts());
    EXPECT_FALSE(status.SawStartingWith(L"Copied ")) << Joined(status.Texts());
    EXPECT_EQ(status.Last(), L"Trying to create a shadow for: " + drive_);
    EXPECT_FALSE(FolderExists(target_));
    EXPECT_EQ(SnapshotsMade(), 0);
}

}  // namespace
