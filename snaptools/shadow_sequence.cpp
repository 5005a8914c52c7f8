/*
 * Runs the shadow copy request sequence against a ShadowService and turns its outcome into console
 * text. SetUp initializes COM, security and the backup components; CreateShadowCopy then sets the
 * context, takes part of writers only when the context allows them, adds one volume, makes the set
 * and reads back its properties. DeleteShadowCopy removes one snapshot by id, and
 * CompleteShadowBackup calls BackupComplete for writer contexts. Every failed step records its
 * call name and HRESULT in a ShadowFailure and returns false, which FailureReport prints.
 * Asynchronous steps go through RunAsync, bounded by AsyncLimitMs.
 */
#include "snaptools/shadow_sequence.h"

#include <vsserror.h>
#include <cstdio>

#include "common/text.h"
#include "snaptools/hresult_text.h"

namespace {

// Always returns false so callers stop with "return Fail(...)" at the first failed step; it
// overwrites whatever the record held before.
bool Fail(ShadowFailure* failure, std::string call, HRESULT code) {
    failure->call = std::move(call);
    failure->code = code;
    return false;
}

// Starts an asynchronous call, waits for it at most AsyncLimitMs() and checks
// its final status. A request still running then is cancelled.
template <typename Start>
bool RunAsync(const char* call, Start start, ShadowFailure* failure) {
    ShadowAsyncPtr async;
    HRESULT hr = start(&async);
    if (FAILED(hr)) return Fail(failure, call, hr);
    // A start call that succeeds but yields no async object is reported as E_POINTER instead of
    // being used.
    if (!async) return Fail(failure, call, E_POINTER);
    hr = async->Wait(AsyncLimitMs());
    if (FAILED(hr)) return Fail(failure, std::string(call) + " (IVssAsync::Wait)", hr);
    HRESULT status = S_OK;
    hr = async->QueryStatus(&status);
    if (FAILED(hr)) return Fail(failure, std::string(call) + " (IVssAsync::QueryStatus)", hr);
    // Wait may come back at the time limit with the request unfinished; the status then still
    // reads pending.
    if (status == VSS_S_ASYNC_PENDING) {
        async->Cancel();
        return Fail(failure, std::string(call) + " (no answer in time)", HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    // Anything but "finished" after the wait is a failure, a cancel included.
    if (status != VSS_S_ASYNC_FINISHED && status != S_OK)
        return Fail(failure, std::string(call) + " (final status)", status);
    return true;
}

// Contexts without writers allow neither PrepareForBackup nor BackupComplete.
bool WritersTakePart(LONG context) { return (context & VSS_VOLSNAP_ATTR_NO_WRITERS) == 0; }

bool SetUp(ShadowService& service, ShadowFailure* failure) {
    HRESULT hr = service.InitializeCom();
    if (FAILED(hr)) return Fail(failure, "CoInitializeEx", hr);
    hr = service.InitializeSecurity();
    if (FAILED(hr)) return Fail(failure, "CoInitializeSecurity", hr);
    hr = service.CreateBackupComponents();
    if (FAILED(hr)) return Fail(failure, "CreateVssBackupComponents", hr);
    hr = service.InitializeForBackup();
    if (FAILED(hr)) return Fail(failure, "IVssBackupComponents::InitializeForBackup", hr);
    return true;
}

}  // namespace

bool VolumeRootFromText(std::wstring_view text, std::wstring* root) {
    // Accepts a drive letter with a colon, optionally followed by one backslash: "d:" and "d:\"
    // both give "D:\", while "D:\x" and "DD" are rejected.
    if (text.size() != 2 && !(text.size() == 3 && text[2] == L'\\')) return false;
    const wchar_t letter = AsciiUpper(text[0]);
    if (letter < L'A' || letter > L'Z' || text[1] != L':') return false;
    *root = std::wstring(1, letter) + L":\\";
    return true;
}

// Reads SNAPHELP_WAIT_SECONDS as whole seconds from 1 to 3600, so "90" gives 90000 ms; an unset,
// empty, overlong, non-numeric, trailing-text, zero or larger value falls back to
// kDefaultAsyncLimitMs.
DWORD AsyncLimitMs() {
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", text, 16);
    if (length > 0 && length < 16) {
        wchar_t* end = nullptr;
        unsigned long seconds = wcstoul(text, &end, 10);
        if (end && *end == L'\0' && seconds > 0 && seconds <= 3600) return seconds * 1000;
    }
    return kDefaultAsyncLimitMs;
}

bool CreateShadowCopy(ShadowService& service, const std::wstring& volumeRoot, LONG context,
                      ShadowProperties* properties, ShadowFailure* failure) {
    if (!SetUp(service, failure)) return false;
    HRESULT hr = service.SetContext(context);
    if (FAILED(hr)) return Fail(failure, "IVssBackupComponents::SetContext", hr);
    // The same test in CompleteShadowBackup decides whether BackupComplete is called, so both must
    // see the same context.
    const bool writers = WritersTakePart(context);
    if (writers) {
        // A copy backup: writers must not take it for a full backup (a database
        // writer would truncate its logs).
        hr = service.SetBackupState(VSS_BT_COPY);
        if (FAILED(hr)) return Fail(failure, "IVssBackupComponents::SetBackupState", hr);
        if (!RunAsync("IVssBackupComponents::GatherWriterMetadata",
                      [&](ShadowAsyncPtr* a) { return service.GatherWriterMetadata(a); }, failure))
            return false;
    }
    // The set id is kept for the abort path, which deletes the whole set by it.
    VSS_ID setId = GUID_NULL;
    hr = service.StartSnapshotSet(&setId);
    if (FAILED(hr)) return Fail(failure, "IVssBackupComponents::StartSnapshotSet", hr);

    // From here on a failure must abort the backup.
    bool created = false;
    // Calls AbortBackup, then deletes the set only for a persistent context once created is set;
    // the delete's result is ignored so the reported failure stays the original step's.
    auto abort = [&](std::string call, HRESULT code) {
        service.AbortBackup();
        if (created && (context & VSS_VOLSNAP_ATTR_PERSISTENT)) {
            LONG deleted = 0;
            service.DeleteSnapshots(setId, VSS_OBJECT_SNAPSHOT_SET, &deleted);
        }
        return Fail(failure, std::move(call), code);
    };
    VSS_ID snapshotId = GUID_NULL;
    hr = service.AddToSnapshotSet(volumeRoot, &snapshotId);
    if (FAILED(hr)) return abort("IVssBackupComponents::AddToSnapshotSet", hr);
    // Collects the failure from RunAsync separately so abort can pass its call and code on into
    // failure.
    ShadowFailure step;
    if (writers && !RunAsync("IVssBackupComponents::PrepareForBackup",
                             [&](ShadowAsyncPtr* a) { return service.PrepareForBackup(a); }, &step))
        return abort(step.call, step.code);
    // A request that failed or was cancelled late may still have made the
    // copy: from here on the clean-up deletes a persistent set in any case.
    created = true;
    if (!RunAsync("IVssBackupComponents::DoSnapshotSet",
                  [&](ShadowAsyncPtr* a) { return service.DoSnapshotSet(a); }, &step))
        return abort(step.call, step.code);
    ShadowProperties read;
    hr = service.GetSnapshotProperties(snapshotId, &read);
    if (FAILED(hr)) return abort("IVssBackupComponents::GetSnapshotProperties", hr);
    // A copy without a device name cannot be used, so it is aborted and reported as E_UNEXPECTED.
    if (read.deviceName.empty()) return abort("IVssBackupComponents::GetSnapshotProperties", E_UNEXPECTED);
    // Fills ids the service left empty with the ones known here, so the caller always gets both.
    if (read.snapshotId == GUID_NULL) read.snapshotId = snapshotId;
    if (read.snapshotSetId == GUID_NULL) read.snapshotSetId = setId;
    *properties = read;
    return true;
}

bool CompleteShadowBackup(ShadowService& service, LONG context, ShadowFailure* failure) {
    // Contexts without writers return true without any call, matching CreateShadowCopy, which
    // skipped the writer steps for them.
    if (!WritersTakePart(context)) return true;
    // No AbortBackup after this: once BackupComplete was asked for the
    // backup can no longer be aborted (the service answers VSS_E_BAD_STATE).
    return RunAsync("IVssBackupComponents::BackupComplete",
                    [&](ShadowAsyncPtr* a) { return service.BackupComplete(a); }, failure);
}

bool DeleteShadowCopy(ShadowService& service, const VSS_ID& snapshotId, ShadowFailure* failure) {
    if (!SetUp(service, failure)) return false;
    // VSS_CTX_ALL lets the delete reach the snapshot whatever context it was made in.
    HRESULT hr = service.SetContext(VSS_CTX_ALL);
    if (FAILED(hr)) return Fail(failure, "IVssBackupComponents::SetContext", hr);
    LONG deleted = 0;
    hr = service.DeleteSnapshots(snapshotId, VSS_OBJECT_SNAPSHOT, &deleted);
    if (FAILED(hr)) return Fail(failure, "IVssBackupComponents::DeleteSnapshots", hr);
    // A call that succeeds but deletes nothing is reported as VSS_E_OBJECT_NOT_FOUND.
    if (deleted < 1) return Fail(failure, "IVssBackupComponents::DeleteSnapshots", VSS_E_OBJECT_NOT_FOUND);
    return true;
}

// Three lines: "ERROR: " with what, the failed call's name, and DescribeHresult of its code.
std::string FailureReport(std::string_view what, const ShadowFailure& failure) {
    std::string text = "ERROR: ";
    text.append(what);
    text += "\nFailed call: " + failure.call;
    text += "\nHRESULT: " + DescribeHresult(failure.code);
    return text;
}

// Braced, dashed form with uppercase hex: 38 characters plus the terminator fit the 40-character
// buffer.
std::string GuidText(const GUID& id) {
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                  id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

// Reads what GuidText prints, in either case: positions 9, 14, 19 and 24 must be dashes and the
// other 32 digits are taken in pairs as 16 bytes. Data1 to Data3 are built most significant byte
// first, Data4 in written order, so "{00000001-0002-0003-0405-060708090A0B}" gives Data1 1, Data2
// 2, Data3 3 and Data4 04 to 0B.
bool ParseGuid(std::wstring_view text, GUID* id) {
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
    unsigned char bytes[16];
    size_t byte = 0;
    size_t i = 1;
    auto hexValue = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    while (i < 37) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != L'-') return false;
            ++i;
            continue;
        }
        int high = hexValue(text[i]);
        int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[byte++] = static_cast<unsigned char>(high * 16 + low);
        i += 2;
    }
    if (byte != 16) return false;
    id->Data1 = (ULONG(bytes[0]) << 24) | (ULONG(bytes[1]) << 16) | (ULONG(bytes[2]) << 8) | bytes[3];
    id->Data2 = static_cast<USHORT>((bytes[4] << 8) | bytes[5]);
    id->Data3 = static_cast<USHORT>((bytes[6] << 8) | bytes[7]);
    for (int k = 0; k < 8; ++k) id->Data4[k] = bytes[8 + k];
    return true;
}

// Keeps printable ASCII and turns each other wide character into one '?', so the result has as
// many characters as the input.
std::string AsciiText(std::wstring_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (wchar_t c : text) ascii += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return ascii;
}
