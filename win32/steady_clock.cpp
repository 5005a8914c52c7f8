#include "win32/steady_clock.h"

#include <windows.h>

uint64_t SteadyMicroseconds() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart / frequency * 1000000 +
                                 counter.QuadPart % frequency * 1000000 / frequency);
}
