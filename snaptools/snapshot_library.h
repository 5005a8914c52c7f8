#pragma once
#include <functional>

#include "snaptools/shadow_service.h"

// The snapshot library's state: at most one shadow copy, held from Take to
// Free. The copy is non-persistent: it lives as long as the backup components
// object that made it, which this object keeps.
class LibrarySnapshot {
public:
    using Factory = std::function<ShadowServicePtr()>;
    explicit LibrarySnapshot(Factory services) : services_(std::move(services)) {}

    // Writes the device path (at most `length` characters and a zero) into
    // buffer and returns S_OK, or returns the failing code and holds nothing.
    HRESULT Take(const wchar_t* volume, wchar_t* buffer, int length);
    // Completes the backup and lets the copy go: S_OK once it is gone, also
    // when the writers could not be told, and when nothing is held.
    HRESULT Free();
    bool Holding() const { return held_ != nullptr; }

private:
    Factory services_;
    ShadowServicePtr held_;
};
