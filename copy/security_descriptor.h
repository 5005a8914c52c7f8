#pragma once
#include <windows.h>

#include <optional>
#include <vector>

// A security descriptor in self-relative form, as the system hands it out
// and takes it in: owner, group, the access list (DACL) and the audit list
// (SACL), and the control bits that tell whether each list is protected
// from what the parent folders pass on.
using SecurityBytes = std::vector<BYTE>;

// One list of a descriptor as it stands: whether it is there at all (a
// descriptor without an access list grants everyone everything), the list
// (null for a present but null list), and its protected state.
struct SecurityList {
    bool present = false;
    const ACL* list = nullptr;
    bool protectedList = false;
};

// The parts of a descriptor, pointing into its bytes; none when the bytes
// are no valid self-relative descriptor.
struct SecurityParts {
    PSID owner = nullptr;
    PSID group = nullptr;
    SecurityList dacl;
    SecurityList sacl;
};
std::optional<SecurityParts> PartsOf(const SecurityBytes& security);

// The entries set on the object itself, in their order, without those it
// inherited from its parents: a whole ACL, empty but valid when there are
// none. A null list gives an empty vector.
std::vector<BYTE> OwnEntries(const ACL* list);

// What is written of a descriptor when the object is to inherit from its
// parent folder as the descriptor's lists say (SetSecurityInfo's way): the
// parts to write, with PROTECTED_ or UNPROTECTED_ for each list as it is
// protected or not; the lists hold only the object's own entries, as the
// inherited ones are the parent's to give. The audit list only withAudit.
// Points into `security`, and into its own list bytes.
struct InheritingWrite {
    SECURITY_INFORMATION what = 0;
    PSID owner = nullptr;
    PSID group = nullptr;
    std::vector<BYTE> dacl;  // empty: a null list (or none written)
    std::vector<BYTE> sacl;

    PACL Dacl() { return dacl.empty() ? nullptr : reinterpret_cast<PACL>(dacl.data()); }
    PACL Sacl() { return sacl.empty() ? nullptr : reinterpret_cast<PACL>(sacl.data()); }
};
std::optional<InheritingWrite> InheritingWriteOf(const SecurityBytes& security, bool withAudit);

// Whether two descriptors say the same of the object itself: owner, group,
// and for the access list (and with withAudit the audit list) whether it is
// there, its protected state and the entries set on the object. Inherited
// entries do not count: they are the parents' to pass on. Bytes that are no
// descriptor never equal anything.
bool SameOwnSecurity(const SecurityBytes& a, const SecurityBytes& b, bool withAudit);
