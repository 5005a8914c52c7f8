/*
 * Takes self-relative security descriptors apart, and compares or rewrites only what they set on
 * the object itself. PartsOf checks the bytes and returns owner, group and both lists as pointers
 * into those bytes, so the bytes must outlive any result built from them. OwnEntries rebuilds an
 * ACL from only the entries that were not inherited. InheritingWriteOf and SameOwnSecurity both go
 * through PartsOf and OwnEntries, so inherited entries never reach a write or a comparison.
 */
#include "copy/security_descriptor.h"

#include <cstring>

namespace {

SecurityList ListOf(BOOL present, PACL list, SECURITY_DESCRIPTOR_CONTROL control,
                    SECURITY_DESCRIPTOR_CONTROL protectedBit) {
    // A list reported absent keeps a null pointer whatever the call handed back. Its protected
    // state comes from the descriptor's control bits, not from the list.
    return {present != FALSE, present ? list : nullptr, (control & protectedBit) != 0};
}

bool SameSid(PSID a, PSID b) {
    // Two null SIDs count as equal and one null against one present as different, so EqualSid only
    // ever sees two real SIDs.
    if (!a || !b) return a == b;
    return EqualSid(a, b) != FALSE;
}

bool SameList(const SecurityList& a, const SecurityList& b) {
    if (a.present != b.present || a.protectedList != b.protectedList) return false;
    // Presence and protection already match here, so two absent lists are equal.
    if (!a.present) return true;
    if (!a.list || !b.list) return a.list == b.list;
    // Compares the rebuilt own-entry ACLs byte for byte, so the order of own entries matters and
    // inherited entries do not.
    return OwnEntries(a.list) == OwnEntries(b.list);
}

}  // namespace

std::optional<SecurityParts> PartsOf(const SecurityBytes& security) {
    if (security.empty()) return std::nullopt;
    // The descriptor getters take a non-const pointer, and the calls below only read through it.
    auto* descriptor = const_cast<BYTE*>(security.data());
    if (!IsValidSecurityDescriptor(descriptor)) return std::nullopt;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // Only the self-relative form is accepted, because in it the owner, group and list pointers
    // point into `security` itself, and the returned parts rely on that.
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) || !(control & SE_SELF_RELATIVE))
        return std::nullopt;
    SecurityParts parts;
    BOOL defaulted = FALSE, present = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &parts.owner, &defaulted) ||
        !GetSecurityDescriptorGroup(descriptor, &parts.group, &defaulted))
        return std::nullopt;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted)) return std::nullopt;
    parts.dacl = ListOf(present, list, control, SE_DACL_PROTECTED);
    // Cleared so that nothing left by the DACL query can carry over into the SACL result.
    present = FALSE;
    list = nullptr;
    if (!GetSecurityDescriptorSacl(descriptor, &present, &list, &defaulted)) return std::nullopt;
    parts.sacl = ListOf(present, list, control, SE_SACL_PROTECTED);
    return parts;
}

std::vector<BYTE> OwnEntries(const ACL* list) {
    if (!list) return {};
    std::vector<const ACE_HEADER*> own;
    // Starts at the header's size and adds each kept entry's size. For example, two own entries of
    // 20 and 24 bytes give 8 + 44 = 52.
    DWORD size = sizeof(ACL);
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* ace = nullptr;
        // A failed read stops the walk, and any entries after it are left out of the result.
        if (!GetAce(const_cast<ACL*>(list), i, &ace)) break;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceFlags & INHERITED_ACE) continue;
        own.push_back(header);
        size += header->AceSize;
    }
    // An ACL's size is a multiple of four, as are its entries' sizes.
    std::vector<BYTE> bytes((size + 3) & ~3u);
    auto* result = reinterpret_cast<ACL*>(bytes.data());
    // Keeps the source list's revision. If this fails, the result is an empty vector, the same as
    // for a null list.
    if (!InitializeAcl(result, static_cast<DWORD>(bytes.size()), list->AclRevision)) return {};
    DWORD offset = sizeof(ACL);
    for (const ACE_HEADER* header : own) {
        std::memcpy(bytes.data() + offset, header, header->AceSize);
        offset += header->AceSize;
    }
    // InitializeAcl leaves the count at zero, so the copied entries only count once it is set
    // here.
    result->AceCount = static_cast<WORD>(own.size());
    return bytes;
}

std::optional<InheritingWrite> InheritingWriteOf(const SecurityBytes& security, bool withAudit) {
    const std::optional<SecurityParts> parts = PartsOf(security);
    if (!parts) return std::nullopt;
    InheritingWrite write;
    // Owner and group are always written; each list is written only when it is present in the
    // descriptor.
    write.what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    write.owner = parts->owner;
    write.group = parts->group;
    if (parts->dacl.present) {
        write.what |= DACL_SECURITY_INFORMATION | (parts->dacl.protectedList ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
        // An own-entry ACL with no entries is still non-empty bytes, so Dacl() hands out an empty
        // list. Only a null DACL gives an empty vector and a null pointer.
        write.dacl = OwnEntries(parts->dacl.list);
    }
    if (withAudit && parts->sacl.present) {
        write.what |= SACL_SECURITY_INFORMATION | (parts->sacl.protectedList ? PROTECTED_SACL_SECURITY_INFORMATION
                                                                             : UNPROTECTED_SACL_SECURITY_INFORMATION);
        write.sacl = OwnEntries(parts->sacl.list);
    }
    return write;
}

bool SameOwnSecurity(const SecurityBytes& a, const SecurityBytes& b, bool withAudit) {
    const std::optional<SecurityParts> first = PartsOf(a), second = PartsOf(b);
    // A descriptor that cannot be parsed makes the pair differ, even when both sides fail.
    if (!first || !second) return false;
    return SameSid(first->owner, second->owner) && SameSid(first->group, second->group) &&
           SameList(first->dacl, second->dacl) && (!withAudit || SameList(first->sacl, second->sacl));
}
