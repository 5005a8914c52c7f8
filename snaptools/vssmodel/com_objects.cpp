/*
 * Builds the COM objects a caller receives for one backup components object, in the XP layout or
 * the later one, and forwards every modelled method to a BackupState shared by the components
 * object and its async requests. CreateComponents makes the state for the current edition,
 * registers a ThreadSpy on the calling thread and hands out XpComponents or VistaComponents. Start
 * then gives out XpAsync or VistaAsync objects for each request, and these share that state. Every
 * components and async object counts itself on the state; when the count reaches zero, ObjectGone
 * revokes the spy if it runs on the creating thread. The spy logs a violation if that thread's
 * last CoUninitialize comes while objects are still alive. FreeProperties frees the strings of a
 * properties structure and reports any that the model did not hand out.
 */
#include "snaptools/vssmodel/com_objects.h"

#include <objbase.h>
#include <vsbackup.h>
#include <vsserror.h>

#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "snaptools/vss_xp.h"
#include "snaptools/vssmodel/backup_state.h"
#include "snaptools/vssmodel/model.h"

namespace vssmodel {

namespace {

// Every method: COM checked, no exception out, one "call" line with the result.
template <typename Body>
HRESULT Guarded(const std::string& method, Body&& body) {
    // Every path through the try or one of the catches assigns hr before it is logged.
    HRESULT hr;
    try {
        // The body runs only when this check succeeds; otherwise the check's failure is the result
        // and the body is skipped.
        hr = CheckComInitialized(method.c_str());
        if (SUCCEEDED(hr)) hr = body();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    // One line per call, written after the result is settled, including when COM was not
    // initialized or an exception was caught.
    LogCall(method.c_str(), hr);
    return hr;
}

// IUnknown for an object that shows one interface. `ownIid` is that
// interface's ID; null for the XP layouts, which nobody asks for by ID.
template <typename Interface>
class ComObject : public Interface {
public:
    explicit ComObject(const IID* ownIid) : ownIid_(ownIid) {}
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // With a null ownIid_ only IID_IUnknown succeeds. The pointer handed out is the Interface
        // subobject, so the caller gets that interface's vtable.
        if (iid == IID_IUnknown || (ownIid_ && iid == *ownIid_)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Interlocked, so AddRef and Release may come from different threads at once.
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = InterlockedDecrement(&references_);
        // The virtual destructor runs the most-derived one, which for components and async objects
        // calls ObjectGone; after the delete only the local count is used.
        if (left == 0) delete this;
        return left;
    }

private:
    const IID* ownIid_;
    // Starts at 1, so the creator owns the first reference: CreateComponents and Start hand out
    // new objects without an AddRef, and the spy's creator releases it explicitly.
    LONG references_ = 1;
};

template <typename Interface, typename Later>
const IID* IidIfSame() {
    // Gives the interface ID only when Interface is the later layout type. For example,
    // IidIfSame<IVssAsyncXp, IVssAsync>() is null, while IidIfSame<IVssAsync, IVssAsync>() is
    // &__uuidof(IVssAsync).
    return std::is_same_v<Interface, Later> ? &__uuidof(Later) : nullptr;
}

// Watches COM on the thread that made a components object: its last
// CoUninitialize must come after every object is released.
class ThreadSpy final : public ComObject<IInitializeSpy> {
public:
    // The state is held weakly because the state keeps the spy through SetSpy, and a strong
    // pointer here would form a cycle. The creating thread is recorded as the only one allowed to
    // revoke.
    explicit ThreadSpy(std::weak_ptr<BackupState> state)
        : ComObject<IInitializeSpy>(&__uuidof(IInitializeSpy)), state_(std::move(state)), thread_(GetCurrentThreadId()) {}

    // Called only after CoRegisterInitializeSpy succeeded; the cookie is what revoking needs.
    void Registered(ULARGE_INTEGER cookie) {
        cookie_ = cookie;
        registered_ = true;
    }

    // Only the registering thread may revoke; elsewhere the spy stays until
    // that thread's last CoUninitialize.
    void RevokeOnOwnThread() {
        // Clearing registered_ before revoking makes a second call, from ObjectGone or from
        // PostUninitialize, return early.
        if (!registered_ || GetCurrentThreadId() != thread_) return;
        registered_ = false;
        // This releases COM's reference, so the spy may be destroyed inside this call; nothing
        // after it touches members.
        CoRevokeInitializeSpy(cookie_);
    }

    HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
    // The initialization result is passed through unchanged.
    HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT result, DWORD, DWORD) override { return result; }
    HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD currentReferences) override {
        // currentReferences counts the thread's initializations before this call. Only 1, the call
        // that ends COM on the thread, is checked.
        if (currentReferences != 1) return S_OK;
        try {
            // If the state is gone, every object that held it is gone too, so there is nothing to
            // report.
            if (auto state = state_.lock()) {
                LONG alive = state->LiveObjects();
                if (alive > 0)
                    LogViolation("CoUninitialize with " + std::to_string(alive) +
                                 " objects alive on the thread that created them");
            }
        } catch (...) {
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD newReferences) override {
        // A count of 0 means COM is down on this thread, so a still-registered spy revokes itself
        // here.
        if (newReferences == 0) RevokeOnOwnThread();  // may delete this: nothing after it
        return S_OK;
    }

private:
    std::weak_ptr<BackupState> state_;
    DWORD thread_;
    ULARGE_INTEGER cookie_ = {};
    bool registered_ = false;
};

// Called by each object as it goes; the last one revokes the spy.
void ObjectGone(BackupState& state) {
    // Returns unless this was the last live object and a spy was stored. Spy() stays null when
    // registration failed in CreateComponents.
    if (state.ObjectDestroyed() != 0 || !state.Spy()) return;
    // Casts back through IInitializeSpy, the type CreateComponents passed to SetSpy, which relies
    // on the stored spy being that ThreadSpy. On another thread, RevokeOnOwnThread does nothing.
    static_cast<ThreadSpy*>(static_cast<IInitializeSpy*>(state.Spy()))->RevokeOnOwnThread();
}

// --- IVssAsync in both layouts ------------------------------------------------

template <typename Base>
class AsyncObject : public ComObject<Base> {
public:
    // name_ reads request_ after the parameter was moved into it. This works only because request_
    // is declared before name_; reordering the members would dereference the moved-from parameter.
    AsyncObject(std::shared_ptr<Request> request, std::shared_ptr<BackupState> state)
        : ComObject<Base>(IidIfSame<Base, IVssAsync>()), request_(std::move(request)), state_(std::move(state)),
          name_(RequestName(request_->Kind())) {
        // The object counts as live until its destructor calls ObjectGone.
        state_->ObjectCreated();
    }
    virtual ~AsyncObject() { ObjectGone(*state_); }

    HRESULT STDMETHODCALLTYPE Cancel() override {
        // Whether cancelling succeeds, and with which result, is decided by the Request under its
        // state's lock.
        return Guarded(name_ + ".Cancel", [&] { return request_->Cancel(); });
    }
    HRESULT STDMETHODCALLTYPE QueryStatus(HRESULT* result, INT* reserved) override {
        // Starts as pending so the log line has a status even when a check fails first.
        HRESULT status = VSS_S_ASYNC_PENDING;
        HRESULT hr = S_OK;
        try {
            hr = CheckComInitialized((name_ + ".QueryStatus").c_str());
            // A null result pointer is a violation; the reserved pointer is optional and, when
            // given, is set to 0.
            if (SUCCEEDED(hr) && !result) hr = Violation(E_INVALIDARG, name_ + ".QueryStatus with a null pointer");
            if (SUCCEEDED(hr)) {
                status = request_->Status();
                *result = status;
                if (reserved) *reserved = 0;
            }
            // Logged here by hand instead of through Guarded so the line also carries the
            // request's status next to the call's result.
            LogLine("call " + name_ + ".QueryStatus " + Hex(static_cast<DWORD>(hr)) +
                    " status=" + Hex(static_cast<DWORD>(status)));
        } catch (...) {
            // An exception skips the log line and gives E_UNEXPECTED.
            hr = E_UNEXPECTED;
        }
        return hr;
    }

protected:
    vssmodel::Edition Edition() const { return state_->GetEdition(); }
    const std::string& Name() const { return name_; }
    // Shared by both layouts; the XP layout always passes INFINITE.
    HRESULT DoWait(DWORD milliseconds) {
        return Guarded(name_ + ".Wait", [&] {
            request_->Wait(milliseconds);
            return S_OK;  // also when the time is up: callers must ask QueryStatus
        });
    }

private:
    std::shared_ptr<Request> request_;
    std::shared_ptr<BackupState> state_;
    std::string name_;
};

class VistaAsync final : public AsyncObject<IVssAsync> {
public:
    using AsyncObject::AsyncObject;
    // The time limit is checked against the state's edition, not the layout, because Server 2003
    // uses the later layout.
    HRESULT STDMETHODCALLTYPE Wait(DWORD milliseconds) override {
        // Server 2003 reserves the time limit: it must be INFINITE.
        if (Edition() == Edition::Server2003 && milliseconds != INFINITE)
            return Guarded(Name() + ".Wait", [&] {
                // Guarded checks COM first, so on a thread without COM that failure is reported
                // instead of this violation.
                return Violation(E_INVALIDARG, Name() + ".Wait with a time limit on Server 2003");
            });
        // On other editions any limit is passed on; Request::Wait returns when the request ends or
        // the time is up.
        return DoWait(milliseconds);
    }
};

class XpAsync final : public AsyncObject<IVssAsyncXp> {
public:
    using AsyncObject::AsyncObject;
    // The XP declaration has no time limit, so the wait has no end.
    HRESULT STDMETHODCALLTYPE Wait() override { return DoWait(INFINITE); }
};

// --- IVssBackupComponents in both layouts -------------------------------------

// The methods both layouts share (`Flag` is bool in the XP declaration,
// boolean in <vsbackup.h>; both are one byte).
template <typename Base, typename AsyncBase, typename AsyncImpl, typename Flag>
class ComponentsObject : public ComObject<Base> {
public:
    explicit ComponentsObject(std::shared_ptr<BackupState> state)
        : ComObject<Base>(IidIfSame<Base, IVssBackupComponents>()), state_(std::move(state)) {
        // Counted as live like the async objects; the destructor undoes this through ObjectGone.
        state_->ObjectCreated();
    }
    // The temporary copies are removed before the count may drop to zero and revoke the spy.
    // Exceptions are swallowed because a destructor must not throw.
    virtual ~ComponentsObject() {
        try {
            state_->ComponentsReleased();
        } catch (...) {
        }
        ObjectGone(*state_);
    }


    // The BSTR argument is ignored; only the state's order of calls is modelled.
    HRESULT STDMETHODCALLTYPE InitializeForBackup(BSTR) override {
        return Guarded("InitializeForBackup", [&] { return state_->InitializeForBackup(); });
    }
    // Only the backup type reaches the state; the three flags are ignored.
    HRESULT STDMETHODCALLTYPE SetBackupState(Flag, Flag, VSS_BACKUP_TYPE type, Flag) override {
        return Guarded("SetBackupState", [&] { return state_->SetBackupState(type); });
    }
    HRESULT STDMETHODCALLTYPE GatherWriterMetadata(AsyncBase** async) override {
        return Start("GatherWriterMetadata", RequestKind::GatherWriterMetadata, async);
    }
    HRESULT STDMETHODCALLTYPE GetWriterMetadataCount(UINT* count) override {
        return Guarded("GetWriterMetadataCount", [&] { return state_->GetWriterMetadataCount(count); });
    }
    // Nothing is held to free: the call only checks COM and logs S_OK. FreeWriterStatus below
    // works the same way.
    HRESULT STDMETHODCALLTYPE FreeWriterMetadata() override {
        return Guarded("FreeWriterMetadata", [&] { return S_OK; });
    }
    HRESULT STDMETHODCALLTYPE PrepareForBackup(AsyncBase** async) override {
        return Start("PrepareForBackup", RequestKind::PrepareForBackup, async);
    }
    HRESULT STDMETHODCALLTYPE AbortBackup() override {
        return Guarded("AbortBackup", [&] { return state_->AbortBackup(); });
    }
    HRESULT STDMETHODCALLTYPE GatherWriterStatus(AsyncBase** async) override {
        return Start("GatherWriterStatus", RequestKind::GatherWriterStatus, async);
    }
    HRESULT STDMETHODCALLTYPE GetWriterStatusCount(UINT* count) override {
        return Guarded("GetWriterStatusCount", [&] { return state_->GetWriterStatusCount(count); });
    }
    HRESULT STDMETHODCALLTYPE FreeWriterStatus() override {
        return Guarded("FreeWriterStatus", [&] { return S_OK; });
    }
    HRESULT STDMETHODCALLTYPE BackupComplete(AsyncBase** async) override {
        return Start("BackupComplete", RequestKind::BackupComplete, async);
    }
    HRESULT STDMETHODCALLTYPE SetContext(LONG context) override {
        return Guarded("SetContext", [&] { return state_->SetContext(context); });
    }
    HRESULT STDMETHODCALLTYPE StartSnapshotSet(VSS_ID* setId) override {
        return Guarded("StartSnapshotSet", [&] { return state_->StartSnapshotSet(setId); });
    }
    HRESULT STDMETHODCALLTYPE AddToSnapshotSet(VSS_PWSZ volume, VSS_ID provider, VSS_ID* snapshotId) override {
        return Guarded("AddToSnapshotSet", [&] { return state_->AddToSnapshotSet(volume, provider, snapshotId); });
    }
    HRESULT STDMETHODCALLTYPE DoSnapshotSet(AsyncBase** async) override {
        return Start("DoSnapshotSet", RequestKind::DoSnapshotSet, async);
    }
    // The force flag is ignored.
    HRESULT STDMETHODCALLTYPE DeleteSnapshots(VSS_ID id, VSS_OBJECT_TYPE type, BOOL, LONG* deleted,
                                              VSS_ID* nondeleted) override {
        return Guarded("DeleteSnapshots", [&] { return state_->DeleteSnapshots(id, type, deleted, nondeleted); });
    }
    HRESULT STDMETHODCALLTYPE GetSnapshotProperties(VSS_ID snapshotId, VSS_SNAPSHOT_PROP* properties) override {
        return Guarded("GetSnapshotProperties", [&] { return state_->GetSnapshotProperties(snapshotId, properties); });
    }
    // The provider ID is ignored; only the volume reaches the state.
    HRESULT STDMETHODCALLTYPE IsVolumeSupported(VSS_ID, VSS_PWSZ volume, BOOL* supported) override {
        return Guarded("IsVolumeSupported", [&] { return state_->IsVolumeSupported(volume, supported); });
    }

    // Restore, components and exposure are outside what the model does.
    HRESULT STDMETHODCALLTYPE GetWriterComponentsCount(UINT*) override { return Stub("GetWriterComponentsCount"); }
    HRESULT STDMETHODCALLTYPE GetWriterComponents(UINT, IVssWriterComponentsExt**) override {
        return Stub("GetWriterComponents");
    }
    HRESULT STDMETHODCALLTYPE InitializeForRestore(BSTR) override { return Stub("InitializeForRestore"); }
    HRESULT STDMETHODCALLTYPE GetWriterMetadata(UINT, VSS_ID*, IVssExamineWriterMetadata**) override {
        return Stub("GetWriterMetadata");
    }
    HRESULT STDMETHODCALLTYPE AddComponent(VSS_ID, VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR) override {
        return Stub("AddComponent");
    }
    HRESULT STDMETHODCALLTYPE GetWriterStatus(UINT, VSS_ID*, VSS_ID*, BSTR*, VSS_WRITER_STATE*, HRESULT*) override {
        return Stub("GetWriterStatus");
    }
    HRESULT STDMETHODCALLTYPE SetBackupSucceeded(VSS_ID, VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, Flag) override {
        return Stub("SetBackupSucceeded");
    }
    HRESULT STDMETHODCALLTYPE SetBackupOptions(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, LPCWSTR) override {
        return Stub("SetBackupOptions");
    }
    HRESULT STDMETHODCALLTYPE SetSelectedForRestore(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, Flag) override {
        return Stub("SetSelectedForRestore");
    }
    HRESULT STDMETHODCALLTYPE SetRestoreOptions(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, LPCWSTR) override {
        return Stub("SetRestoreOptions");
    }
    HRESULT STDMETHODCALLTYPE SetAdditionalRestores(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, Flag) override {
        return Stub("SetAdditionalRestores");
    }
    HRESULT STDMETHODCALLTYPE SetPreviousBackupStamp(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, LPCWSTR) override {
        return Stub("SetPreviousBackupStamp");
    }
    HRESULT STDMETHODCALLTYPE SaveAsXML(BSTR*) override { return Stub("SaveAsXML"); }
    HRESULT STDMETHODCALLTYPE AddAlternativeLocationMapping(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, LPCWSTR,
                                                            LPCWSTR, Flag, LPCWSTR) override {
        return Stub("AddAlternativeLocationMapping");
    }
    HRESULT STDMETHODCALLTYPE AddRestoreSubcomponent(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR,
                                                     Flag) override {
        return Stub("AddRestoreSubcomponent");
    }
    HRESULT STDMETHODCALLTYPE SetFileRestoreStatus(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR,
                                                   VSS_FILE_RESTORE_STATUS) override {
        return Stub("SetFileRestoreStatus");
    }
    HRESULT STDMETHODCALLTYPE PreRestore(AsyncBase**) override { return Stub("PreRestore"); }
    HRESULT STDMETHODCALLTYPE PostRestore(AsyncBase**) override { return Stub("PostRestore"); }
    HRESULT STDMETHODCALLTYPE ImportSnapshots(AsyncBase**) override { return Stub("ImportSnapshots"); }
    HRESULT STDMETHODCALLTYPE BreakSnapshotSet(VSS_ID) override { return Stub("BreakSnapshotSet"); }
    HRESULT STDMETHODCALLTYPE Query(VSS_ID, VSS_OBJECT_TYPE, VSS_OBJECT_TYPE, IVssEnumObject**) override {
        return Stub("Query");
    }
    HRESULT STDMETHODCALLTYPE DisableWriterClasses(const VSS_ID*, UINT) override {
        return Stub("DisableWriterClasses");
    }
    HRESULT STDMETHODCALLTYPE EnableWriterClasses(const VSS_ID*, UINT) override { return Stub("EnableWriterClasses"); }
    HRESULT STDMETHODCALLTYPE DisableWriterInstances(const VSS_ID*, UINT) override {
        return Stub("DisableWriterInstances");
    }
    HRESULT STDMETHODCALLTYPE ExposeSnapshot(VSS_ID, VSS_PWSZ, LONG, VSS_PWSZ, VSS_PWSZ*) override {
        return Stub("ExposeSnapshot");
    }

protected:
    // Each method the model does not cover still goes through the COM check and the call log; its
    // name goes to NotModelled, which decides the result.
    HRESULT Stub(const char* method) {
        return Guarded(method, [&] { return state_->NotModelled(method); });
    }

private:
    // This is the common path of the five requests. The state checks the order of steps and
    // creates the Request; only then is an async object made.
    HRESULT Start(const char* method, RequestKind kind, AsyncBase** async) {
        return Guarded(method, [&]() -> HRESULT {
            // A null out pointer is a violation, reported before anything is written or started.
            if (!async) return Violation(E_INVALIDARG, std::string(method) + " with a null pointer");
            *async = nullptr;
            std::shared_ptr<Request> request;
            HRESULT hr = state_->StartRequest(kind, &request);
            // On failure *async stays null, as set above, and no async object exists.
            if (FAILED(hr)) return hr;
            *async = new AsyncImpl(request, state_);
            return S_OK;
        });
    }

    std::shared_ptr<BackupState> state_;
};

// The later layout uses the boolean flags and answers for its own IID as well as IUnknown.
class VistaComponents final : public ComponentsObject<IVssBackupComponents, IVssAsync, VistaAsync, boolean> {
public:
    using ComponentsObject::ComponentsObject;
    // Methods that exist only in the later layout are stubs as well.
    HRESULT STDMETHODCALLTYPE SetRestoreState(VSS_RESTORE_TYPE) override { return Stub("SetRestoreState"); }
    HRESULT STDMETHODCALLTYPE AddNewTarget(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, boolean,
                                           LPCWSTR) override {
        return Stub("AddNewTarget");
    }
    HRESULT STDMETHODCALLTYPE SetRangesFilePath(VSS_ID, VSS_COMPONENT_TYPE, LPCWSTR, LPCWSTR, UINT,
                                                LPCWSTR) override {
        return Stub("SetRangesFilePath");
    }
    HRESULT STDMETHODCALLTYPE RevertToSnapshot(VSS_ID, BOOL) override { return Stub("RevertToSnapshot"); }
    HRESULT STDMETHODCALLTYPE QueryRevertStatus(VSS_PWSZ, IVssAsync**) override { return Stub("QueryRevertStatus"); }
};

// The XP layout uses bool flags and answers only for IUnknown.
class XpComponents final : public ComponentsObject<IVssBackupComponentsXp, IVssAsyncXp, XpAsync, bool> {
public:
    using ComponentsObject::ComponentsObject;
    HRESULT STDMETHODCALLTYPE RemountReadWrite(VSS_ID, IVssAsyncXp**) override { return Stub("RemountReadWrite"); }
};

}  // namespace

// exportName is the name logged for this call and used in its violation messages.
HRESULT CreateComponents(const char* exportName, void** components) {
    return Guarded(exportName, [&]() -> HRESULT {
        if (!components) return Violation(E_INVALIDARG, std::string(exportName) + " with a null pointer");
        *components = nullptr;
        // The edition is read once; it picks the layout and is stored in the state for checks such
        // as the Server 2003 wait rule.
        Edition edition = CurrentEdition();
        auto state = std::make_shared<BackupState>(edition);
        // The spy first: once an object exists, it must be watched.
        ThreadSpy* spy = new ThreadSpy(state);
        ULARGE_INTEGER cookie = {};
        // A failed registration is only logged. The objects still work without a spy, and Spy()
        // stays null, so ObjectGone skips revoking.
        if (SUCCEEDED(CoRegisterInitializeSpy(spy, &cookie))) {
            spy->Registered(cookie);
            state->SetSpy(static_cast<IInitializeSpy*>(spy));
        } else {
            LogLine("error CoRegisterInitializeSpy failed");
        }
        // This drops the creation reference. A registered spy lives on COM's reference and the one
        // SetSpy took; an unregistered spy has no other owner and is deleted here.
        spy->Release();
        // The object is cast to its layout's interface before going into void*, so the caller
        // receives that interface's pointer.
        if (edition == Edition::Xp)
            *components = static_cast<IVssBackupComponentsXp*>(new XpComponents(state));
        else
            *components = static_cast<IVssBackupComponents*>(new VistaComponents(state));
        return S_OK;
    });
}

void FreeProperties(const char* exportName, VSS_SNAPSHOT_PROP* properties) {
    // Never throws: any exception, including one from logging, is swallowed.
    try {
        if (!properties) {
            LogViolation(std::string(exportName) + " with a null pointer");
        } else {
            // Members stay as they are, so a second free of the same
            // structure shows as strings the model did not hand out.
            int unknown = 0;
            // Checks the six string members; null ones are skipped, and FreeString returns false
            // for strings the model did not hand out.
            for (VSS_PWSZ text : {properties->m_pwszSnapshotDeviceObject, properties->m_pwszOriginalVolumeName,
                                  properties->m_pwszOriginatingMachine, properties->m_pwszServiceMachine,
                                  properties->m_pwszExposedName, properties->m_pwszExposedPath})
                if (text && !FreeString(text)) ++unknown;
            // Unknown strings are counted and reported together in one violation, for example "of
            // 2 strings the model did not hand out".
            if (unknown > 0)
                LogViolation(std::string(exportName) + " of " + std::to_string(unknown) +
                             " strings the model did not hand out (freed twice?)");
        }
        // S_OK is logged even for a null pointer or unknown strings, which are reported separately
        // as violations.
        LogCall(exportName, S_OK);
    } catch (...) {
    }
}

}  // namespace vssmodel
