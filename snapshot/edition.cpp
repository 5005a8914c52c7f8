/*
 * Answers the Edition questions for the running machine and lets a scoped override stand in for
 * that answer. The version tests read a record that InitVersionRecord fills from GetVersionExW, so
 * that call has to come before any version question. The server test reads "ProductType" from the
 * registry afresh on each call. The WOW64 test looks up IsWow64Process when it is asked.
 * CurrentEdition hands out the installed override when there is one, and otherwise the single
 * MachineEdition, while each ScopedEditionOverride keeps the pointer it replaced.
 */
#include "snapshot/edition.h"

#include <utility>

#include "win32/handles.h"

namespace {

constexpr wchar_t kProductOptionsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
constexpr wchar_t kProductTypeValue[] = L"ProductType";

// Stays zero until InitVersionRecord runs, and a zero platform fails every NT test.
VersionRecord g_versionRecord;
// Null means no override is installed; only ScopedEditionOverride sets and restores it.
const Edition* g_installedEdition = nullptr;

constexpr char kNotText[] = "Invalid data type for 'ProductType'";

// Reads "ProductType" afresh. A missing key or value reads as no text at all;
// a value that is not text is a failure the caller sees.
bool ReadProductType(std::wstring* productType, std::string* why) {
    productType->clear();
    HKEY rawKey = nullptr;
    // A key that cannot be opened counts as no ProductType, so IsServerProduct answers no rather
    // than failing.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductOptionsKey, 0, KEY_READ, &rawKey) != ERROR_SUCCESS)
        return true;
    // Closes the key on every return below, including the failures.
    UniqueRegKey key(rawKey);

    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        // This first query passes no buffer and so asks only for the type and the size in bytes.
        if (RegQueryValueExW(key.Get(), kProductTypeValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return true;
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            *why = kNotText;
            return false;
        }

        // One spare character: the stored text need not end in a zero.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        // The buffer is one character longer than reported, and this is its size in bytes: a
        // reported 18 bytes gives 10 characters, or 20 bytes.
        DWORD filled = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        LONG status = RegQueryValueExW(key.Get(), kProductTypeValue, nullptr, &type,
                                       reinterpret_cast<BYTE*>(text.data()), &filled);
        if (status == ERROR_MORE_DATA) continue;  // changed between the two reads
        if (status != ERROR_SUCCESS) return true;
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            *why = kNotText;
            return false;
        }
        // filled now holds the bytes actually written. Cutting at the first zero drops a stored
        // terminator: 12 bytes give 6 characters, and a zero at index 5 leaves 5.
        text.resize(filled / sizeof(wchar_t));
        size_t end = text.find(L'\0');
        if (end != std::wstring::npos) text.resize(end);
        *productType = std::move(text);
        return true;
    }
}

class MachineEdition : public Edition {
public:
    // Each version answer reads the shared record, so it reflects whatever InitVersionRecord last
    // stored.
    bool IsNT6OrLater() const override { return ::IsNT6OrLater(g_versionRecord); }
    bool IsNT61OrLater() const override { return ::IsNT61OrLater(g_versionRecord); }
    bool IsNT52() const override { return ::IsNT52(g_versionRecord); }
    bool IsServerProduct(bool* server, std::string* why) const override {
        std::wstring productType;
        // A read failure is passed on; a missing key or value arrives as empty text and so answers
        // no.
        if (!ReadProductType(&productType, why)) return false;
        *server = IsServerProductType(productType);
        return true;
    }
    bool IsWow64(bool* wow64, std::string* why) const override {
        // Looked up at run time: systems before XP SP2 lack the entry point.
        IsWow64ProcessFunction isWow64Process = nullptr;
        if (HMODULE kernel = GetModuleHandleW(L"kernel32")) {
            isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
        }
        // A null pointer reaches IsWow64With, which then answers no without failing.
        return IsWow64With(isWow64Process, GetCurrentProcess(), wow64, why);
    }
};

constexpr DWORD kPlatformNT = VER_PLATFORM_WIN32_NT;

}  // namespace

const Edition& SystemEdition() {
    // Function-local static: it is built once, on first use, and shared by every caller.
    static const MachineEdition edition;
    return edition;
}

const Edition& CurrentEdition() {
    return g_installedEdition ? *g_installedEdition : SystemEdition();
}

ScopedEditionOverride::ScopedEditionOverride(const Edition& edition)
    : previous_(g_installedEdition) {
    // Saves the current pointer before replacing it, so an inner override hands back to the outer
    // one.
    g_installedEdition = &edition;
}

// Restores what this object replaced, so nested overrides unwind in reverse order of construction.
ScopedEditionOverride::~ScopedEditionOverride() { g_installedEdition = previous_; }

void InitVersionRecord() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // On failure the record is reset to zero, so every version test then says no.
    if (!GetVersionExW(&info)) {
        g_versionRecord = VersionRecord{};
        return;
    }
    g_versionRecord = VersionRecord{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

const VersionRecord& CurrentVersionRecord() { return g_versionRecord; }

bool IsNT6OrLater(const VersionRecord& version) {
    return version.platformId == kPlatformNT && version.major >= 6;
}

// Compared as a version pair, so that a later major version such as 10.0
// also counts, not only minor versions 1 and up.
bool IsNT61OrLater(const VersionRecord& version) {
    if (version.platformId != kPlatformNT) return false;
    // For example, 10.0 passes through major > 6, 6.1 passes, and 6.0 fails.
    return version.major > 6 || (version.major == 6 && version.minor >= 1);
}

bool IsNT52(const VersionRecord& version) {
    return version.platformId == kPlatformNT && version.major == 5 && version.minor == 2;
}

bool IsServerProductType(const std::wstring& productType) {
    std::wstring upper = productType;
    // Only ASCII a to z are folded, so "ServerNT" becomes "SERVERNT" and matches.
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return upper == L"SERVERNT";
}

bool IsWow64With(IsWow64ProcessFunction isWow64Process, HANDLE process, bool* wow64, std::string* why) {
    BOOL answer = FALSE;
    // With no function the answer stays FALSE, and the result is a successful no.
    if (isWow64Process && !isWow64Process(process, &answer)) {
        *why = "Bad process handle";
        return false;
    }
    *wow64 = answer != FALSE;
    return true;
}
