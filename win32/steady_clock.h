#pragma once
#include <cstdint>

// Microseconds from the performance counter: steady, and fine enough to pace
// work by screen frames.
uint64_t SteadyMicroseconds();
