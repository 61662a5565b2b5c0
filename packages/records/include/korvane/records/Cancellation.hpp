#pragma once

#include <exception>

namespace korvane::records {

// Thrown when a long operation stops because its caller asked it to; callers treat it as a silent stop.
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "The operation was canceled."; }
};

} // namespace korvane::records
