#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

// What one file copy shares between the thread that copies and the thread
// that waits for it: how far it has come, and the request to stop.
class CopyControl {
public:
    int64_t Transferred() const { return transferred_.load(std::memory_order_relaxed); }
    // Stops the copy at once where the system allows it: CopyFileExW reads
    // the flag, and the progress routine answers PROGRESS_CANCEL.
    void Cancel();
    bool Cancelled() const { return cancel_ != FALSE; }

    // For CopyFileExW: the routine and its data, and the cancel flag.
    static DWORD CALLBACK Progress(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER,
                                   DWORD, DWORD, HANDLE, HANDLE, LPVOID data);
    BOOL* CancelFlag() { return const_cast<BOOL*>(&cancel_); }

private:
    std::atomic<int64_t> transferred_{0};
    volatile BOOL cancel_ = FALSE;
};
