#pragma once
// The requester interfaces of the shadow copy service as Windows XP has them.
// XP's IVssBackupComponents is an older layout than the one Windows Server
// 2003 and later ship (and the one <vsbackup.h> declares): it lacks
// SetRestoreState, AddNewTarget, SetRangesFilePath, RevertToSnapshot and
// QueryRevertStatus and has RemountReadWrite, so every method after
// InitializeForRestore sits in another slot. SetContext is there but answers
// E_NOTIMPL (XP knows only the backup context). XP's IVssAsync::Wait takes no
// time limit. Declared here in slot order; only the slot order and the
// methods we call matter.
#include <windows.h>
#include <objbase.h>
#include <vss.h>

struct IVssWriterComponentsExt;
struct IVssExamineWriterMetadata;

struct IVssAsyncXp : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Wait() = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryStatus(HRESULT* result, INT* reserved) = 0;
};

struct IVssBackupComponentsXp : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetWriterComponentsCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWriterComponents(UINT writer, IVssWriterComponentsExt** components) = 0;
    virtual HRESULT STDMETHODCALLTYPE InitializeForBackup(BSTR xml) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBackupState(bool selectComponents, bool bootableSystemState,
                                                     VSS_BACKUP_TYPE type, bool partialFileSupport) = 0;
    virtual HRESULT STDMETHODCALLTYPE InitializeForRestore(BSTR xml) = 0;
    virtual HRESULT STDMETHODCALLTYPE GatherWriterMetadata(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWriterMetadataCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWriterMetadata(UINT writer, VSS_ID* instance,
                                                        IVssExamineWriterMetadata** metadata) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeWriterMetadata() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddComponent(VSS_ID instance, VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                   LPCWSTR logicalPath, LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareForBackup(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE AbortBackup() = 0;
    virtual HRESULT STDMETHODCALLTYPE GatherWriterStatus(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWriterStatusCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeWriterStatus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWriterStatus(UINT writer, VSS_ID* instance, VSS_ID* writerId,
                                                      BSTR* name, VSS_WRITER_STATE* state,
                                                      HRESULT* failure) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBackupSucceeded(VSS_ID instance, VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                         LPCWSTR logicalPath, LPCWSTR name, bool succeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBackupOptions(VSS_ID writer, VSS_COMPONENT_TYPE type, LPCWSTR logicalPath,
                                                       LPCWSTR name, LPCWSTR options) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelectedForRestore(VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                            LPCWSTR logicalPath, LPCWSTR name, bool selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRestoreOptions(VSS_ID writer, VSS_COMPONENT_TYPE type, LPCWSTR logicalPath,
                                                        LPCWSTR name, LPCWSTR options) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAdditionalRestores(VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                            LPCWSTR logicalPath, LPCWSTR name, bool additional) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviousBackupStamp(VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                             LPCWSTR logicalPath, LPCWSTR name, LPCWSTR stamp) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveAsXML(BSTR* xml) = 0;
    virtual HRESULT STDMETHODCALLTYPE BackupComplete(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddAlternativeLocationMapping(VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                                    LPCWSTR logicalPath, LPCWSTR name, LPCWSTR path,
                                                                    LPCWSTR filespec, bool recursive,
                                                                    LPCWSTR destination) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddRestoreSubcomponent(VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                             LPCWSTR logicalPath, LPCWSTR name,
                                                             LPCWSTR subLogicalPath, LPCWSTR subName,
                                                             bool repair) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFileRestoreStatus(VSS_ID writer, VSS_COMPONENT_TYPE type,
                                                           LPCWSTR logicalPath, LPCWSTR name,
                                                           VSS_FILE_RESTORE_STATUS status) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreRestore(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostRestore(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetContext(LONG context) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartSnapshotSet(VSS_ID* setId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSnapshotSet(VSS_PWSZ volume, VSS_ID provider, VSS_ID* snapshotId) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoSnapshotSet(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteSnapshots(VSS_ID source, VSS_OBJECT_TYPE type, BOOL force,
                                                      LONG* deleted, VSS_ID* nondeleted) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImportSnapshots(IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemountReadWrite(VSS_ID snapshotId, IVssAsyncXp** async) = 0;
    virtual HRESULT STDMETHODCALLTYPE BreakSnapshotSet(VSS_ID setId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSnapshotProperties(VSS_ID snapshotId, VSS_SNAPSHOT_PROP* properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE Query(VSS_ID queried, VSS_OBJECT_TYPE queriedType, VSS_OBJECT_TYPE returnedType,
                                            IVssEnumObject** objects) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsVolumeSupported(VSS_ID provider, VSS_PWSZ volume, BOOL* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableWriterClasses(const VSS_ID* classes, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableWriterClasses(const VSS_ID* classes, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableWriterInstances(const VSS_ID* instances, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExposeSnapshot(VSS_ID snapshotId, VSS_PWSZ pathFromRoot, LONG attributes,
                                                     VSS_PWSZ expose, VSS_PWSZ* exposed) = 0;
};
