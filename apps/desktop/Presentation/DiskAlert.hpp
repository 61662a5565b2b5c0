#pragma once

#include <korvane/advisor/DiskLevel.hpp>

#include <string>

namespace korvane::desktop {

// The content of every notification the application posts.
struct DiskAlert {
    std::string title;
    std::string body;
    // About free space: posted with the Free Space… and Snooze actions unless `isCleanupReady`.
    bool isWarning = false;
    // A ready-to-clean reminder, posted with the Clean Up… action.
    bool isCleanupReady = false;
    // How full the disk is; a critical or emergency warning is posted as urgent.
    advisor::DiskLevel level = advisor::DiskLevel::ok;

    bool operator==(const DiskAlert&) const = default;
};

} // namespace korvane::desktop
