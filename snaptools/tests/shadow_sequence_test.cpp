#include <gtest/gtest.h>

#include "snaptools/hresult_text.h"
#include "snaptools/shadow_sequence.h"
#include "snaptools/tests/fake_shadow_service.h"

namespace {

using Calls = std::vector<std::string>;

const std::string kPersistentContext = "SetContext:" + std::to_string(VSS_CTX_APP_ROLLBACK);
const std::string kCopyBackup = "SetBackupState:" + std::to_string(VSS_BT_COPY);

Calls CreationCalls(const std::string& context) {
    return {"InitializeCom", "InitializeSecurity", "CreateBackupComponents", "InitializeForBackup", context,
            kCopyBackup, "GatherWriterMetadata", "Wait:GatherWriterMetadata", "QueryStatus:GatherWriterMetadata",
            "StartSnapshotSet", "AddToSnapshotSet", "PrepareForBackup", "Wait:PrepareForBackup",
            "QueryStatus:PrepareForBackup", "DoSnapshotSet", "Wait:DoSnapshotSet", "QueryStatus:DoSnapshotSet",
            "GetSnapshotProperties"};
}

// Calls up to and including the first entry equal to `last`.
Calls CallsThrough(const Calls& all, const std::string& last) {
    Calls result;
    for (const std::string& call : all) {
        result.push_back(call);
        if (call == last) break;
    }
    return result;
}

TEST(ShadowSequence, CreatesInTheDocumentedOrderAndWaitsForEveryRequest) {
    auto journal = std::make_shared<FakeJournal>();
    FakeShadowService service(journal);
    ShadowProperties properties;
    ShadowFailure failure;
    ASSERT_TRUE(CreateShadowCopy(service, L"C:\\", VSS_CTX_APP_ROLLBACK, &properties, &failure));
    EXPECT_EQ(journal->calls, CreationCalls(kPersistentContext));
    EXPECT_EQ(journal->waitLimitMs, kDefaultAsyncLimitMs);
    EXPECT_EQ(journal->addedVolume, L"C:\\");
    EXPECT_EQ(properties.deviceName, journal->deviceName);
    EXPECT_EQ(properties.snapshotId, kFakeSnapshotId);
    EXPECT_EQ(properties.snapshotSetId, kFakeSetId);
}

TEST(ShadowSequence, CompletingWaitsForBackupComplete) {
    auto journal = std::make_shared<FakeJournal>();
    FakeShadowService service(journal);
    ShadowFailure failure;
    ASSERT_TRUE(CompleteShadowBackup(service, VSS_CTX_APP_ROLLBACK, &failure));
    EXPECT_EQ(journal->calls, (Calls{"BackupComplete", "Wait:BackupComplete", "QueryStatus:BackupComplete"}));
}

TEST(ShadowSequence, FailedCompletionIsReportedAndNotAborted) {
    for (const char* failing : {"BackupComplete", "Wait:BackupComplete", "Status:BackupComplete"}) {
        SCOPED_TRACE(failing);
        auto journal = std::make_shared<FakeJournal>();
        journal->failures[failing] = VSS_E_WRITER_NOT_RESPONDING;
        FakeShadowService service(journal);
        ShadowFailure failure;
        EXPECT_FALSE(CompleteShadowBackup(service, VSS_CTX_BACKUP, &failure));
        EXPECT_EQ(failure.code, VSS_E_WRITER_NOT_RESPONDING);
        EXPECT_FALSE(journal->Called("AbortBackup"));
    }
}

struct FailureCase {
    const char* failing;       // journal key that fails
    const char* lastCall;      // last call made before the clean-up
    const char* reportedCall;  // the call the failure names
    bool aborts;               // AbortBackup follows
    bool deletesSet;           // the persistent set already made is deleted
};

const FailureCase kFailureCases[] = {
    {"InitializeCom", "InitializeCom", "CoInitializeEx", false, false},
    {"InitializeSecurity", "InitializeSecurity", "CoInitializeSecurity", false, false},
    {"CreateBackupComponents", "CreateBackupComponents", "CreateVssBackupComponents", false, false},
    {"InitializeForBackup", "InitializeForBackup", "IVssBackupComponents::InitializeForBackup", false, false},
    {"SetContext", "SetContext:", "IVssBackupComponents::SetContext", false, false},
    {"SetBackupState", "SetBackupState:", "IVssBackupComponents::SetBackupState", false, false},
    {"GatherWriterMetadata", "GatherWriterMetadata", "IVssBackupComponents::GatherWriterMetadata", false, false},
    {"Wait:GatherWriterMetadata", "Wait:GatherWriterMetadata",
     "IVssBackupComponents::GatherWriterMetadata (IVssAsync::Wait)", false, false},
    {"StartSnapshotSet", "StartSnapshotSet", "IVssBackupComponents::StartSnapshotSet", false, false},
    {"AddToSnapshotSet", "AddToSnapshotSet", "IVssBackupComponents::AddToSnapshotSet", true, false},
    {"PrepareForBackup", "PrepareForBackup", "IVssBackupComponents::PrepareForBackup", true, false},
    {"Status:PrepareForBackup", "QueryStatus:PrepareForBackup",
     "IVssBackupComponents::PrepareForBackup (final status)", true, false},
    // A failed or late DoSnapshotSet may still have made a persistent copy.
    {"DoSnapshotSet", "DoSnapshotSet", "IVssBackupComponents::DoSnapshotSet", true, true},
    {"Wait:DoSnapshotSet", "Wait:DoSnapshotSet", "IVssBackupComponents::DoSnapshotSet (IVssAsync::Wait)", true, true},
    {"QueryStatus:DoSnapshotSet", "QueryStatus:DoSnapshotSet",
     "IVssBackupComponents::DoSnapshotSet (IVssAsync::QueryStatus)", true, true},
    {"Status:DoSnapshotSet", "QueryStatus:DoSnapshotSet", "IVssBackupComponents::DoSnapshotSet (final status)", true,
     true},
    {"GetSnapshotProperties", "GetSnapshotProperties", "IVssBackupComponents::GetSnapshotProperties", true, true},
};

TEST(ShadowSequence, EachFailureStopsThereNamesTheCallAndCleansUp) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.failing);
        auto journal = std::make_shared<FakeJournal>();
        journal->failures[c.failing] = VSS_E_PROVIDER_VETO;
        FakeShadowService service(journal);
        ShadowProperties properties;
        ShadowFailure failure;
        EXPECT_FALSE(CreateShadowCopy(service, L"D:\\", VSS_CTX_APP_ROLLBACK, &properties, &failure));
        EXPECT_EQ(failure.call, c.reportedCall);
        EXPECT_EQ(failure.code, VSS_E_PROVIDER_VETO);
        EXPECT_TRUE(properties.deviceName.empty());

        std::string last = c.lastCall;
        Calls all = CreationCalls(kPersistentContext);
        if (last == "SetContext:") last = kPersistentContext;
        if (last == "SetBackupState:") last = kCopyBackup;
        Calls expected = CallsThrough(all, last);
        if (c.aborts) expected.push_back("AbortBackup");
        if (c.deletesSet) expected.push_back("DeleteSnapshots:set");
        EXPECT_EQ(journal->calls, expected);
        if (c.deletesSet) EXPECT_EQ(journal->deletedId, kFakeSetId);
    }
}

TEST(ShadowSequence, NonPersistentCopyIsNotDeletedExplicitlyAfterALateFailure) {
    // Releasing the components removes it; DeleteSnapshots is for persistent copies.
    auto journal = std::make_shared<FakeJournal>();
    journal->failures["GetSnapshotProperties"] = E_UNEXPECTED;
    FakeShadowService service(journal);
    ShadowProperties properties;
    ShadowFailure failure;
    EXPECT_FALSE(CreateShadowCopy(service, L"C:\\", VSS_CTX_BACKUP, &properties, &failure));
    EXPECT_EQ(journal->calls.back(), "AbortBackup");
    EXPECT_FALSE(journal->Called("DeleteSnapshots:set"));
}

TEST(ShadowSequence, CancelledRequestIsAFailure) {
    auto journal = std::make_shared<FakeJournal>();
    journal->failures["Status:DoSnapshotSet"] = VSS_S_ASYNC_CANCELLED;
    FakeShadowService service(journal);
    ShadowProperties properties;
    ShadowFailure failure;
    EXPECT_FALSE(CreateShadowCopy(service, L"C:\\", VSS_CTX_BACKUP, &properties, &failure));
    EXPECT_EQ(failure.code, VSS_S_ASYNC_CANCELLED);
    EXPECT_EQ(journal->calls.back(), "AbortBackup");
}

TEST(ShadowSequence, RequestStillRunningAfterTheLimitIsCancelled) {
    for (const char* call : {"GatherWriterMetadata", "PrepareForBackup", "DoSnapshotSet"}) {
        SCOPED_TRACE(call);
        auto journal = std::make_shared<FakeJournal>();
        journal->failures[std::string("Status:") + call] = VSS_S_ASYNC_PENDING;
        FakeShadowService service(journal);
        ShadowProperties properties;
        ShadowFailure failure;
        EXPECT_FALSE(CreateShadowCopy(service, L"C:\\", VSS_CTX_BACKUP, &properties, &failure));
        EXPECT_EQ(failure.call, std::string("IVssBackupComponents::") + call + " (no answer in time)");
        EXPECT_EQ(failure.code, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
        EXPECT_TRUE(journal->Called(std::string("Cancel:") + call));
        EXPECT_TRUE(properties.deviceName.empty());
    }
}

TEST(ShadowSequence, WaitLimitComesFromTheEnvironmentWhenValid) {
    struct Case {
        const wchar_t* value;  // null: unset
        DWORD limitMs;
    } cases[] = {{nullptr, kDefaultAsyncLimitMs}, {L"5", 5000},  {L"3600", 3600000},       {L"0", kDefaultAsyncLimitMs},
                 {L"3601", kDefaultAsyncLimitMs}, {L"5s", kDefaultAsyncLimitMs}, {L"", kDefaultAsyncLimitMs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? testing::PrintToString(std::wstring(c.value)) : "unset");
        SetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", c.value);
        EXPECT_EQ(AsyncLimitMs(), c.limitMs);
    }
    SetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", nullptr);
}

TEST(ShadowSequence, ContextWithoutWritersSkipsTheWriterCalls) {
    // PrepareForBackup and BackupComplete fail in such contexts.
    auto journal = std::make_shared<FakeJournal>();
    FakeShadowService service(journal);
    ShadowProperties properties;
    ShadowFailure failure;
    ASSERT_TRUE(CreateShadowCopy(service, L"C:\\", VSS_CTX_CLIENT_ACCESSIBLE, &properties, &failure));
    ASSERT_TRUE(CompleteShadowBackup(service, VSS_CTX_CLIENT_ACCESSIBLE, &failure));
    EXPECT_EQ(journal->calls,
              (Calls{"InitializeCom", "InitializeSecurity", "CreateBackupComponents", "InitializeForBackup",
                     "SetContext:" + std::to_string(VSS_CTX_CLIENT_ACCESSIBLE), "StartSnapshotSet", "AddToSnapshotSet",
                     "DoSnapshotSet", "Wait:DoSnapshotSet", "QueryStatus:DoSnapshotSet", "GetSnapshotProperties"}));
}

TEST(ShadowSequence, EmptyDeviceNameIsAFailure) {
    auto journal = std::make_shared<FakeJournal>();
    journal->deviceName.clear();
    FakeShadowService service(journal);
    ShadowProperties properties;
    ShadowFailure failure;
    EXPECT_FALSE(CreateShadowCopy(service, L"C:\\", VSS_CTX_CLIENT_ACCESSIBLE, &properties, &failure));
    EXPECT_EQ(failure.call, "IVssBackupComponents::GetSnapshotProperties");
    EXPECT_TRUE(journal->Called("AbortBackup"));
    EXPECT_TRUE(journal->Called("DeleteSnapshots:set"));
}

TEST(ShadowSequence, DeletesOneSnapshotInAnyContext) {
    auto journal = std::make_shared<FakeJournal>();
    FakeShadowService service(journal);
    ShadowFailure failure;
    ASSERT_TRUE(DeleteShadowCopy(service, kFakeSnapshotId, &failure));
    EXPECT_EQ(journal->calls, (Calls{"InitializeCom", "InitializeSecurity", "CreateBackupComponents",
                                     "InitializeForBackup", "SetContext:" + std::to_string(static_cast<LONG>(VSS_CTX_ALL)),
                                     "DeleteSnapshots:snapshot"}));
    EXPECT_EQ(journal->deletedId, kFakeSnapshotId);
}

TEST(ShadowSequence, DeletionThatDeletesNothingFails) {
    auto journal = std::make_shared<FakeJournal>();
    journal->deletedCount = 0;
    FakeShadowService service(journal);
    ShadowFailure failure;
    EXPECT_FALSE(DeleteShadowCopy(service, kFakeSnapshotId, &failure));
    EXPECT_EQ(failure.code, VSS_E_OBJECT_NOT_FOUND);
}

TEST(ShadowSequence, FailedDeletionNamesTheCall) {
    auto journal = std::make_shared<FakeJournal>();
    journal->failures["DeleteSnapshots"] = VSS_E_OBJECT_NOT_FOUND;
    FakeShadowService service(journal);
    ShadowFailure failure;
    EXPECT_FALSE(DeleteShadowCopy(service, kFakeSnapshotId, &failure));
    EXPECT_EQ(failure.call, "IVssBackupComponents::DeleteSnapshots");
    EXPECT_EQ(failure.code, VSS_E_OBJECT_NOT_FOUND);
}

TEST(VolumeRoot, AcceptsOnlyADriveLetterWithColon) {
    struct Case {
        const wchar_t* text;
        const wchar_t* root;  // null: refused
    } cases[] = {
        {L"C:", L"C:\\"}, {L"c:", L"C:\\"}, {L"z:\\", L"Z:\\"}, {L"cd", nullptr}, {L"C", nullptr},
        {L"", nullptr}, {L"1:", nullptr}, {L"C:\\x", nullptr}, {L"C:/", nullptr}, {L"\\\\server\\share", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        std::wstring root;
        EXPECT_EQ(VolumeRootFromText(c.text, &root), c.root != nullptr);
        if (c.root) EXPECT_EQ(root, c.root);
    }
}

TEST(GuidText, RoundTripsAndRefusesMalformedIds) {
    EXPECT_EQ(GuidText(kFakeSnapshotId), "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F}");
    GUID parsed;
    ASSERT_TRUE(ParseGuid(L"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeee0f}", &parsed));
    EXPECT_EQ(parsed, kFakeSnapshotId);
    ASSERT_TRUE(ParseGuid(L"{11111111-2222-3333-4444-555555555555}", &parsed));
    EXPECT_EQ(parsed, kFakeSetId);
    for (const wchar_t* bad : {L"", L"{}", L"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F",
                               L"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F", L"{AAAAAAAA-BBBB-CCCC-DDDDEEEEEEEEEE0F0}",
                               L"{AAAAAAAG-BBBB-CCCC-DDDD-EEEEEEEEEE0F}", L"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEE0F} "}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(bad)));
        EXPECT_FALSE(ParseGuid(bad, &parsed));
    }
}

TEST(HresultText, GivesHexNameAndMeaning) {
    EXPECT_EQ(DescribeHresult(E_NOTIMPL).rfind("0x80004001 E_NOTIMPL (", 0), 0u);
    EXPECT_EQ(DescribeHresult(VSS_E_PROVIDER_VETO).rfind("0x80042306 VSS_E_PROVIDER_VETO (", 0), 0u);
    EXPECT_EQ(DescribeHresult(VSS_S_ASYNC_CANCELLED).rfind("0x0004230B VSS_S_ASYNC_CANCELLED (", 0), 0u);
    // Codes outside the table still give hex and some meaning in parentheses.
    std::string other = DescribeHresult(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(other.rfind("0x80070002 (", 0), 0u) << other;
    EXPECT_EQ(other.back(), ')');
    for (char c : other) EXPECT_TRUE(c >= 32 && c < 127) << other;
}

TEST(FailureReport, NamesWhatFailedTheCallAndTheCode) {
    std::string text = FailureReport("Could not do it", {"IVssBackupComponents::DoSnapshotSet", VSS_E_PROVIDER_VETO});
    EXPECT_EQ(text,
              "ERROR: Could not do it\nFailed call: IVssBackupComponents::DoSnapshotSet\nHRESULT: " +
                  DescribeHresult(VSS_E_PROVIDER_VETO));
}

}  // namespace
