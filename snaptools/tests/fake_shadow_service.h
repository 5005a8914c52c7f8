#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vsserror.h>

#include "snaptools/shadow_service.h"

// Records every call on the service, and on its asynchronous requests, in one
// journal shared with the test (it outlives the fake). Fails the calls named
// in `failures`; for asynchronous calls "Wait:X" and "QueryStatus:X" fail the
// wait or the status query, "Status:X" sets the final status (VSS_S_ASYNC_PENDING
// for a request that does not end in time).
struct FakeJournal {
    std::vector<std::string> calls;
    std::map<std::string, HRESULT> failures;
    std::wstring deviceName = L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy7";
    LONG deletedCount = 1;
    std::wstring addedVolume;
    VSS_ID deletedId = GUID_NULL;
    int alive = 0;
    DWORD waitLimitMs = 0;  // the limit of the last wait

    HRESULT Result(const std::string& call, HRESULT otherwise = S_OK) const {
        auto found = failures.find(call);
        return found == failures.end() ? otherwise : found->second;
    }
    bool Called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
};

// Fixed IDs, so tests can name them.
inline const VSS_ID kFakeSetId = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
inline const VSS_ID kFakeSnapshotId = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x0F}};

class FakeAsync : public ShadowAsync {
public:
    FakeAsync(std::shared_ptr<FakeJournal> journal, std::string call) : journal_(std::move(journal)), call_(std::move(call)) {}
    HRESULT Wait(DWORD limitMs) override {
        journal_->calls.push_back("Wait:" + call_);
        journal_->waitLimitMs = limitMs;
        return journal_->Result("Wait:" + call_);
    }
    HRESULT Cancel() override {
        journal_->calls.push_back("Cancel:" + call_);
        return S_OK;
    }
    HRESULT QueryStatus(HRESULT* status) override {
        journal_->calls.push_back("QueryStatus:" + call_);
        *status = journal_->Result("Status:" + call_, VSS_S_ASYNC_FINISHED);
        return journal_->Result("QueryStatus:" + call_);
    }

private:
    std::shared_ptr<FakeJournal> journal_;
    std::string call_;
};

class FakeShadowService : public ShadowService {
public:
    explicit FakeShadowService(std::shared_ptr<FakeJournal> journal) : journal_(std::move(journal)) { ++journal_->alive; }
    ~FakeShadowService() override {
        journal_->calls.push_back("Release");
        --journal_->alive;
    }

    HRESULT InitializeCom() override { return Plain("InitializeCom"); }
    HRESULT InitializeSecurity() override { return Plain("InitializeSecurity"); }
    HRESULT CreateBackupComponents() override { return Plain("CreateBackupComponents"); }
    HRESULT InitializeForBackup() override { return Plain("InitializeForBackup"); }
    HRESULT SetContext(LONG context) override { return Plain("SetContext:" + std::to_string(context), "SetContext"); }
    HRESULT SetBackupState(VSS_BACKUP_TYPE type) override {
        return Plain("SetBackupState:" + std::to_string(type), "SetBackupState");
    }
    HRESULT GatherWriterMetadata(ShadowAsyncPtr* async) override { return Async("GatherWriterMetadata", async); }
    HRESULT StartSnapshotSet(VSS_ID* setId) override {
        *setId = kFakeSetId;
        return Plain("StartSnapshotSet");
    }
    HRESULT AddToSnapshotSet(const std::wstring& volume, VSS_ID* snapshotId) override {
        journal_->addedVolume = volume;
        *snapshotId = kFakeSnapshotId;
        return Plain("AddToSnapshotSet");
    }
    HRESULT PrepareForBackup(ShadowAsyncPtr* async) override { return Async("PrepareForBackup", async); }
    HRESULT DoSnapshotSet(ShadowAsyncPtr* async) override { return Async("DoSnapshotSet", async); }
    HRESULT GetSnapshotProperties(const VSS_ID& snapshotId, ShadowProperties* properties) override {
        HRESULT hr = Plain("GetSnapshotProperties");
        if (FAILED(hr)) return hr;
        properties->snapshotId = snapshotId;
        properties->snapshotSetId = kFakeSetId;
        properties->deviceName = journal_->deviceName;
        properties->originalVolume = L"\\\\?\\Volume{00000000-0000-0000-0000-000000000001}\\";
        return S_OK;
    }
    HRESULT BackupComplete(ShadowAsyncPtr* async) override { return Async("BackupComplete", async); }
    HRESULT AbortBackup() override { return Plain("AbortBackup"); }
    HRESULT DeleteSnapshots(const VSS_ID& id, VSS_OBJECT_TYPE type, LONG* deleted) override {
        journal_->deletedId = id;
        std::string call = type == VSS_OBJECT_SNAPSHOT_SET ? "DeleteSnapshots:set" : "DeleteSnapshots:snapshot";
        HRESULT hr = Plain(call, "DeleteSnapshots");
        *deleted = SUCCEEDED(hr) ? journal_->deletedCount : 0;
        return hr;
    }

private:
    HRESULT Plain(const std::string& entry, const std::string& name = {}) {
        journal_->calls.push_back(entry);
        return journal_->Result(name.empty() ? entry : name);
    }
    HRESULT Async(const std::string& call, ShadowAsyncPtr* async) {
        journal_->calls.push_back(call);
        HRESULT hr = journal_->Result(call);
        if (SUCCEEDED(hr)) *async = std::make_unique<FakeAsync>(journal_, call);
        return hr;
    }

    std::shared_ptr<FakeJournal> journal_;
};
