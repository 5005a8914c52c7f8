#include "snaptools/snapshot_library.h"

#include <vsserror.h>

#include "snaptools/shadow_sequence.h"

namespace {
// Non-persistent, with writers: the only context XP knows.
constexpr LONG kLibraryContext = VSS_CTX_BACKUP;
}  // namespace

HRESULT LibrarySnapshot::Take(const wchar_t* volume, wchar_t* buffer, int length) {
    if (!volume || !buffer) return E_POINTER;
    if (length <= 0) return E_INVALIDARG;
    buffer[0] = L'\0';
    if (held_) return VSS_E_SNAPSHOT_SET_IN_PROGRESS;  // the previous copy was never freed
    std::wstring root;
    if (!VolumeRootFromText(volume, &root)) return E_INVALIDARG;

    ShadowServicePtr service = services_();
    ShadowProperties properties;
    ShadowFailure failure;
    if (!CreateShadowCopy(*service, root, kLibraryContext, &properties, &failure))
        return failure.code != S_OK ? failure.code : E_FAIL;
    if (properties.deviceName.size() > static_cast<size_t>(length)) {
        // The caller cannot use a cut path and will not free after a failure.
        service->AbortBackup();
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    properties.deviceName.copy(buffer, properties.deviceName.size());
    buffer[properties.deviceName.size()] = L'\0';
    held_ = std::move(service);
    return S_OK;
}

HRESULT LibrarySnapshot::Free() {
    if (!held_) return S_OK;
    // A failed BackupComplete only means the writers were not told the
    // backup ended; for a copy backup nothing depends on that. What the
    // caller asks is whether the copy is gone, and releasing the components
    // deletes it in any case.
    ShadowFailure failure;
    CompleteShadowBackup(*held_, kLibraryContext, &failure);
    held_.reset();
    return S_OK;
}
