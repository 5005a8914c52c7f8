#pragma once
#include <windows.h>
#include <vss.h>
#include <memory>
#include <string>

// A running asynchronous request of the shadow copy service.
class ShadowAsync {
public:
    virtual ~ShadowAsync() = default;
    // Waits until the request ends or limitMs passed; a request still running
    // then shows as VSS_S_ASYNC_PENDING in QueryStatus.
    virtual HRESULT Wait(DWORD limitMs) = 0;
    // The request's own result once it has ended (VSS_S_ASYNC_FINISHED on success).
    virtual HRESULT QueryStatus(HRESULT* status) = 0;
    virtual HRESULT Cancel() = 0;
};
using ShadowAsyncPtr = std::unique_ptr<ShadowAsync>;

// What we keep of a shadow copy's properties.
struct ShadowProperties {
    VSS_ID snapshotId = GUID_NULL;
    VSS_ID snapshotSetId = GUID_NULL;
    std::wstring deviceName;      // \\?\GLOBALROOT\Device\HarddiskVolumeShadowCopyN
    std::wstring originalVolume;  // as the service names it, e.g. \\?\Volume{...}\ (path)
};

// The calls we make on the shadow copy service, one method per call, so that
// the order of the calls and their error paths can be tested with a fake.
// One object stands for one backup components object and the COM set-up of
// the calling thread; destroying it releases both.
class ShadowService {
public:
    virtual ~ShadowService() = default;
    virtual HRESULT InitializeCom() = 0;          // CoInitializeEx
    virtual HRESULT InitializeSecurity() = 0;     // CoInitializeSecurity
    virtual HRESULT CreateBackupComponents() = 0; // CreateVssBackupComponents
    virtual HRESULT InitializeForBackup() = 0;
    virtual HRESULT SetContext(LONG context) = 0;
    virtual HRESULT SetBackupState(VSS_BACKUP_TYPE type) = 0;
    virtual HRESULT GatherWriterMetadata(ShadowAsyncPtr* async) = 0;
    virtual HRESULT StartSnapshotSet(VSS_ID* setId) = 0;
    virtual HRESULT AddToSnapshotSet(const std::wstring& volume, VSS_ID* snapshotId) = 0;
    virtual HRESULT PrepareForBackup(ShadowAsyncPtr* async) = 0;
    virtual HRESULT DoSnapshotSet(ShadowAsyncPtr* async) = 0;
    virtual HRESULT GetSnapshotProperties(const VSS_ID& snapshotId, ShadowProperties* properties) = 0;
    virtual HRESULT BackupComplete(ShadowAsyncPtr* async) = 0;
    virtual HRESULT AbortBackup() = 0;
    virtual HRESULT DeleteSnapshots(const VSS_ID& id, VSS_OBJECT_TYPE type, LONG* deleted) = 0;
};
using ShadowServicePtr = std::unique_ptr<ShadowService>;
