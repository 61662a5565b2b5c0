#pragma once

#include <string>
#include <vector>

namespace korvane::desktop {

// What a screen reader says for an element made of several texts: the parts that have words,
// each with its runs of spaces made one, a comma and a space between them. An empty part leaves
// no pause behind, so no name reads ", ," or ends on a comma.
std::string spokenText(const std::vector<std::string>& parts);

} // namespace korvane::desktop
