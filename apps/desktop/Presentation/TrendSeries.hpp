#pragma once

#include <korvane/charts/TrendLayout.hpp>
#include <korvane/records/Date.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

// One value a day, oldest first, as the trends keep it.
using TrendSeries = std::vector<charts::TrendPoint>;
// The days each application was used.
using AppUseDays = std::map<std::string, std::set<records::Date>>;

} // namespace korvane::desktop
