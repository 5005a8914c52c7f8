#pragma once
#include <exception>

// The silent abort: thrown when the user cancels. It unwinds the job through
// its clean-up and is dropped at the window procedure without any message.
struct EAbort : std::exception {
    const char* what() const noexcept override { return "Operation aborted"; }
};
