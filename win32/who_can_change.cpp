#include "win32/who_can_change.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

#include "win32/handles.h"

namespace {

// Rights that change what the object holds or who may: writing, adding,
// deleting, and taking over its access list or ownership.
constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD | DELETE |
                                WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool Trusted(const std::wstring& sid) {
    static const wchar_t* const kTrusted[] = {
        L"S-1-5-18",      // the local system
        L"S-1-5-32-544",  // the administrators
        L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
    };
    return std::any_of(std::begin(kTrusted), std::end(kTrusted), [&sid](const wchar_t* t) { return sid == t; });
}

std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}

struct LocalMemoryTraits {
    using Handle = void*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { LocalFree(h); }
};
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits>;

}  // namespace

std::vector<std::wstring> OthersWhoCanChange(const ObjectAccess& access) {
    std::vector<std::wstring> others;
    const auto add = [&others](const std::wstring& sid) {
        if (!Trusted(sid) && std::find(others.begin(), others.end(), sid) == others.end()) others.push_back(sid);
    };
    if (!access.owner.empty()) add(access.owner);
    if (!access.hasList) add(L"S-1-1-0");
    for (const AccessEntry& entry : access.entries)
        if (entry.allows && !entry.inheritOnly && (entry.mask & kChangeRights)) add(entry.sid);
    return others;
}

std::optional<ObjectAccess> ReadObjectAccess(const std::wstring& path, DWORD* error) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                               nullptr, &list, nullptr, &descriptor);
    if (status != ERROR_SUCCESS) {
        *error = status;
        return std::nullopt;
    }
    UniqueLocalMemory keep(descriptor);
    ObjectAccess access;
    access.owner = SidText(owner);
    access.hasList = list != nullptr;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(list, i, &raw)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        // Both kinds keep the mask and the SID in the same place.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        access.entries.push_back(AccessEntry{SidText(&ace->SidStart), ace->Mask,
                                             header->AceType == ACCESS_ALLOWED_ACE_TYPE,
                                             (header->AceFlags & INHERIT_ONLY_ACE) != 0});
    }
    return access;
}

std::wstring AccountName(const std::wstring& sidText) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(sidText.c_str(), &sid)) return sidText;
    UniqueLocalMemory keep(sid);
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return sidText;
    return domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

bool CreateAdminOnlyFolder(const std::wstring& path, DWORD* error) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        *error = ERROR_ALREADY_EXISTS;
        return false;
    }
    const size_t cut = path.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 2 && !CreateAdminOnlyFolder(path.substr(0, cut), error)) return false;
    // Protected: nothing the folder above lets others do reaches in here.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", SDDL_REVISION_1, &descriptor, nullptr)) {
        *error = GetLastError();
        return false;
    }
    UniqueLocalMemory keep(descriptor);
    SECURITY_ATTRIBUTES security{sizeof(security), descriptor, FALSE};
    if (!CreateDirectoryW(path.c_str(), &security) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = GetLastError();
        return false;
    }
    return true;
}
