#pragma once
// The rules of one backup components object, apart from its COM layout: the
// order of calls, the contexts of each edition, the asynchronous requests and
// the copies they make. Both layouts (XP and later) forward to it.
#include <windows.h>
#include <vss.h>

#include <memory>
#include <string>
#include <vector>

#include "snaptools/vssmodel/copy_store.h"
#include "snaptools/vssmodel/model.h"
#include "win32/handles.h"

namespace vssmodel {

class BackupState;

enum class RequestKind { GatherWriterMetadata, PrepareForBackup, DoSnapshotSet, BackupComplete, GatherWriterStatus };
const char* RequestName(RequestKind kind);

// One asynchronous request; its status is guarded by its state's lock.
class Request {
public:
    Request(std::shared_ptr<BackupState> state, RequestKind kind, HRESULT outcome, bool hangs);

    RequestKind Kind() const { return kind_; }
    HRESULT Status();
    HRESULT Cancel();
    // Waits until the request ends or the time is up; S_OK either way.
    void Wait(DWORD milliseconds);

private:
    friend class BackupState;
    static DWORD WINAPI Worker(void* parameter);
    void Run();

    std::shared_ptr<BackupState> state_;
    RequestKind kind_;
    HRESULT outcome_;   // the final status it will have
    bool hangs_;
    HRESULT status_ = VSS_S_ASYNC_PENDING;
    UniqueKernelHandle ended_;
};

class BackupState : public std::enable_shared_from_this<BackupState> {
public:
    explicit BackupState(Edition edition);

    Edition GetEdition() const { return edition_; }

    HRESULT InitializeForBackup();
    HRESULT SetContext(LONG context);
    HRESULT SetBackupState(VSS_BACKUP_TYPE type);
    HRESULT StartRequest(RequestKind kind, std::shared_ptr<Request>* request);
    HRESULT StartSnapshotSet(VSS_ID* setId);
    HRESULT AddToSnapshotSet(const wchar_t* volume, const VSS_ID& provider, VSS_ID* snapshotId);
    HRESULT GetSnapshotProperties(const VSS_ID& snapshotId, VSS_SNAPSHOT_PROP* properties);
    HRESULT AbortBackup();
    HRESULT DeleteSnapshots(const VSS_ID& id, VSS_OBJECT_TYPE type, LONG* deleted, VSS_ID* nondeleted);
    HRESULT GetWriterMetadataCount(UINT* count);
    HRESULT GetWriterStatusCount(UINT* count);
    HRESULT IsVolumeSupported(const wchar_t* volume, BOOL* supported);
    HRESULT NotModelled(const char* method);

    // The components object itself was released: temporary copies go.
    void ComponentsReleased();

    // Objects (components and requests) of this state that are alive.
    void ObjectCreated();
    LONG ObjectDestroyed();  // the objects left
    LONG LiveObjects();

    // The spy on the creating thread's COM use (see com_objects.cpp); held
    // here so the last object can revoke it.
    void SetSpy(IUnknown* spy) {  // takes a reference of its own
        spy->AddRef();
        spy_ = ComPtr<IUnknown>(spy);
    }
    IUnknown* Spy() const { return spy_.Get(); }

private:
    friend class Request;
    enum class Step { NotYet, Pending, Done, Failed };
    struct Member {  // one volume of the snapshot set
        std::wstring volume;
        GUID snapshotId = GUID_NULL;
        int number = 0;
        bool exists = false;
    };

    class Lock {
    public:
        explicit Lock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
        ~Lock() { ReleaseSRWLockExclusive(lock_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SRWLOCK* lock_;
    };

    // Checks shared by every call that changes the state; under the lock.
    HRESULT CheckReady(const char* method);
    bool WriterContext() const;
    bool Persistent() const { return (context_ & VSS_VOLSNAP_ATTR_PERSISTENT) != 0; }
    // What the model records of one copy of this set.
    CopyRecord RecordOf(const Member& member) const;
    Step& StepOf(RequestKind kind);
    // Runs on the request's worker thread; makes the copies for DoSnapshotSet.
    void Complete(Request& request);
    void RemoveCopy(Member& member);

    Edition edition_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    LONG liveObjects_ = 0;
    bool initialized_ = false;
    bool contextSet_ = false;
    LONG context_ = VSS_CTX_BACKUP;
    bool backupStateSet_ = false;
    Step gather_ = Step::NotYet, prepare_ = Step::NotYet, snapshot_ = Step::NotYet, complete_ = Step::NotYet,
         writerStatus_ = Step::NotYet;
    const char* pending_ = nullptr;  // name of the request in flight
    bool setStarted_ = false;
    bool aborted_ = false;
    bool released_ = false;
    GUID setId_ = GUID_NULL;
    FILETIME created_ = {};
    std::vector<Member> members_;
    ComPtr<IUnknown> spy_;
};

}  // namespace vssmodel
