// The stand-ins end to end under Wine: a test drive mapped onto a fixture
// folder and \\?\GLOBALROOT mapped onto a folder of their own (ctest fixture
// "vantorel_snapshot_links").
#include <gtest/gtest.h>

#include "common/text.h"
#include "testing/file_tree.h"
#include "testing/files.h"
#include "testing/paths.h"
#include "testing/processes.h"
#include "testing/test_drive.h"
#include "win32/handles.h"

namespace {

const wchar_t kDevicePrefix[] = L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Tokens of the report as the program takes them.
bool ParseReport(const std::string& report, std::string* id, std::string* device) {
    size_t mark = report.rfind("* SNAPSHOT ID");
    if (mark == std::string::npos) return false;
    size_t brace = report.find('{', mark);
    if (brace == std::string::npos) return false;
    size_t idEnd = report.find_first_of(" \r\n", brace);
    if (idEnd == std::string::npos) return false;
    *id = report.substr(brace, idEnd - brace);
    size_t name = report.find("Shadow copy device name: \\\\?\\", idEnd);
    if (name == std::string::npos) return false;
    size_t path = report.find("\\\\?\\GLOBALROOT", name);
    if (path == std::string::npos) return false;
    *device = report.substr(path, report.find_first_of(" \r\n", path) - path);
    return true;
}

class StandinTest : public testing::Test {
protected:
    void SetUp() override {
        drive_ = TestDriveRoot();
        ASSERT_FALSE(drive_.empty()) << "VANTOREL_TEST_DRIVE is not set: run through ctest";
        volume_ = drive_.substr(0, 2);
        ASSERT_NE(GetFileAttributesW(drive_.c_str()), INVALID_FILE_ATTRIBUTES) << "test drive is not mapped";
        ASSERT_NE(GetFileAttributesW(L"\\\\?\\GLOBALROOT\\"), INVALID_FILE_ATTRIBUTES) << "globalroot is not mapped";
        EmptyTestDrive(drive_);

        ASSERT_TRUE(WriteWholeFile(drive_ + L"a.txt", "alpha"));
        ASSERT_TRUE(CreateDirectoryW((drive_ + L"sub").c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(drive_ + L"sub\\b.txt", "beta"));
        ASSERT_TRUE(CreateDirectoryW((drive_ + L"empty").c_str(), nullptr));

        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        log_ = std::wstring(temp) + L"vantorel-standin-" + std::to_wstring(GetCurrentProcessId()) + L".log";
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
        standins_ = TestProgramFolder() + L"..\\standin\\";
    }

    void TearDown() override {
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_LOG", nullptr);
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
        DeleteFileW(log_.c_str());
        if (!drive_.empty()) RemoveFolderContent(drive_);
    }

    std::vector<std::string> LogLines() { return ReadLines(log_); }

    ChildResult Tool(const std::wstring& arguments) { return RunChild(standins_ + L"snaphelp642008.exe", arguments); }

    void ExpectSnapshotOfFixture(const std::wstring& device) {
        std::string content;
        EXPECT_TRUE(ReadWholeFile(device + L"\\a.txt", &content));
        EXPECT_EQ(content, "alpha");
        EXPECT_TRUE(ReadWholeFile(device + L"\\sub\\b.txt", &content));
        EXPECT_EQ(content, "beta");
        DWORD attributes = GetFileAttributesW((device + L"\\empty").c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    }

    std::wstring volume_, drive_, log_, standins_;
};

TEST_F(StandinTest, ToolCreatesAPointInTimeCopyAndDeletesIt) {
    ChildResult created = Tool(L"-p " + volume_);
    ASSERT_TRUE(created.started);
    ASSERT_EQ(created.exitCode, 0u) << created.output;
    std::string id, device;
    ASSERT_TRUE(ParseReport(created.output, &id, &device)) << created.output;
    std::wstring devicePath = Utf8ToWide(device);
    EXPECT_EQ(devicePath.rfind(kDevicePrefix, 0), 0u) << device;
    ExpectSnapshotOfFixture(devicePath);

    // Later changes to the drive do not reach the copy.
    ASSERT_TRUE(WriteWholeFile(drive_ + L"a.txt", "changed"));
    ASSERT_TRUE(WriteWholeFile(drive_ + L"new.txt", "new"));
    std::string content;
    EXPECT_TRUE(ReadWholeFile(devicePath + L"\\a.txt", &content));
    EXPECT_EQ(content, "alpha");
    EXPECT_EQ(GetFileAttributesW((devicePath + L"\\new.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    ChildResult deleted = Tool(L"-ds=" + Utf8ToWide(id));
    EXPECT_EQ(deleted.exitCode, 0u) << deleted.output;
    EXPECT_TRUE(Contains(deleted.output, "Deleting shadow copy " + id)) << deleted.output;
    EXPECT_EQ(GetFileAttributesW(devicePath.c_str()), INVALID_FILE_ATTRIBUTES);

    std::string volume = WideToUtf8(volume_);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"create tool " + volume + " " + id + " " + device,
                                                    "delete tool " + volume + " " + id + " " + device}));

    // A second deletion finds nothing and says so.
    ChildResult again = Tool(L"-ds=" + Utf8ToWide(id));
    EXPECT_EQ(again.exitCode, 1u) << again.output;
    EXPECT_FALSE(Contains(again.output, "Deleting shadow copy")) << again.output;
}

TEST_F(StandinTest, ToolCopiesGetTheirOwnNumbers) {
    ChildResult first = Tool(L"-p " + volume_);
    ChildResult second = Tool(L"-p " + volume_);
    std::string id1, device1, id2, device2;
    ASSERT_TRUE(ParseReport(first.output, &id1, &device1)) << first.output;
    ASSERT_TRUE(ParseReport(second.output, &id2, &device2)) << second.output;
    EXPECT_NE(id1, id2);
    EXPECT_NE(device1, device2);
    EXPECT_EQ(Tool(L"-ds=" + Utf8ToWide(id1)).exitCode, 0u);
    EXPECT_NE(GetFileAttributesW(Utf8ToWide(device2).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Tool(L"-ds=" + Utf8ToWide(id2)).exitCode, 0u);
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(StandinTest, ToolFailsOnDemandAndLeavesNothing) {
    struct Case {
        const wchar_t* fail;
        const char* call;
        const char* code;
    } cases[] = {
        {L"CreateBackupComponents=0x80004001", "CreateVssBackupComponents", "0x80004001"},
        {L"DoSnapshotSet", "IVssBackupComponents::DoSnapshotSet (final status)", "0x8004230F"},
        {L"GetSnapshotProperties", "IVssBackupComponents::GetSnapshotProperties", "0x8004230F"},
        {L"BackupComplete=0x80042319", "IVssBackupComponents::BackupComplete (final status)", "0x80042319"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.fail)));
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", c.fail);
        ChildResult run = Tool(L"-p " + volume_);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_TRUE(Contains(run.output, std::string("Failed call: ") + c.call)) << run.output;
        EXPECT_TRUE(Contains(run.output, std::string("HRESULT: ") + c.code)) << run.output;
        EXPECT_FALSE(Contains(run.output, "* SNAPSHOT ID")) << run.output;
        EXPECT_EQ(GetFileAttributesW((std::wstring(kDevicePrefix) + L"1").c_str()), INVALID_FILE_ATTRIBUTES);
        // Whatever was made was also removed.
        std::vector<std::string> lines = LogLines();
        EXPECT_EQ(lines.size() % 2, 0u);
        for (size_t i = 0; i + 1 < lines.size(); i += 2) EXPECT_EQ("delete" + lines[i].substr(6), lines[i + 1]);
    }

    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    ChildResult created = Tool(L"-p " + volume_);
    std::string id, device;
    ASSERT_TRUE(ParseReport(created.output, &id, &device)) << created.output;
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"DeleteSnapshots");
    ChildResult refused = Tool(L"-ds=" + Utf8ToWide(id));
    EXPECT_EQ(refused.exitCode, 1u);
    EXPECT_FALSE(Contains(refused.output, "Deleting shadow copy")) << refused.output;
    EXPECT_NE(GetFileAttributesW(Utf8ToWide(device).c_str()), INVALID_FILE_ATTRIBUTES);
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    EXPECT_EQ(Tool(L"-ds=" + Utf8ToWide(id)).exitCode, 0u);
}

class StandinLibrary {
public:
    using SnapshotFunction = int(__stdcall*)(wchar_t*, wchar_t*, int, int*);
    using FreeFunction = int(__stdcall*)();

    explicit StandinLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
        if (!module_) return;
        snapshot = reinterpret_cast<SnapshotFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "?snapshot@@YGHPAG0HPAH@Z")));
        snapshotFree = reinterpret_cast<FreeFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "?snapshot_free@@YGHXZ")));
    }
    SnapshotFunction snapshot = nullptr;
    FreeFunction snapshotFree = nullptr;

private:
    UniqueModule module_;
};

TEST_F(StandinTest, LibraryHoldsACopyUntilFreed) {
    StandinLibrary library(standins_ + L"snaphelpvista.dll");
    ASSERT_TRUE(library.snapshot && library.snapshotFree);
    std::wstring volume = volume_;
    wchar_t buffer[201] = {};
    int extra = 0;
    ASSERT_EQ(library.snapshot(volume.data(), buffer, 200, &extra), 0);
    std::wstring device = buffer;
    EXPECT_EQ(device.rfind(kDevicePrefix, 0), 0u);
    ExpectSnapshotOfFixture(device);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("create library " + WideToUtf8(volume_) + " {", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - device.size()), WideToUtf8(device));

    EXPECT_EQ(library.snapshotFree(), 0);
    EXPECT_EQ(GetFileAttributesW(device.c_str()), INVALID_FILE_ATTRIBUTES);
    lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "delete" + lines[0].substr(6));
}

TEST_F(StandinTest, LibraryFailsOnDemandWithTheCodeAndHoldsNothing) {
    StandinLibrary library(standins_ + L"snaphelpxp.dll");
    ASSERT_TRUE(library.snapshot && library.snapshotFree);
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"PrepareForBackup=0x80042306");
    std::wstring volume = volume_;
    wchar_t buffer[201] = {};
    int extra = 0;
    EXPECT_EQ(static_cast<unsigned>(library.snapshot(volume.data(), buffer, 200, &extra)), 0x80042306u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_TRUE(LogLines().empty());

    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"GetSnapshotProperties");
    EXPECT_NE(library.snapshot(volume.data(), buffer, 200, &extra), 0);
    std::vector<std::string> lines = LogLines();  // made, then dropped by the abort
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "delete" + lines[0].substr(6));
    EXPECT_EQ(library.snapshotFree(), 0);
}

// An error nobody foresaw ends at the component's boundary: as a failure
// code of the export, or as the tool's failure exit code with a message.
TEST_F(StandinTest, UnforeseenErrorsStopAtTheComponentsBoundary) {
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", L"StartSnapshotSet=throw");
    ChildResult run = Tool(L"-p " + volume_);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_TRUE(Contains(run.output, "ERROR: unexpected failure: stand-in failure")) << run.output;

    StandinLibrary library(standins_ + L"snaphelpvista.dll");
    ASSERT_TRUE(library.snapshot && library.snapshotFree);
    std::wstring volume = volume_;
    wchar_t buffer[201] = {};
    int extra = 0;
    EXPECT_EQ(static_cast<unsigned>(library.snapshot(volume.data(), buffer, 200, &extra)),
              static_cast<unsigned>(E_UNEXPECTED));
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(library.snapshotFree(), 0);  // nothing held
    SetEnvironmentVariableW(L"VANTOREL_STANDIN_FAIL", nullptr);
    EXPECT_TRUE(LogLines().empty());
}

}  // namespace
