#include "copy/copy_control.h"

void CopyControl::Cancel() {
    static_assert(sizeof(BOOL) == sizeof(LONG));
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&cancel_), TRUE);
}

// Runs on the copying thread, inside CopyFileExW: only atomics, nothing that throws.
DWORD CALLBACK CopyControl::Progress(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                     DWORD, HANDLE, HANDLE, LPVOID data) {
    auto* control = static_cast<CopyControl*>(data);
    control->transferred_.store(transferred.QuadPart, std::memory_order_relaxed);
    return control->Cancelled() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}
