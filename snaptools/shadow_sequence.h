#pragma once
#include <string>
#include <string_view>

#include "snaptools/shadow_service.h"

// The call that failed and its result.
struct ShadowFailure {
    std::string call;
    HRESULT code = S_OK;
};

// "X:" or "X:\" (any case) gives "X:\", the volume name the service expects.
// Anything else is refused.
bool VolumeRootFromText(std::wstring_view text, std::wstring* root);

// Sets up COM and a backup components object and creates a shadow copy of one
// volume in the given context, in the order the service documents. On failure
// after the set was started the backup is aborted, and a persistent shadow
// copy that was already made is deleted again. BackupComplete is left to the
// caller: see CompleteShadowBackup.
bool CreateShadowCopy(ShadowService& service, const std::wstring& volumeRoot, LONG context,
                      ShadowProperties* properties, ShadowFailure* failure);

// Ends a backup begun by CreateShadowCopy in the same context (contexts
// without writers have nothing to end). A backup that BackupComplete was
// asked to end can no longer be aborted: a failure is only reported.
bool CompleteShadowBackup(ShadowService& service, LONG context, ShadowFailure* failure);

// How long one asynchronous request of the service may take: two minutes, or
// the whole seconds in SNAPHELP_WAIT_SECONDS (1 to 3600). A request that takes
// longer is cancelled and the creation fails.
constexpr DWORD kDefaultAsyncLimitMs = 120000;
DWORD AsyncLimitMs();

// Deletes one shadow copy of any context.
bool DeleteShadowCopy(ShadowService& service, const VSS_ID& snapshotId, ShadowFailure* failure);

// Lines describing a failure: what failed, the call and its code with meaning.
std::string FailureReport(std::string_view what, const ShadowFailure& failure);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
std::string GuidText(const GUID& id);
// Accepts the form GuidText writes, in either case.
bool ParseGuid(std::wstring_view text, GUID* id);

// Wide text as ASCII; other characters become '?'.
std::string AsciiText(std::wstring_view text);
