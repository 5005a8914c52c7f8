#pragma once
#include <exception>

// No C++ exception may leave a Win32 callback. Code that the system calls
// back runs its work through RunGuarded: the silent abort ends quietly, any
// other exception is shown in an error box and the program goes on.
void ReportException(std::exception_ptr error) noexcept;

template <typename Work>
void RunGuarded(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        ReportException(std::current_exception());
    }
}
