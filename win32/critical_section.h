#pragma once
// The program's one lock for what its threads share: a critical section,
// which every system the program runs on has (slim reader/writer locks came
// with Vista). It spins a little before it sleeps: the copy threads and the
// walking thread meet in theirs many times per file, and a wait that ends
// within the spin costs no round trip to the system.
#include <windows.h>

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSectionAndSpinCount(&section_, 4000); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

// Holds a section for its lifetime.
class SectionLock {
public:
    explicit SectionLock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~SectionLock() { section_.Leave(); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    CriticalSection& section_;
};
