#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "copy/file_security.h"

// A security descriptor from its SDDL text ("O:BAG:SYD:PAI(A;;FA;;;BA)");
// a test fails at once on bad text.
SecurityBytes Sddl(const wchar_t* text);

// Security held in memory in place of the file system's, which not every
// system the tests run on keeps: what each path holds (written ones keep
// what was written), reads and writes that fail for chosen paths, privileges
// that are refused, and every call in order (the copy threads call too).
// Paths are compared as given, less a trailing backslash.
class FakeSecurity : public FileSecurity {
public:
    struct Call {
        std::string kind;  // "read", "write", "inherit"
        std::wstring path;
        bool withAudit = false;
        SecurityBytes security;  // what was written
    };

    DWORD Read(const std::wstring& path, bool withAudit, SecurityBytes* security) const override;
    DWORD Write(const std::wstring& path, const SecurityBytes& security, bool withAudit) const override;
    DWORD WriteInheriting(const std::wstring& path, const SecurityBytes& security, bool withAudit) const override;
    bool KeepsPermissions(const std::wstring& folder) const override;
    std::shared_ptr<void> TurnOn(const wchar_t* privilege, DWORD* error) const override;

    // The calls of one kind, or that touched one path, in order.
    std::vector<Call> CallsOf(const std::string& kind) const;
    // What a path holds now: its own, or what an object the copy made holds.
    SecurityBytes HeldBy(const std::wstring& path) const;

    mutable std::map<std::wstring, SecurityBytes> held;
    // What an object holds that nobody set: everything inherited from its folder.
    SecurityBytes made = Sddl(L"O:BAG:SYD:AI(A;ID;FA;;;BA)(A;ID;FR;;;BU)");
    std::map<std::wstring, DWORD> failRead, failWrite, failInherit;
    bool keeps = true;
    std::map<std::wstring, DWORD> refused;  // privilege name -> the error
    mutable std::vector<Call> calls;
    mutable std::vector<std::wstring> turnedOn;
    mutable std::vector<std::wstring> askedAbout;  // folders KeepsPermissions was asked about

private:
    mutable std::mutex lock_;
};
