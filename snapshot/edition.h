#pragma once
#include <windows.h>

#include <string>

// The five questions about the running Windows on which the choice of the
// snapshot back end rests. The two that ask the system can fail: they return
// false and say why (in the ANSI code page), the answer coming through the
// pointer.
class Edition {
public:
    virtual ~Edition() = default;
    virtual bool IsNT6OrLater() const = 0;
    virtual bool IsNT61OrLater() const = 0;
    virtual bool IsNT52() const = 0;
    // Fails with "Invalid data type for 'ProductType'" when that value is not text.
    virtual bool IsServerProduct(bool* server, std::string* why) const = 0;
    // Fails with "Bad process handle" when the query fails.
    virtual bool IsWow64(bool* wow64, std::string* why) const = 0;
};

// The answer the program acts on: the machine's own, unless a test has
// installed another one.
const Edition& CurrentEdition();
// The machine's own answers, whatever is installed.
const Edition& SystemEdition();

// Installs an edition for as long as the object lives; nesting restores the
// previous one.
class ScopedEditionOverride {
public:
    explicit ScopedEditionOverride(const Edition& edition);
    ~ScopedEditionOverride();
    ScopedEditionOverride(const ScopedEditionOverride&) = delete;
    ScopedEditionOverride& operator=(const ScopedEditionOverride&) = delete;

private:
    const Edition* previous_;
};

// The system's version report, taken once at start-up.
struct VersionRecord {
    DWORD platformId = 0;  // 1: Windows 9x family, 2: NT family
    DWORD major = 0;
    DWORD minor = 0;
};

// Fills the record the version tests read. Called once at program start; when
// the query fails the record stays zero and every version test says no.
void InitVersionRecord();
const VersionRecord& CurrentVersionRecord();

// The version tests over a given record.
bool IsNT6OrLater(const VersionRecord& version);
bool IsNT61OrLater(const VersionRecord& version);
bool IsNT52(const VersionRecord& version);

// True when a "ProductType" text names a server ("ServerNT" in any case).
bool IsServerProductType(const std::wstring& productType);

// The WOW64 test with the system entry point given; null means the system
// lacks it and the answer is no.
using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE process, PBOOL wow64);
bool IsWow64With(IsWow64ProcessFunction isWow64Process, HANDLE process, bool* wow64, std::string* why);
