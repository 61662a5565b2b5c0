#pragma once

#include <string>
#include <string_view>

namespace korvane::records {

// The text with every character removed that is not a letter, mark or number of any script.
// Text that is not UTF-8 keeps its ASCII letters and digits and every byte above ASCII.
std::string alphanumericsOnly(std::string_view text);

} // namespace korvane::records
