#pragma once
#include <windows.h>

#include <string>

#include "copy/file_security.h"
#include "win32/critical_section.h"

// How one job keeps the security of what it copies (/p): each copied file,
// and each folder once its content is written, gets its source's owner,
// group, access list and (where the security privilege is on) audit list,
// as the snapshot holds them.
//
// Each object's descriptor is written as it stands, the way a backup's
// security stream is restored: its inherited entries stay marked inherited
// and a protected list stays protected, and nothing below it is touched, so
// a folder written after its content costs one write, not a walk of its
// tree. Below the top folder, what an object inherited on the source came
// from folders that are copied too, and so holds for the target as well;
// what came from above the source folder is not the target's. So the top
// target folder is written last through the system's inheritance, which
// takes its inherited entries from the target's own parents and passes the
// result down the whole copy (SettleTopSecurity).
struct SecurityKeeping {
    const FileSecurity* via = nullptr;  // null: permissions are not kept
    bool withAudit = false;             // audit lists are read and written

    bool On() const { return via != nullptr; }
};

// What every file the copy makes in one target folder holds before its
// source's security is written: the same for each (inherited from the
// folder, owned as the job's account says), so it is read once, from the
// first. A copy whose source's own part is just that (everything inherited,
// owned by the administrators, as files an administrator made are) needs no
// write. Shared by the copy threads.
class MadeSecurity {
public:
    // Whether `made`, a file the copy has just made here, already holds the
    // own part of `wanted`.
    bool Holds(const SecurityKeeping& keeping, const std::wstring& made, const SecurityBytes& wanted);

private:
    CriticalSection lock_;
    bool known_ = false;
    SecurityBytes held_;
};

// Gives a file or folder the copy has just made its source's security;
// with `made`, not where the file holds it already.
DWORD GiveSecurity(const SecurityKeeping& keeping, const std::wstring& source, const std::wstring& target,
                   MadeSecurity* made = nullptr);

// For an object that was there before the run: its own part is compared
// with its source's, and the source's written where they differ.
struct SecurityUpdate {
    DWORD error = 0;
    bool written = false;
};
SecurityUpdate UpdateSecurity(const SecurityKeeping& keeping, const std::wstring& source, const std::wstring& target);

// After the tree: the top target folder takes its inherited entries from
// its own parents, and passes what it passes on down the copy. It gets the
// source folder's own part, but where either is a drive's root (a root's
// permissions are the volume's): then it keeps its own, and a root target
// is left alone, as passing its entries down would walk the whole volume.
DWORD SettleTopSecurity(const SecurityKeeping& keeping, const std::wstring& sourceFolder,
                        const std::wstring& targetFolder, bool sourceIsRoot, bool targetIsRoot);
