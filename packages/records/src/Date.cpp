/*
 * Builds the current Date from the system clock's Unix time.
 */
#include "korvane/records/Date.hpp"

#include <chrono>

namespace korvane::records {

Date Date::now()
{
    using namespace std::chrono;
    // A duration of double keeps the fraction; whole seconds would cut 12.75 to 12.
    auto since = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return fromUnix(since.count());
}

} // namespace korvane::records
