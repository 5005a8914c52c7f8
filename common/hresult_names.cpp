/*
 * Maps HRESULT codes from the shadow copy service and from COM to their symbolic name and a short
 * meaning in plain words, for use in error messages. The data lives in one constant table at
 * namespace scope, and one lookup function scans it. The table holds success and status codes such
 * as S_FALSE and VSS_S_ASYNC_PENDING as well as failures, so a found entry does not by itself mean
 * the call failed. Adding a code means adding one row. No other change is needed, because lookup
 * walks the whole array.
 */
#include "common/hresult_names.h"

#include <vss.h>
#include <vsserror.h>

namespace {

// The codes the shadow copy calls document, and the COM codes seen around them.
const HresultName kNames[] = {
    {S_OK, "S_OK", "success"},
    {S_FALSE, "S_FALSE", "success, nothing to do"},
    {E_NOTIMPL, "E_NOTIMPL", "the shadow copy service is not implemented on this system"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access denied; run as administrator (backup operator rights are needed)"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "invalid argument"},
    {E_POINTER, "E_POINTER", "invalid pointer"},
    {E_UNEXPECTED, "E_UNEXPECTED", "unexpected failure"},
    {E_FAIL, "E_FAIL", "unspecified failure"},
    {E_ABORT, "E_ABORT", "operation aborted"},
    {RPC_E_TOO_LATE, "RPC_E_TOO_LATE", "COM security was already initialised"},
    {RPC_E_CHANGED_MODE, "RPC_E_CHANGED_MODE", "COM was initialised in another apartment mode"},
    {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED", "COM is not initialised"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "the shadow copy service is not registered"},
    {VSS_S_ASYNC_PENDING, "VSS_S_ASYNC_PENDING", "the operation is still running"},
    {VSS_S_ASYNC_FINISHED, "VSS_S_ASYNC_FINISHED", "the operation finished"},
    {VSS_S_ASYNC_CANCELLED, "VSS_S_ASYNC_CANCELLED", "the operation was cancelled"},
    {VSS_E_BAD_STATE, "VSS_E_BAD_STATE", "call not valid in the current state of the backup"},
    {VSS_E_UNEXPECTED, "VSS_E_UNEXPECTED", "unexpected failure of the shadow copy service; see the application event log"},
    {VSS_E_PROVIDER_NOT_REGISTERED, "VSS_E_PROVIDER_NOT_REGISTERED", "the shadow copy provider is not registered"},
    {VSS_E_PROVIDER_VETO, "VSS_E_PROVIDER_VETO", "the shadow copy provider refused the operation; see the event log"},
    {VSS_E_PROVIDER_IN_USE, "VSS_E_PROVIDER_IN_USE", "the shadow copy provider is busy"},
    {VSS_E_OBJECT_NOT_FOUND, "VSS_E_OBJECT_NOT_FOUND", "no such volume or shadow copy"},
    {VSS_E_VOLUME_NOT_SUPPORTED, "VSS_E_VOLUME_NOT_SUPPORTED", "shadow copies of this volume are not supported"},
    {VSS_E_VOLUME_NOT_SUPPORTED_BY_PROVIDER, "VSS_E_VOLUME_NOT_SUPPORTED_BY_PROVIDER", "the provider does not support this volume"},
    {VSS_E_OBJECT_ALREADY_EXISTS, "VSS_E_OBJECT_ALREADY_EXISTS", "the object already exists"},
    {VSS_E_UNEXPECTED_PROVIDER_ERROR, "VSS_E_UNEXPECTED_PROVIDER_ERROR", "unexpected failure of the shadow copy provider"},
    {VSS_E_MAXIMUM_NUMBER_OF_VOLUMES_REACHED, "VSS_E_MAXIMUM_NUMBER_OF_VOLUMES_REACHED", "too many volumes in the shadow copy set"},
    {VSS_E_FLUSH_WRITES_TIMEOUT, "VSS_E_FLUSH_WRITES_TIMEOUT", "timed out while flushing writes to the volume"},
    {VSS_E_HOLD_WRITES_TIMEOUT, "VSS_E_HOLD_WRITES_TIMEOUT", "timed out while holding writes to the volume"},
    {VSS_E_UNEXPECTED_WRITER_ERROR, "VSS_E_UNEXPECTED_WRITER_ERROR", "a writer failed unexpectedly"},
    {VSS_E_SNAPSHOT_SET_IN_PROGRESS, "VSS_E_SNAPSHOT_SET_IN_PROGRESS", "another shadow copy is being created; try again later"},
    {VSS_E_MAXIMUM_NUMBER_OF_SNAPSHOTS_REACHED, "VSS_E_MAXIMUM_NUMBER_OF_SNAPSHOTS_REACHED", "the volume holds the most shadow copies allowed"},
    {VSS_E_WRITER_INFRASTRUCTURE, "VSS_E_WRITER_INFRASTRUCTURE", "the writer infrastructure is not working; check the VSS services"},
    {VSS_E_WRITER_NOT_RESPONDING, "VSS_E_WRITER_NOT_RESPONDING", "a writer is not responding"},
    {VSS_E_UNSUPPORTED_CONTEXT, "VSS_E_UNSUPPORTED_CONTEXT", "this kind of shadow copy is not supported on this system"},
    {VSS_E_VOLUME_IN_USE, "VSS_E_VOLUME_IN_USE", "the volume is in use"},
    {VSS_E_INSUFFICIENT_STORAGE, "VSS_E_INSUFFICIENT_STORAGE", "not enough disk space for the shadow copy"},
    {VSS_E_NOT_SUPPORTED, "VSS_E_NOT_SUPPORTED", "not supported"},
};

}  // namespace

// The returned pointer points into the static table, and its name and meaning are string literals.
// All three therefore stay valid for the whole run and must not be freed.
const HresultName* FindHresultName(HRESULT code) {
    // Matching is by exact value with no masking of severity or facility. For example, a Win32
    // error wrapped as an HRESULT is found only if that exact value has a row. If two rows ever
    // shared a code, the earlier row would win.
    for (const HresultName& known : kNames)
        if (known.code == code) return &known;
    // An unknown code gives null, and a caller has to handle that, for instance by showing the raw
    // number instead.
    return nullptr;
}
