#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// Failures that usually pass by themselves, and when a target is gone for
// good. A copy that fails with one of them is tried again a few times, some
// seconds apart (CopyOptions::retries, retryWaitMilliseconds), before the
// failure is asked about or counted.

// What kind of failure a copy's error is.
enum class CopyFailureKind {
    kLasting,  // waiting does not help: never tried again
    kHeld,     // the target file is held open or locked by another program
    kNetwork,  // the connection to a network target dropped or timed out
};

// The kind of a copy's error (0 included: kLasting). Held: sharing and lock
// violations, a file mapped by another program. Network: the errors of a
// share whose server or path dropped away (a pulled cable, a server
// restarting, a VPN that reconnects): ERROR_BAD_NETPATH, ERROR_NETWORK_BUSY,
// ERROR_DEV_NOT_EXIST, ERROR_BAD_NET_RESP, ERROR_UNEXP_NET_ERR,
// ERROR_NETNAME_DELETED, ERROR_NET_WRITE_FAULT, ERROR_SEM_TIMEOUT,
// ERROR_VC_DISCONNECTED, ERROR_NO_NET_OR_BAD_PATH, ERROR_CONNECTION_REFUSED,
// ERROR_NETWORK_UNREACHABLE, ERROR_HOST_UNREACHABLE, ERROR_CONNECTION_ABORTED.
// Everything else lasts, among them access denied, a full disk, a bad name,
// a path too long, a name that exists, and a cancel.
CopyFailureKind KindOfCopyFailure(DWORD error);

// Whether a copy that ended with `error` after `retriesMade` retries is
// tried once more, with at most `retries` in all.
bool RetriesCopy(DWORD error, int retriesMade, int retries);

// A wait as the log tells it: "5 s", or "250 ms" for the short ones of tests.
std::wstring WaitText(int milliseconds);

// A replacement ends by renaming the whole copy onto the target; onto a file
// that another program holds open the system refuses that with
// ERROR_ACCESS_DENIED, as it does for missing permissions. The held file's
// sharing violation when the target cannot be opened for deletion for that
// reason; `error` as it was otherwise. Asks the file system only after
// ERROR_ACCESS_DENIED.
DWORD HeldTargetError(const std::wstring& target, DWORD error);

// How long the copies into a target may fail with network errors, none of
// them getting through, before the target counts as gone: as long as the
// most retries of one file take (12 waits: a minute by default).
constexpr int kTargetGoneWaits = 12;
// And how many files must have failed for good with a network error meanwhile:
// one long copy that drops does not stop a run.
constexpr int kFilesLostBeforeStop = 3;

// Watches whether the copies still reach the target. Every copy that ends
// well, or fails in a way only a reachable target fails, counts as reaching
// it; a network failure does not. Times are milliseconds of GetTickCount64.
class TargetWatch {
public:
    TargetWatch(uint64_t goneAfterMilliseconds, uint64_t now)
        : goneAfter_(goneAfterMilliseconds), lastReached_(now) {}

    // A copy ended, well or with an error that is not a network error.
    void Reached(uint64_t now) {
        lastReached_ = now;
        filesLost_ = 0;
    }
    // A file failed for good with a network error: whether the target now
    // counts as gone (no copy has reached it for the time, and enough files
    // were lost meanwhile).
    bool Lost(uint64_t now) {
        ++filesLost_;
        return filesLost_ >= kFilesLostBeforeStop && now - lastReached_ >= goneAfter_;
    }
    // Since when no copy has reached the target.
    uint64_t SilentFor(uint64_t now) const { return now - lastReached_; }

private:
    uint64_t goneAfter_;
    uint64_t lastReached_;
    int filesLost_ = 0;
};
