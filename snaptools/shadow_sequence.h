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

// Ends a backup begun by CreateShadowCopy. On failure the backup is aborted.
bool CompleteShadowBackup(ShadowService& service, ShadowFailure* failure);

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
