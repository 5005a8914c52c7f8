#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "copy/security_descriptor.h"

// How the copy reads and writes the security of files and folders, and
// turns on the privileges that takes: the file system's, or what a test puts
// in its place (the system's own answers cannot be had under every system
// the tests run on). Paths are taken as the copy uses them (long-path form);
// a link is read and written as the link. Each call returns 0 or the
// system's error code.
class FileSecurity {
public:
    virtual ~FileSecurity() = default;

    // The owner, group and access list, and with withAudit the audit list,
    // as the object holds them, its inherited entries marked as such.
    virtual DWORD Read(const std::wstring& path, bool withAudit, SecurityBytes* security) const = 0;
    // Writes all of that as it stands: inherited entries stay marked
    // inherited, a protected list stays protected; the objects below are
    // not touched. Without withAudit the audit list stays as it is.
    virtual DWORD Write(const std::wstring& path, const SecurityBytes& security, bool withAudit) const = 0;
    // Writes the object's own part (owner, group, the entries set on it and
    // whether each list is protected) and has the system take its inherited
    // entries from its parent folder, and pass what it passes on down to
    // every object below it that inherits.
    virtual DWORD WriteInheriting(const std::wstring& path, const SecurityBytes& security,
                                  bool withAudit) const = 0;
    // Whether the file system that holds folder keeps permissions at all
    // (not FAT32, exFAT or some network shares); true when it cannot be told,
    // so that each write then tells for itself.
    virtual bool KeepsPermissions(const std::wstring& folder) const = 0;
    // Turns a privilege of the process on for as long as what comes back
    // lives; *error is 0, or why it could not be turned on.
    virtual std::shared_ptr<void> TurnOn(const wchar_t* privilege, DWORD* error) const = 0;
};

// The file system's: security descriptor calls on handles opened with
// backup semantics, which the backup and restore privileges let through
// whatever the object's own permissions say.
const FileSecurity& FileSystemSecurity();
