// GetTickCount64 for Windows XP and Server 2003, which lack it.
//
// The statically linked thread library calls GetTickCount64 through the
// import slot __imp_GetTickCount64. A binary that imports it does not load on
// those systems at all, so every shipped binary links this file, which fills
// that slot itself: with the system's own function where there is one, and
// otherwise with a count built from the 32-bit GetTickCount.
#include <windows.h>

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// Wraps the 32-bit count every 49.7 days; good enough when it is asked at
// least once in that time, which every waiting loop here does.
ULONGLONG WINAPI TickCount64FromTickCount() {
    static volatile LONG64 last = 0;  // high 32 bits: wraps seen, low: last count
    for (;;) {
        LONG64 seen = last;
        DWORD now = GetTickCount();
        ULONGLONG high = static_cast<ULONGLONG>(seen) >> 32;
        if (now < static_cast<DWORD>(seen)) ++high;
        LONG64 next = static_cast<LONG64>((high << 32) | now);
        if (InterlockedCompareExchange64(&last, next, seen) == seen) return static_cast<ULONGLONG>(next);
    }
}

ULONGLONG WINAPI TickCount64() {
    static TickCount64Function function = [] {
        auto system = reinterpret_cast<TickCount64Function>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
        return system ? system : TickCount64FromTickCount;
    }();
    return function();
}

}  // namespace

// The import slot, under the name the linker looks for.
#ifdef _WIN64
extern "C" TickCount64Function tick_count64_slot __asm__("__imp_GetTickCount64");
#else
extern "C" TickCount64Function tick_count64_slot __asm__("__imp__GetTickCount64@0");
#endif
TickCount64Function tick_count64_slot = TickCount64;
