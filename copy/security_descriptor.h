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

// Whether two descriptors say the same of the object itself: owner, group,
// and for the access list (and with withAudit the audit list) whether it is
// there, its protected state and the entries set on the object. Inherited
// entries do not count: they are the parents' to pass on. Bytes that are no
// descriptor never equal anything.
bool SameOwnSecurity(const SecurityBytes& a, const SecurityBytes& b, bool withAudit);
