#pragma once

#include <exception>

namespace korvane::models {

// Thrown when a long operation stops because its caller asked it to; callers treat it as a silent stop.
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "The operation was canceled."; }
};

} // namespace korvane::models
