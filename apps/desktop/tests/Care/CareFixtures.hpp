/*
 * Gives the care tests a time zone that lasts for one scope and a short way to build cleanup
 * receipts.
 */
#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"

#include <ctime>
#include <optional>
#include <string>

namespace korvane::desktop::testing {

// The process's time zone for one scope, tzset both ways.
class ScopedTimeZone {
public:
    // The variable is set by the initialiser, before tzset reads it.
    explicit ScopedTimeZone(const std::string& zone) : variable_("TZ", zone) { ::tzset(); }

private:
    // Members are destroyed in reverse order, after the destructor's body, so a tzset in that body
    // would still read the scoped zone.
    struct Reset {
        ~Reset() { ::tzset(); }
    };
    // Destroyed last, once the variable is back.
    Reset reset_;
    korvane::testing::ScopedEnvironment variable_;
};

inline records::CleanupReceipt careReceipt(std::string projectID, records::CleanupStatus status, records::Date createdAt,
                                          std::uint64_t bytes, std::optional<std::string> name = std::nullopt)
{
    records::CleanupReceipt receipt;
    // Must come before projectID is moved from below. Fractions of a second are cut off, so the
    // same project, status and whole second give the same id.
    receipt.id = projectID + "-" + std::to_string(static_cast<long long>(createdAt.secondsSinceReferenceDate)) + "-" +
                 std::string(records::rawValue(status));
    receipt.projectID = std::move(projectID);
    receipt.status = status;
    receipt.createdAt = createdAt;
    receipt.estimatedBytes = bytes;
    receipt.repositoryName = std::move(name);
    return receipt;
}

} // namespace korvane::desktop::testing
