#include "snaptools/vss_service.h"

#include <objbase.h>
#include <vsbackup.h>
#include <vsserror.h>

#include "win32/handles.h"

namespace {

class VssAsync : public ShadowAsync {
public:
    explicit VssAsync(IVssAsync* async) : async_(async) {}
    HRESULT Wait() override { return async_->Wait(INFINITE); }
    HRESULT QueryStatus(HRESULT* status) override { return async_->QueryStatus(status, nullptr); }

private:
    ComPtr<IVssAsync> async_;
};

HRESULT Started(HRESULT hr, IVssAsync* raw, ShadowAsyncPtr* async) {
    if (SUCCEEDED(hr) && raw) *async = std::make_unique<VssAsync>(raw);
    else if (raw) raw->Release();
    return hr;
}

using CreateComponentsFunction = HRESULT(WINAPI*)(IVssBackupComponents**);
using FreePropertiesFunction = void(WINAPI*)(VSS_SNAPSHOT_PROP*);

// The plain export names exist from Vista on; older systems export only the
// C++ names, so both are tried.
#ifdef _WIN64
const char kMangledCreate[] = "?CreateVssBackupComponents@@YAJPEAPEAVIVssBackupComponents@@@Z";
#else
const char kMangledCreate[] = "?CreateVssBackupComponents@@YGJPAPAVIVssBackupComponents@@@Z";
#endif

template <typename Function>
Function FindExport(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void FreeString(VSS_PWSZ text) {
    if (text) CoTaskMemFree(text);
}

class VssShadowService : public ShadowService {
public:
    ~VssShadowService() override {
        components_.Reset();
        if (comInitialized_) CoUninitialize();
    }

    HRESULT InitializeCom() override {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (hr == RPC_E_CHANGED_MODE) return S_FALSE;  // the host set up COM its own way: use that
        if (SUCCEEDED(hr)) comInitialized_ = true;
        return hr;
    }

    HRESULT InitializeSecurity() override {
        // The service calls back into us; backup requestors need identify-level
        // impersonation and packet privacy.
        HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                          RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_DYNAMIC_CLOAKING, nullptr);
        if (hr == RPC_E_TOO_LATE) return S_FALSE;  // a host process set it already
        return hr;
    }

    HRESULT CreateBackupComponents() override {
        vssapi_.Reset(LoadLibraryW(L"vssapi.dll"));
        if (!vssapi_) return HRESULT_FROM_WIN32(GetLastError());
        auto create = FindExport<CreateComponentsFunction>(vssapi_.Get(), "CreateVssBackupComponentsInternal");
        if (!create) create = FindExport<CreateComponentsFunction>(vssapi_.Get(), kMangledCreate);
        if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        freeProperties_ = FindExport<FreePropertiesFunction>(vssapi_.Get(), "VssFreeSnapshotPropertiesInternal");
        if (!freeProperties_)
            freeProperties_ = FindExport<FreePropertiesFunction>(vssapi_.Get(), "VssFreeSnapshotProperties");
        HRESULT hr = create(components_.Receive());
        if (SUCCEEDED(hr) && !components_) hr = E_POINTER;
        return hr;
    }

    HRESULT InitializeForBackup() override { return components_->InitializeForBackup(nullptr); }
    HRESULT SetContext(LONG context) override { return components_->SetContext(context); }
    HRESULT SetBackupState(VSS_BACKUP_TYPE type) override {
        return components_->SetBackupState(false, false, type, false);
    }
    HRESULT GatherWriterMetadata(ShadowAsyncPtr* async) override {
        IVssAsync* raw = nullptr;
        return Started(components_->GatherWriterMetadata(&raw), raw, async);
    }
    HRESULT StartSnapshotSet(VSS_ID* setId) override { return components_->StartSnapshotSet(setId); }
    HRESULT AddToSnapshotSet(const std::wstring& volume, VSS_ID* snapshotId) override {
        std::wstring name = volume;
        return components_->AddToSnapshotSet(name.data(), GUID_NULL, snapshotId);
    }
    HRESULT PrepareForBackup(ShadowAsyncPtr* async) override {
        IVssAsync* raw = nullptr;
        return Started(components_->PrepareForBackup(&raw), raw, async);
    }
    HRESULT DoSnapshotSet(ShadowAsyncPtr* async) override {
        IVssAsync* raw = nullptr;
        return Started(components_->DoSnapshotSet(&raw), raw, async);
    }
    HRESULT GetSnapshotProperties(const VSS_ID& snapshotId, ShadowProperties* properties) override {
        VSS_SNAPSHOT_PROP prop = {};
        HRESULT hr = components_->GetSnapshotProperties(snapshotId, &prop);
        if (FAILED(hr)) return hr;
        properties->snapshotId = prop.m_SnapshotId;
        properties->snapshotSetId = prop.m_SnapshotSetId;
        properties->deviceName = prop.m_pwszSnapshotDeviceObject ? prop.m_pwszSnapshotDeviceObject : L"";
        properties->originalVolume = prop.m_pwszOriginalVolumeName ? prop.m_pwszOriginalVolumeName : L"";
        if (freeProperties_) {
            freeProperties_(&prop);
        } else {
            for (VSS_PWSZ text : {prop.m_pwszSnapshotDeviceObject, prop.m_pwszOriginalVolumeName,
                                  prop.m_pwszOriginatingMachine, prop.m_pwszServiceMachine,
                                  prop.m_pwszExposedName, prop.m_pwszExposedPath})
                FreeString(text);
        }
        return hr;
    }
    HRESULT BackupComplete(ShadowAsyncPtr* async) override {
        IVssAsync* raw = nullptr;
        return Started(components_->BackupComplete(&raw), raw, async);
    }
    HRESULT AbortBackup() override { return components_->AbortBackup(); }
    HRESULT DeleteSnapshots(const VSS_ID& id, VSS_OBJECT_TYPE type, LONG* deleted) override {
        VSS_ID nondeleted = GUID_NULL;
        return components_->DeleteSnapshots(id, type, TRUE, deleted, &nondeleted);
    }

private:
    bool comInitialized_ = false;
    // Declared before the components: the library must outlive them.
    UniqueModule vssapi_;
    ComPtr<IVssBackupComponents> components_;
    FreePropertiesFunction freeProperties_ = nullptr;
};

}  // namespace

ShadowServicePtr CreateVssShadowService() { return std::make_unique<VssShadowService>(); }
