#pragma once

#include <string>
#include <string_view>

namespace korvane::persistence {

// Standard alphabet with padding, no line breaks.
std::string base64Encoded(std::string_view bytes);

} // namespace korvane::persistence
