#pragma once

#include "korvane/platform/Errors.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace korvane::testing {

// The value of a platform call the test expects to succeed. A failure throws, so the test fails
// there with the call's errno and sentence.
template <typename T>
T succeeded(platform::Result<T> result)
{
    if (!result)
        throw std::runtime_error("the call failed with errno " + std::to_string(result.error()) +
                                 (result.message().empty() ? std::string() : ": " + result.message()));
    return std::move(*result);
}

} // namespace korvane::testing
