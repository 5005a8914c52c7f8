#include "snaptools/vssmodel/backup_state.h"

#include <vsserror.h>

#include "snaptools/vssmodel/copy_store.h"

namespace vssmodel {

namespace {

// The provider the model's copies report; AddToSnapshotSet takes it or GUID_NULL.
// VSS_CTX_ALL is an unsigned enumerator; contexts travel as LONG.
const LONG kContextAll = static_cast<LONG>(VSS_CTX_ALL);

const GUID kModelProvider = {0x76a55e00, 0x7e57, 0x4d0d, {0x9a, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

bool KnownContext(LONG context) {
    switch (context) {
        case VSS_CTX_BACKUP:
        case VSS_CTX_FILE_SHARE_BACKUP:
        case VSS_CTX_NAS_ROLLBACK:
        case VSS_CTX_APP_ROLLBACK:
        case VSS_CTX_CLIENT_ACCESSIBLE:
        case VSS_CTX_CLIENT_ACCESSIBLE_WRITERS:
        case kContextAll:
            return true;
        default:
            return false;
    }
}

// Client editions have no file share, NAS rollback or client accessible
// copies with writers.
bool ContextSupported(Edition edition, LONG context) {
    if (edition != Edition::Client) return true;
    return context == VSS_CTX_BACKUP || context == VSS_CTX_APP_ROLLBACK || context == VSS_CTX_CLIENT_ACCESSIBLE ||
           context == kContextAll;
}

std::string DriveText(const std::wstring& volume) { return Narrow(volume.substr(0, 2)); }

// "X:\" of a drive letter, upper case; false for any other form.
bool DriveRoot(const wchar_t* text, std::wstring* root) {
    if (!text || wcslen(text) != 3 || text[1] != L':' || text[2] != L'\\') return false;
    wchar_t letter = text[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    if (letter < L'A' || letter > L'Z') return false;
    *root = std::wstring(1, letter) + L":\\";
    return true;
}

bool DriveExists(const std::wstring& root) {
    UINT type = GetDriveTypeW(root.c_str());
    return type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN && GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void LogCreate(const GUID& id, int number, bool persistent, const std::wstring& volume) {
    LogLine("create " + GuidText(id) + " " + std::to_string(number) + (persistent ? " persistent " : " temporary ") +
            DriveText(volume));
}

// Fills the properties; on failure frees what it allocated.
HRESULT FillProperties(const CopyRecord& copy, VSS_SNAPSHOT_PROP* properties) {
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = L"";
    DWORD size = ARRAYSIZE(computer);
    GetComputerNameW(computer, &size);
    VSS_SNAPSHOT_PROP filled = {};
    filled.m_SnapshotId = copy.snapshotId;
    filled.m_SnapshotSetId = copy.setId;
    filled.m_lSnapshotsCount = copy.setCount;
    filled.m_pwszSnapshotDeviceObject = AllocateString(DeviceName(copy.number));
    filled.m_pwszOriginalVolumeName = AllocateString(VolumeGuidName(copy.volume));
    filled.m_pwszOriginatingMachine = AllocateString(computer);
    filled.m_pwszServiceMachine = AllocateString(computer);
    filled.m_ProviderId = kModelProvider;
    filled.m_lSnapshotAttributes = SnapshotAttributes(copy.context);
    ULARGE_INTEGER created;
    created.LowPart = copy.created.dwLowDateTime;
    created.HighPart = copy.created.dwHighDateTime;
    filled.m_tsCreationTimestamp = static_cast<VSS_TIMESTAMP>(created.QuadPart);
    filled.m_eStatus = VSS_SS_CREATED;
    if (!filled.m_pwszSnapshotDeviceObject || !filled.m_pwszOriginalVolumeName || !filled.m_pwszOriginatingMachine ||
        !filled.m_pwszServiceMachine) {
        for (VSS_PWSZ text : {filled.m_pwszSnapshotDeviceObject, filled.m_pwszOriginalVolumeName,
                              filled.m_pwszOriginatingMachine, filled.m_pwszServiceMachine})
            if (text) FreeString(text);
        return E_OUTOFMEMORY;
    }
    *properties = filled;
    return S_OK;
}

struct WorkerStart {
    std::shared_ptr<Request> request;
    HMODULE module;
};

}  // namespace

const char* RequestName(RequestKind kind) {
    switch (kind) {
        case RequestKind::GatherWriterMetadata: return "GatherWriterMetadata";
        case RequestKind::PrepareForBackup: return "PrepareForBackup";
        case RequestKind::DoSnapshotSet: return "DoSnapshotSet";
        case RequestKind::BackupComplete: return "BackupComplete";
        case RequestKind::GatherWriterStatus: return "GatherWriterStatus";
    }
    return "?";
}

// --- Request -----------------------------------------------------------------

Request::Request(std::shared_ptr<BackupState> state, RequestKind kind, HRESULT outcome, bool hangs)
    : state_(std::move(state)), kind_(kind), outcome_(outcome), hangs_(hangs),
      ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

HRESULT Request::Status() {
    BackupState::Lock lock(&state_->lock_);
    return status_;
}

HRESULT Request::Cancel() {
    BackupState::Lock lock(&state_->lock_);
    if (status_ == VSS_S_ASYNC_PENDING) {
        status_ = VSS_S_ASYNC_CANCELLED;
        state_->StepOf(kind_) = BackupState::Step::Failed;
        state_->pending_ = nullptr;
        SetEvent(ended_.Get());
        return S_OK;
    }
    return status_ == VSS_S_ASYNC_CANCELLED ? VSS_S_ASYNC_CANCELLED : VSS_S_ASYNC_FINISHED;
}

void Request::Wait(DWORD milliseconds) { WaitForSingleObject(ended_.Get(), milliseconds); }

DWORD WINAPI Request::Worker(void* parameter) {
    HMODULE module = static_cast<WorkerStart*>(parameter)->module;
    {
        std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
        try {
            start->request->Run();
        } catch (...) {
            LogLine(std::string("error ") + RequestName(start->request->kind_) + " worker failed");
        }
    }
    // The worker held the module loaded; it lets go as its last act.
    FreeLibraryAndExitThread(module, 0);
}

void Request::Run() {
    // Requests end a little later, like the service's do; a cancel ends the
    // wait early.
    DWORD delay = 50 + GetTickCount() % 151;
    WaitForSingleObject(ended_.Get(), delay);
    state_->Complete(*this);
}

// --- BackupState -------------------------------------------------------------

BackupState::BackupState(Edition edition) : edition_(edition) {}

void BackupState::ObjectCreated() {
    vssmodel::ObjectCreated();
    InterlockedIncrement(&liveObjects_);
}

LONG BackupState::ObjectDestroyed() {
    LONG left = InterlockedDecrement(&liveObjects_);
    vssmodel::ObjectDestroyed();
    return left;
}

LONG BackupState::LiveObjects() { return InterlockedCompareExchange(&liveObjects_, 0, 0); }

HRESULT BackupState::CheckReady(const char* method) {
    if (!initialized_) return Violation(VSS_E_BAD_STATE, std::string(method) + " before InitializeForBackup");
    if (pending_)
        return Violation(VSS_E_BAD_STATE, std::string(method) + " while " + pending_ + " is pending");
    return S_OK;
}

bool BackupState::WriterContext() const {
    return context_ != kContextAll && (context_ & VSS_VOLSNAP_ATTR_NO_WRITERS) == 0;
}

BackupState::Step& BackupState::StepOf(RequestKind kind) {
    switch (kind) {
        case RequestKind::GatherWriterMetadata: return gather_;
        case RequestKind::PrepareForBackup: return prepare_;
        case RequestKind::DoSnapshotSet: return snapshot_;
        case RequestKind::BackupComplete: return complete_;
        case RequestKind::GatherWriterStatus: break;
    }
    return writerStatus_;
}

HRESULT BackupState::InitializeForBackup() {
    Lock lock(&lock_);
    if (initialized_) return Violation(VSS_E_BAD_STATE, "InitializeForBackup called twice");
    initialized_ = true;
    return S_OK;
}

HRESULT BackupState::SetContext(LONG context) {
    Lock lock(&lock_);
    if (edition_ == Edition::Xp) return Violation(E_NOTIMPL, "SetContext called on XP, which knows only the backup context");
    HRESULT hr = CheckReady("SetContext");
    if (FAILED(hr)) return hr;
    if (contextSet_) return Violation(VSS_E_BAD_STATE, "SetContext called twice");
    if (setStarted_) return Violation(VSS_E_BAD_STATE, "SetContext after StartSnapshotSet");
    if (!KnownContext(context)) return Violation(E_INVALIDARG, "SetContext with unknown context " + Hex(context));
    if (!ContextSupported(edition_, context))
        return Violation(VSS_E_UNSUPPORTED_CONTEXT, "SetContext " + Hex(context) + " not supported on edition " +
                                                        EditionName(edition_));
    contextSet_ = true;
    context_ = context;
    return S_OK;
}

HRESULT BackupState::SetBackupState(VSS_BACKUP_TYPE type) {
    Lock lock(&lock_);
    HRESULT hr = CheckReady("SetBackupState");
    if (FAILED(hr)) return hr;
    if (prepare_ != Step::NotYet) return Violation(VSS_E_BAD_STATE, "SetBackupState after PrepareForBackup");
    if (type < VSS_BT_FULL || type > VSS_BT_OTHER)
        return Violation(E_INVALIDARG, "SetBackupState with backup type " + std::to_string(type));
    backupStateSet_ = true;
    return S_OK;
}

HRESULT BackupState::StartRequest(RequestKind kind, std::shared_ptr<Request>* request) {
    Lock lock(&lock_);
    const std::string name = RequestName(kind);
    HRESULT hr = CheckReady(name.c_str());
    if (FAILED(hr)) return hr;
    if (aborted_ && kind != RequestKind::GatherWriterStatus)
        return Violation(VSS_E_BAD_STATE, name + " after AbortBackup");
    if (kind != RequestKind::GatherWriterStatus && StepOf(kind) != Step::NotYet)
        return Violation(VSS_E_BAD_STATE, name + " called twice");
    HRESULT outcome = VSS_S_ASYNC_FINISHED;
    switch (kind) {
        case RequestKind::GatherWriterMetadata:
            if (setStarted_) return Violation(VSS_E_BAD_STATE, "GatherWriterMetadata after StartSnapshotSet");
            break;
        case RequestKind::PrepareForBackup:
            if (!WriterContext())
                return Violation(VSS_E_BAD_STATE, "PrepareForBackup in context " + Hex(context_) + " without writers");
            if (!backupStateSet_) return Violation(VSS_E_BAD_STATE, "PrepareForBackup before SetBackupState");
            if (members_.empty()) return Violation(VSS_E_BAD_STATE, "PrepareForBackup before AddToSnapshotSet");
            break;
        case RequestKind::DoSnapshotSet:
            if (!setStarted_) return Violation(VSS_E_BAD_STATE, "DoSnapshotSet before StartSnapshotSet");
            if (members_.empty()) return Violation(VSS_E_BAD_STATE, "DoSnapshotSet with no volume in the set");
            if (WriterContext() && prepare_ != Step::Done)
                return Violation(VSS_E_BAD_STATE, "DoSnapshotSet before PrepareForBackup finished");
            if (FaultRequested("veto")) outcome = VSS_E_PROVIDER_VETO;
            else if (FaultRequested("nospace")) outcome = VSS_E_INSUFFICIENT_STORAGE;
            break;
        case RequestKind::BackupComplete:
            if (!WriterContext())
                return Violation(VSS_E_BAD_STATE, "BackupComplete in context " + Hex(context_) + " without writers");
            if (snapshot_ != Step::Done) return Violation(VSS_E_BAD_STATE, "BackupComplete before DoSnapshotSet finished");
            if (FaultRequested("writer-complete")) outcome = VSS_E_UNEXPECTED_WRITER_ERROR;
            break;
        case RequestKind::GatherWriterStatus:
            break;
    }
    bool hangs = FaultRequested("hang-" + name);
    auto made = std::make_shared<Request>(shared_from_this(), kind, outcome, hangs);
    if (!made->ended_) return E_OUTOFMEMORY;
    if (!hangs) {
        // The worker keeps the module loaded until it has ended.
        auto start = std::make_unique<WorkerStart>(WorkerStart{made, nullptr});
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(&Request::Worker), &start->module))
            return E_UNEXPECTED;
        HMODULE module = start->module;
        HANDLE thread = CreateThread(nullptr, 0, &Request::Worker, start.get(), 0, nullptr);
        if (!thread) {
            FreeLibrary(module);
            return E_OUTOFMEMORY;
        }
        start.release();
        CloseHandle(thread);
    }
    StepOf(kind) = Step::Pending;
    pending_ = RequestName(kind);
    *request = std::move(made);
    return S_OK;
}

void BackupState::Complete(Request& request) {
    {
        Lock lock(&lock_);
        if (request.status_ != VSS_S_ASYNC_PENDING) return;  // cancelled
    }
    HRESULT outcome = request.outcome_;
    std::vector<int> numbers;
    if (request.kind_ == RequestKind::DoSnapshotSet && outcome == VSS_S_ASYNC_FINISHED) {
        // The set cannot change while its request is pending, so the copies
        // are made outside the lock.
        for (const Member& member : members_) {
            int number = 0;
            HRESULT hr = MakeVolumeCopy(member.volume, &number);
            if (FAILED(hr)) {
                outcome = hr;
                break;
            }
            numbers.push_back(number);
        }
        if (outcome != VSS_S_ASYNC_FINISHED) {
            for (int number : numbers) RemoveVolumeCopy(number);
            numbers.clear();
        }
    }
    Lock lock(&lock_);
    if (request.status_ != VSS_S_ASYNC_PENDING) {  // cancelled while copying
        for (int number : numbers) RemoveVolumeCopy(number);
        return;
    }
    if (!numbers.empty()) {
        GetSystemTimeAsFileTime(&created_);
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& member = members_[i];
            member.number = numbers[i];
            member.exists = true;
            if (Persistent() && !WriteRecord(RecordOf(member)))
                LogLine("error cannot record " + GuidText(member.snapshotId));
            LogCreate(member.snapshotId, member.number, Persistent(), member.volume);
        }
        // The components object went away while the copy was made.
        if (released_ && !Persistent())
            for (Member& member : members_) RemoveCopy(member);
    }
    StepOf(request.kind_) = outcome == VSS_S_ASYNC_FINISHED ? Step::Done : Step::Failed;
    pending_ = nullptr;
    request.status_ = outcome;
    SetEvent(request.ended_.Get());
}

HRESULT BackupState::StartSnapshotSet(VSS_ID* setId) {
    Lock lock(&lock_);
    HRESULT hr = CheckReady("StartSnapshotSet");
    if (FAILED(hr)) return hr;
    if (!setId) return Violation(E_INVALIDARG, "StartSnapshotSet with a null set ID pointer");
    if (setStarted_) return Violation(VSS_E_SNAPSHOT_SET_IN_PROGRESS, "StartSnapshotSet called twice");
    if (aborted_) return Violation(VSS_E_BAD_STATE, "StartSnapshotSet after AbortBackup");
    if (context_ == kContextAll) return Violation(VSS_E_UNSUPPORTED_CONTEXT, "StartSnapshotSet in context VSS_CTX_ALL");
    if (WriterContext() && gather_ != Step::Done)
        return Violation(VSS_E_BAD_STATE, "StartSnapshotSet before GatherWriterMetadata finished");
    if (FAILED(CoCreateGuid(&setId_))) return E_UNEXPECTED;
    setStarted_ = true;
    *setId = setId_;
    return S_OK;
}

HRESULT BackupState::AddToSnapshotSet(const wchar_t* volume, const VSS_ID& provider, VSS_ID* snapshotId) {
    Lock lock(&lock_);
    HRESULT hr = CheckReady("AddToSnapshotSet");
    if (FAILED(hr)) return hr;
    if (!volume || !snapshotId) return Violation(E_INVALIDARG, "AddToSnapshotSet with a null pointer");
    if (!setStarted_) return Violation(VSS_E_BAD_STATE, "AddToSnapshotSet before StartSnapshotSet");
    if (snapshot_ != Step::NotYet) return Violation(VSS_E_BAD_STATE, "AddToSnapshotSet after DoSnapshotSet");
    if (aborted_) return Violation(VSS_E_BAD_STATE, "AddToSnapshotSet after AbortBackup");
    if (provider != GUID_NULL && provider != kModelProvider)
        return Violation(VSS_E_PROVIDER_NOT_REGISTERED, "AddToSnapshotSet with an unknown provider");
    std::wstring root;
    if (!DriveRoot(volume, &root))
        return Violation(VSS_E_OBJECT_NOT_FOUND, "AddToSnapshotSet volume \"" + Narrow(volume) +
                                                     "\" is not of the form X:\\");
    if (!DriveExists(root)) return VSS_E_OBJECT_NOT_FOUND;  // a missing drive is no broken rule
    for (const Member& member : members_)
        if (member.volume == root)
            return Violation(VSS_E_OBJECT_ALREADY_EXISTS, "AddToSnapshotSet " + DriveText(root) + " twice");
    Member member;
    member.volume = root;
    if (FAILED(CoCreateGuid(&member.snapshotId))) return E_UNEXPECTED;
    members_.push_back(member);
    *snapshotId = member.snapshotId;
    return S_OK;
}

HRESULT BackupState::GetSnapshotProperties(const VSS_ID& snapshotId, VSS_SNAPSHOT_PROP* properties) {
    Lock lock(&lock_);
    if (!initialized_) return Violation(VSS_E_BAD_STATE, "GetSnapshotProperties before InitializeForBackup");
    if (!properties) return Violation(E_INVALIDARG, "GetSnapshotProperties with a null pointer");
    for (const Member& member : members_) {
        if (member.snapshotId != snapshotId) continue;
        if (snapshot_ != Step::Done)
            return Violation(VSS_E_BAD_STATE, "GetSnapshotProperties before DoSnapshotSet finished");
        if (!member.exists) return VSS_E_OBJECT_NOT_FOUND;  // deleted since
        return FillProperties(RecordOf(member), properties);
    }
    CopyRecord record;
    if (ReadRecord(snapshotId, &record) && (context_ == kContextAll || record.context == context_))
        return FillProperties(record, properties);
    return VSS_E_OBJECT_NOT_FOUND;
}

HRESULT BackupState::AbortBackup() {
    Lock lock(&lock_);
    HRESULT hr = CheckReady("AbortBackup");
    if (FAILED(hr)) return hr;
    if (complete_ != Step::NotYet) return Violation(VSS_E_BAD_STATE, "AbortBackup after BackupComplete");
    aborted_ = true;
    return S_OK;
}

CopyRecord BackupState::RecordOf(const Member& member) const {
    CopyRecord record;
    record.snapshotId = member.snapshotId;
    record.setId = setId_;
    record.number = member.number;
    record.volume = member.volume;
    record.context = context_;
    record.setCount = static_cast<LONG>(members_.size());
    record.created = created_;
    return record;
}

void BackupState::RemoveCopy(Member& member) {
    if (!member.exists) return;
    RemoveVolumeCopy(member.number);
    if (Persistent()) RemoveRecord(member.snapshotId);
    member.exists = false;
    LogLine("delete " + GuidText(member.snapshotId));
}

HRESULT BackupState::DeleteSnapshots(const VSS_ID& id, VSS_OBJECT_TYPE type, LONG* deleted, VSS_ID* nondeleted) {
    Lock lock(&lock_);
    HRESULT hr = CheckReady("DeleteSnapshots");
    if (FAILED(hr)) return hr;
    if (!deleted || !nondeleted) return Violation(E_INVALIDARG, "DeleteSnapshots with a null pointer");
    *deleted = 0;
    *nondeleted = GUID_NULL;
    if (type != VSS_OBJECT_SNAPSHOT && type != VSS_OBJECT_SNAPSHOT_SET)
        return Violation(E_INVALIDARG, "DeleteSnapshots with object type " + std::to_string(type));
    auto matches = [&](const GUID& snapshot, const GUID& set) {
        return type == VSS_OBJECT_SNAPSHOT ? snapshot == id : set == id;
    };
    LONG count = 0;
    for (Member& member : members_) {
        if (member.exists && matches(member.snapshotId, setId_)) {
            RemoveCopy(member);
            ++count;
        }
    }
    // Persistent copies of other objects and processes, as far as this
    // context sees them.
    for (const CopyRecord& record : ReadAllRecords()) {
        if (!matches(record.snapshotId, record.setId)) continue;
        if (context_ != kContextAll && record.context != context_) continue;
        RemoveVolumeCopy(record.number);
        RemoveRecord(record.snapshotId);
        LogLine("delete " + GuidText(record.snapshotId));
        ++count;
    }
    *deleted = count;
    return count > 0 ? S_OK : VSS_E_OBJECT_NOT_FOUND;
}

HRESULT BackupState::GetWriterMetadataCount(UINT* count) {
    Lock lock(&lock_);
    if (!initialized_) return Violation(VSS_E_BAD_STATE, "GetWriterMetadataCount before InitializeForBackup");
    if (!count) return Violation(E_INVALIDARG, "GetWriterMetadataCount with a null pointer");
    if (gather_ != Step::Done)
        return Violation(VSS_E_BAD_STATE, "GetWriterMetadataCount before GatherWriterMetadata finished");
    *count = 0;  // the model has no writers to describe
    return S_OK;
}

HRESULT BackupState::GetWriterStatusCount(UINT* count) {
    Lock lock(&lock_);
    if (!initialized_) return Violation(VSS_E_BAD_STATE, "GetWriterStatusCount before InitializeForBackup");
    if (!count) return Violation(E_INVALIDARG, "GetWriterStatusCount with a null pointer");
    if (writerStatus_ != Step::Done)
        return Violation(VSS_E_BAD_STATE, "GetWriterStatusCount before GatherWriterStatus finished");
    *count = 0;
    return S_OK;
}

HRESULT BackupState::IsVolumeSupported(const wchar_t* volume, BOOL* supported) {
    Lock lock(&lock_);
    if (!initialized_) return Violation(VSS_E_BAD_STATE, "IsVolumeSupported before InitializeForBackup");
    if (!volume || !supported) return Violation(E_INVALIDARG, "IsVolumeSupported with a null pointer");
    std::wstring root;
    if (!DriveRoot(volume, &root) || !DriveExists(root)) return VSS_E_OBJECT_NOT_FOUND;
    *supported = TRUE;
    return S_OK;
}

HRESULT BackupState::NotModelled(const char* method) {
    return Violation(E_NOTIMPL, std::string(method) + " is not modelled");
}

void BackupState::ComponentsReleased() {
    Lock lock(&lock_);
    released_ = true;
    // Copies that are not persistent live only as long as their object.
    if (!Persistent())
        for (Member& member : members_) RemoveCopy(member);
}

}  // namespace vssmodel
