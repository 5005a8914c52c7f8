#pragma once

// How the snapshot service (everything in snapshot/) says that something
// failed:
// - A call that can fail says so in what it returns, and never throws for
//   it: a bool, false when it failed. What it makes, and for a person why it
//   failed (`why`, written only when it fails), come back through pointer
//   arguments: the message goes with the result it explains, and nothing
//   keeps it aside for another call to ask.
// - CreateShadow, which a cancel may end before it returns, fills in its
//   result (ShadowCreation) before anything is thrown.
// - The one exception is the user's cancel: EAbort (common/abort.h), thrown
//   by a caller's callback and passed on after the service's closing steps.
//   What throws where a throw cannot be kept out (a call on the snapshot
//   library's thread, the message processing while the tool runs) is caught
//   there and returned as a failure. Whatever else throws (out of memory)
//   passes on, except out of the release of a held copy, which runs in
//   destructors and closing steps and so returns it as a failure too.

#include <windows.h>

#include <functional>
#include <string>

// Making and releasing the shadow copy of a drive. The work is done by one of
// two components that ship beside the program: the snapshot library, loaded
// into this process, or (on 64-bit Windows 6 and later) the 64-bit snapshot
// tool, run hidden with its report captured.

struct ShadowCopy {
    std::wstring devicePath;   // \\?\GLOBALROOT\... ; empty when no copy can be used
    std::string snapshotId;    // the tool's {guid}, also when its report lacks the device path; empty with the library
    bool mayHoldCopy = false;  // the library's call did not return (late, or threw): it may hold or make a copy
};

class HeldSnapshot;

// Receives the steps of a creation as texts; may throw EAbort (the user
// cancels). May be empty.
using SnapshotSteps = std::function<void(const std::wstring&)>;
// Called about once per screen frame while the program waits for the
// snapshot library; may throw EAbort (the window is closing, or the user
// cancels), which ends the wait at once. May be empty.
using SnapshotWaiting = std::function<void()>;

// How CreateShadow went, besides the copy it leaves in the HeldSnapshot.
struct ShadowCreation {
    bool failed = false;      // a copy was asked for and none can be used
    std::string why;          // why, for the user: CreationFailureWarning(why)
    bool leftBehind = false;  // a copy made and not usable could not be released again
    std::string releaseWhy;   // why, as its release said
};

// Creates the shadow copy for the drive of sourcePath into `shadow` (which
// holds nothing yet), telling its steps, and says in *creation how it went.
// A source without a ready local drive gets no copy and no failure: the
// device path stays empty. The copy is `shadow`'s from the moment it is made.
// What CreateShadow makes and cannot use it releases again before it returns
// or throws: a copy the tool made without telling its device name, and the
// copy made when status throws (a cancel) at the report of it.
// When `waiting` throws, the library's late call may still make a copy: its
// release is asked for behind it, without waiting for either, and the
// exception goes on. *creation is filled in before anything is thrown.
void CreateShadow(const std::wstring& sourcePath, const SnapshotSteps& status, HeldSnapshot& shadow,
                  ShadowCreation* creation, const SnapshotWaiting& waiting = {});

// *made is filled in either way: a failed creation may still have made a
// copy (the tool's ID without a device path, or mayHoldCopy), which the
// caller releases. keepWaiting: asked once per frame while the library is
// waited for; no ends the wait as if the library had not answered in time.
bool SnapshotCreate(const std::wstring& volume, ShadowCopy* made, std::string* why,
                    const std::function<bool()>& keepWaiting = {});
bool SnapshotRelease(const std::string& snapshotId, std::string* why, const std::function<bool()>& keepWaiting = {});
// What the library's release failing with `code` says: "UNKNOWN ERROR", the
// code in hexadecimal and, where it has one, its documented name
// ("UNKNOWN ERROR 0x80042302 VSS_E_UNEXPECTED").
std::string LibraryReleaseMessage(int code);
// The warning for the user after a failed creation, with why it failed.
std::wstring CreationFailureWarning(const std::string& why);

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
