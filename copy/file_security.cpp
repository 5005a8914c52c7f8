#include "copy/file_security.h"

#include <aclapi.h>

#include "copy/target_location.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/privilege.h"

namespace {

constexpr DWORD kEverySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kOpenAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

SECURITY_INFORMATION PartsToRead(bool withAudit) {
    return OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
           (withAudit ? SACL_SECURITY_INFORMATION : 0);
}

// With the backup (reading) or restore (writing) privilege on, a handle
// opened with backup semantics gets these rights whatever the permissions say.
UniqueFileHandle OpenForSecurity(const std::wstring& path, DWORD access, bool withAudit) {
    return UniqueFileHandle(CreateFileW(path.c_str(), access | (withAudit ? ACCESS_SYSTEM_SECURITY : 0),
                                        kEverySharing, nullptr, OPEN_EXISTING, kOpenAsItself, nullptr));
}

class SystemSecurity : public FileSecurity {
public:
    DWORD Read(const std::wstring& path, bool withAudit, SecurityBytes* security) const override {
        Wow64RedirectionOff realSystemFolder;
        UniqueFileHandle handle = OpenForSecurity(path, READ_CONTROL, withAudit);
        if (!handle) return GetLastError();
        security->resize(security->empty() ? 1024 : security->size());
        for (;;) {
            DWORD needed = 0;
            if (GetKernelObjectSecurity(handle.Get(), PartsToRead(withAudit), security->data(),
                                        static_cast<DWORD>(security->size()), &needed)) {
                if (needed > 0 && needed < security->size()) security->resize(needed);
                return 0;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_INSUFFICIENT_BUFFER || needed <= security->size()) return error;
            security->resize(needed);
        }
    }

    DWORD Write(const std::wstring& path, const SecurityBytes& security, bool withAudit) const override {
        if (!PartsOf(security)) return ERROR_INVALID_SECURITY_DESCR;
        Wow64RedirectionOff realSystemFolder;
        UniqueFileHandle handle = OpenForSecurity(path, WRITE_DAC | WRITE_OWNER, withAudit);
        if (!handle) return GetLastError();
        // The descriptor as it stands, control bits and all: what a backup's
        // security stream restores.
        if (!SetKernelObjectSecurity(handle.Get(), PartsToRead(withAudit),
                                     const_cast<BYTE*>(security.data())))
            return GetLastError();
        return 0;
    }

    DWORD WriteInheriting(const std::wstring& path, const SecurityBytes& security, bool withAudit) const override {
        std::optional<InheritingWrite> write = InheritingWriteOf(security, withAudit);
        if (!write) return ERROR_INVALID_SECURITY_DESCR;
        Wow64RedirectionOff realSystemFolder;
        // By name: the system finds the parent there to inherit from.
        return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, write->what, write->owner,
                                     write->group, write->Dacl(), write->Sacl());
    }

    bool KeepsPermissions(const std::wstring& folder) const override {
        Wow64RedirectionOff realSystemFolder;
        const std::optional<std::wstring> root = VolumeRootOf(folder);
        DWORD flags = 0;
        if (!root || !GetVolumeInformationW(root->c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            return true;
        return (flags & FILE_PERSISTENT_ACLS) != 0;
    }

    std::shared_ptr<void> TurnOn(const wchar_t* privilege, DWORD* error) const override {
        auto enabled = std::make_shared<EnabledPrivilege>(privilege);
        *error = enabled->Error();
        return enabled;
    }
};

}  // namespace

const FileSecurity& FileSystemSecurity() {
    static const SystemSecurity system;
    return system;
}
