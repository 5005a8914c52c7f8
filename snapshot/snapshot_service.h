#pragma once
#include <windows.h>

#include <functional>
#include <string>


// Making and releasing the shadow copy of a drive. The work is done by one of
// two components that ship beside the program: the snapshot library, loaded
// into this process, or (on 64-bit Windows 6 and later) the 64-bit snapshot
// tool, run hidden with its report captured.

struct ShadowCopy {
    std::wstring devicePath;  // \\?\GLOBALROOT\... ; "ERR" when creation failed; empty: no ready drive
    std::string snapshotId;   // the tool's {guid}; empty with the library
    bool mayHoldCopy = false; // failed, but the library did not answer in time and may still make a copy
};

inline constexpr wchar_t kShadowFailed[] = L"ERR";

class HeldSnapshot;

// Receives the steps of a creation as texts; may throw EAbort (the user
// cancels). May be empty.
using SnapshotSteps = std::function<void(const std::wstring&)>;
// Called about once per screen frame while the program waits for the
// snapshot library; may throw EAbort (the window is closing, or the user
// cancels), which ends the wait at once. May be empty.
using SnapshotWaiting = std::function<void()>;

// Creates the shadow copy for the drive of sourcePath into `shadow` (which
// holds nothing yet), telling its steps. When creation fails, `shadow`'s
// device path is "ERR" and CreationFailureWarning says why, for the user.
// The copy is `shadow`'s from the moment it is made.
// What CreateShadow makes and cannot use it releases again before it returns
// or throws: a copy the tool made without telling its device name, and the
// copy made when status throws (a cancel) at the report of it. A failure of
// such a release stays in `shadow` (ReleaseFailed) for the caller to tell.
// When `waiting` throws, the library's late call may still make a copy: its
// release is asked for behind it, without waiting for either, and the
// exception goes on.
void CreateShadow(const std::wstring& sourcePath, const SnapshotSteps& status, HeldSnapshot& shadow,
                  const SnapshotWaiting& waiting = {});

// keepWaiting: asked once per frame while the library is waited for; no
// ends the wait as if the library had not answered in time.
ShadowCopy SnapshotCreate(const std::wstring& volume, const std::function<bool()>& keepWaiting = {});
bool SnapshotRelease(const std::string& snapshotId, const std::function<bool()>& keepWaiting = {});
std::string SnapshotLastMessage();
// What the library's release failing with `code` says: "UNKNOWN ERROR", the
// code in hexadecimal and, where it has one, its documented name
// ("UNKNOWN ERROR 0x80042302 VSS_E_UNEXPECTED").
std::string LibraryReleaseMessage(int code);
// The warning for the user after a failed creation, with the last message.
std::wstring CreationFailureWarning();

bool ParseSnapshotReport(const std::string& report, std::string& devicePath, std::string& snapshotId);

// Address of an export of the snapshot library into *function; false when
// the library or the export cannot be found.
bool BindLibraryFunction(const char* decoratedName, FARPROC* function, std::string* why);
std::string SnapshotLibraryName();

// How long the program waits for one call into the snapshot library: the
// library's own limits (SNAPHELP_WAIT_SECONDS, 2 minutes by default, for
// each request to the service) and a margin. Tests set their own; 0 goes
// back to the environment.
DWORD LibraryCallTimeLimitMs();
void SetLibraryCallTimeLimit(DWORD milliseconds);

// The folder the tool and the library are taken from: the program's own
// folder. Tests point it elsewhere; an empty folder restores the default.
std::wstring SnapshotComponentFolder();
void SetSnapshotComponentFolder(const std::wstring& folder);
