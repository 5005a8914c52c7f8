#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// One entry of a file's or folder's access list, as read.
struct AccessEntry {
    std::wstring sid;  // "S-1-5-32-545"
    DWORD mask = 0;
    bool allows = true;
    bool inheritOnly = false;  // for what is made inside only, not the entry itself
};

// Who owns a file or folder and who may do what to it.
struct ObjectAccess {
    std::wstring owner;  // the owner's SID; may change the access list
    bool hasList = true;  // no list at all lets everyone do everything
    std::vector<AccessEntry> entries;
};

// The accounts besides the system, the administrators and TrustedInstaller
// that may change, replace or delete the object, or add files to a folder:
// their SIDs, "S-1-1-0" (Everyone) for an object without an access list.
std::vector<std::wstring> OthersWhoCanChange(const ObjectAccess& access);

// The owner and access list of a file or folder; nothing, with the system's
// error, when they cannot be read.
std::optional<ObjectAccess> ReadObjectAccess(const std::wstring& path, DWORD* error);

// "BUILTIN\Users" for a SID, or the SID itself when it names no account.
std::wstring AccountName(const std::wstring& sid);

// Makes the folder and those above it that are missing; those it makes can
// be changed by the system and the administrators only (others read).
bool CreateAdminOnlyFolder(const std::wstring& path, DWORD* error);
