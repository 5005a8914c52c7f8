/*
 * Copies security descriptors from source to target through the reader and writer in a
 * SecurityKeeping, and skips the write when the target already holds the same security.
 * MadeSecurity reads the security of one made object once, under its lock, so that later calls
 * compare against that reading instead of reading again.
 */
#include "copy/keep_security.h"

bool MadeSecurity::Holds(const SecurityKeeping& keeping, const std::wstring& made, const SecurityBytes& wanted) {
    SectionLock hold(lock_);
    // Only the first caller reads; every later call compares with the cached held_.
    if (!known_) {
        // One that cannot be read is written each time.
        if (keeping.via->Read(made, keeping.withAudit, &held_) != 0) held_.clear();
        known_ = true;
    }
    return SameOwnSecurity(wanted, held_, keeping.withAudit);
}

DWORD GiveSecurity(const SecurityKeeping& keeping, const std::wstring& source, const std::wstring& target,
                   MadeSecurity* made) {
    SecurityBytes security;
    if (DWORD error = keeping.via->Read(source, keeping.withAudit, &security)) return error;
    // A made object that already holds the wanted security is not written again.
    if (made && made->Holds(keeping, target, security)) return 0;
    return keeping.via->Write(target, security, keeping.withAudit);
}

SecurityUpdate UpdateSecurity(const SecurityKeeping& keeping, const std::wstring& source, const std::wstring& target) {
    SecurityBytes wanted, now;
    if (DWORD error = keeping.via->Read(source, keeping.withAudit, &wanted)) return {error, false};
    // A target whose security cannot be read counts as different and is written.
    if (keeping.via->Read(target, keeping.withAudit, &now) == 0 && SameOwnSecurity(wanted, now, keeping.withAudit))
        return {};
    const DWORD error = keeping.via->Write(target, wanted, keeping.withAudit);
    // The flag is true only when a write was made and succeeded; the early return above reports no
    // error and no change.
    return {error, error == 0};
}

DWORD SettleTopSecurity(const SecurityKeeping& keeping, const std::wstring& sourceFolder,
                        const std::wstring& targetFolder, bool sourceIsRoot, bool targetIsRoot) {
    // The security of a root target is left alone.
    if (targetIsRoot) return 0;
    SecurityBytes security;
    // With a root source, the target folder's own security is read and written back with
    // inheritance.
    if (DWORD error = keeping.via->Read(sourceIsRoot ? targetFolder : sourceFolder, keeping.withAudit, &security))
        return error;
    return keeping.via->WriteInheriting(targetFolder, security, keeping.withAudit);
}
