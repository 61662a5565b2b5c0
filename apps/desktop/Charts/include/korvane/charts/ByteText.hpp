#pragma once

#include <string>

namespace korvane::charts {

// A chart value as bytes: truncated toward zero, values of 0 or less (and fractions of a
// byte) read "0 KB", anything else the decimal file-style byte count.
std::string byteText(double value);

} // namespace korvane::charts
