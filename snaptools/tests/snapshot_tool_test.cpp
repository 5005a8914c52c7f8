#include <gtest/gtest.h>

#include "snaptools/hresult_text.h"
#include "snaptools/shadow_sequence.h"
#include "snaptools/snapshot_tool.h"
#include "snaptools/tests/fake_shadow_service.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // lines joined with "\n"
    int servicesMade = 0;
};

ToolRun RunTool(std::vector<std::wstring> arguments, const std::shared_ptr<FakeJournal>& journal) {
    ToolRun run;
    auto services = [&]() -> ShadowServicePtr {
        ++run.servicesMade;
        return std::make_unique<FakeShadowService>(journal);
    };
    run.exitCode = RunSnapshotTool(arguments, services, [&](std::string_view line) {
        run.output.append(line);
        run.output += '\n';
    });
    return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SnapshotTool, BadCommandLinesPrintUsageAndTouchNoService) {
    const std::vector<std::vector<std::wstring>> cases = {
        {}, {L"-p"}, {L"-p", L"cd"}, {L"-p", L"C:\\Data"}, {L"-p", L"C:", L"D:"}, {L"-x"},
        {L"-ds="}, {L"-ds={not-a-guid}"}, {L"-ds", L"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F}"},
        {L"-P", L"C:"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        auto journal = std::make_shared<FakeJournal>();
        ToolRun run = RunTool(arguments, journal);
        EXPECT_EQ(run.exitCode, kToolUsage);
        EXPECT_TRUE(Contains(run.output, "Usage:"));
        EXPECT_EQ(run.servicesMade, 0);
    }
}

TEST(SnapshotTool, HelpPrintsUsageAndSucceeds) {
    auto journal = std::make_shared<FakeJournal>();
    ToolRun run = RunTool({L"-?"}, journal);
    EXPECT_EQ(run.exitCode, kToolSuccess);
    EXPECT_TRUE(Contains(run.output, "-ds={GUID}"));
}

TEST(SnapshotTool, CreatePrintsTheMarksTheProgramParses) {
    auto journal = std::make_shared<FakeJournal>();
    ToolRun run = RunTool({L"-p", L"c:"}, journal);
    ASSERT_EQ(run.exitCode, kToolSuccess) << run.output;
    EXPECT_EQ(journal->addedVolume, L"C:\\");
    EXPECT_TRUE(Contains(journal->calls.front(), "InitializeCom"));
    EXPECT_TRUE(journal->Called("SetContext:" + std::to_string(VSS_CTX_APP_ROLLBACK)));
    EXPECT_TRUE(journal->Called("QueryStatus:BackupComplete"));
    EXPECT_FALSE(journal->Called("AbortBackup"));
    EXPECT_EQ(journal->alive, 0);  // the service is released before the tool ends

    // The ID follows the last "* SNAPSHOT ID" mark and ends at the line end;
    // the device line comes after it.
    size_t mark = run.output.rfind("* SNAPSHOT ID");
    ASSERT_NE(mark, std::string::npos) << run.output;
    size_t brace = run.output.find('{', mark);
    size_t idEnd = run.output.find_first_of(" \r\n", brace);
    EXPECT_EQ(run.output.substr(brace, idEnd - brace), GuidText(kFakeSnapshotId));
    size_t device = run.output.find("Shadow copy device name: \\\\?\\", idEnd);
    ASSERT_NE(device, std::string::npos) << run.output;
    size_t path = run.output.find("\\\\?\\GLOBALROOT", device);
    size_t pathEnd = run.output.find_first_of(" \r\n", path);
    EXPECT_EQ(run.output.substr(path, pathEnd - path), "\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy7");
    for (char c : run.output) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127));
}

TEST(SnapshotTool, FailedCreatePrintsCallAndCodeAndNoMarks) {
    auto journal = std::make_shared<FakeJournal>();
    journal->failures["CreateBackupComponents"] = E_NOTIMPL;
    ToolRun run = RunTool({L"-p", L"C:"}, journal);
    EXPECT_EQ(run.exitCode, kToolFailure);
    EXPECT_TRUE(Contains(run.output, "ERROR: Could not create a shadow copy of volume C:\\")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Failed call: CreateVssBackupComponents")) << run.output;
    EXPECT_TRUE(Contains(run.output, "HRESULT: " + DescribeHresult(E_NOTIMPL))) << run.output;
    EXPECT_FALSE(Contains(run.output, "* SNAPSHOT ID"));
    EXPECT_FALSE(Contains(run.output, "Shadow copy device name"));
}

TEST(SnapshotTool, FailedCompletionRemovesTheCopyAndReportsNoId) {
    auto journal = std::make_shared<FakeJournal>();
    journal->failures["Status:BackupComplete"] = VSS_E_WRITER_NOT_RESPONDING;
    ToolRun run = RunTool({L"-p", L"C:"}, journal);
    EXPECT_EQ(run.exitCode, kToolFailure);
    EXPECT_FALSE(journal->Called("AbortBackup"));  // too late once BackupComplete was asked for
    EXPECT_TRUE(journal->Called("DeleteSnapshots:set"));
    EXPECT_EQ(journal->deletedId, kFakeSetId);
    EXPECT_TRUE(Contains(run.output, "BackupComplete (final status)")) << run.output;
    EXPECT_TRUE(Contains(run.output, "0x80042319")) << run.output;
    EXPECT_FALSE(Contains(run.output, "* SNAPSHOT ID"));
}

TEST(SnapshotTool, DeleteConfirmsWithTheIdAsCreationPrintedIt) {
    auto journal = std::make_shared<FakeJournal>();
    ToolRun run = RunTool({L"-ds={aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeee0f}"}, journal);
    ASSERT_EQ(run.exitCode, kToolSuccess) << run.output;
    EXPECT_EQ(journal->deletedId, kFakeSnapshotId);
    EXPECT_TRUE(Contains(run.output, "Deleting shadow copy " + GuidText(kFakeSnapshotId) + "\n")) << run.output;
}

TEST(SnapshotTool, FailedDeleteGivesNoConfirmation) {
    for (const char* failing : {"CreateBackupComponents", "DeleteSnapshots"}) {
        SCOPED_TRACE(failing);
        auto journal = std::make_shared<FakeJournal>();
        journal->failures[failing] = VSS_E_OBJECT_NOT_FOUND;
        ToolRun run = RunTool({L"-ds={AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F}"}, journal);
        EXPECT_EQ(run.exitCode, kToolFailure);
        EXPECT_FALSE(Contains(run.output, "Deleting shadow copy ")) << run.output;
        EXPECT_TRUE(Contains(run.output, "Could not delete shadow copy {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F}"));
        EXPECT_TRUE(Contains(run.output, "0x80042308 VSS_E_OBJECT_NOT_FOUND")) << run.output;
    }
}

TEST(SnapshotTool, RefusesOnlyA32BitBuildUnderWow64) {
    EXPECT_TRUE(BitnessRefusal(true, false).empty());
    EXPECT_TRUE(BitnessRefusal(true, true).empty());
    EXPECT_TRUE(BitnessRefusal(false, false).empty());
    std::string refusal = BitnessRefusal(false, true);
    EXPECT_TRUE(Contains(refusal, "32-bit")) << refusal;
    EXPECT_TRUE(Contains(refusal, "64-bit build")) << refusal;
}

}  // namespace
