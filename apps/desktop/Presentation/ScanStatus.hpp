#pragma once

#include "korvane/scanner/ScanProgress.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::desktop {

// What the toolbar's progress capsule shows of a running scan.
struct LiveScanStatus {
    struct Phase {
        enum class Kind { discovering, measuring, finishing };
        Kind kind = Kind::discovering;
        // Repositories found so far, while discovering.
        std::int64_t found = 0;
        // Projects measured and to measure, while measuring.
        std::int64_t done = 0;
        std::int64_t total = 0;

        static Phase discovering(std::int64_t found) { return {Kind::discovering, found, 0, 0}; }
        static Phase measuring(std::int64_t done, std::int64_t total) { return {Kind::measuring, 0, done, total}; }
        static Phase finishing() { return {Kind::finishing, 0, 0, 0}; }

        bool operator==(const Phase&) const = default;
    };

    Phase phase;
    // The status line that came with the event.
    std::string detail;
    // Folders skipped so far.
    std::int64_t issueCount = 0;

    // Measuring reaches finishing once every project is measured.
    static LiveScanStatus from(const scanner::ScanProgress& progress, std::string detail);

    std::string shortLabel() const;

    bool operator==(const LiveScanStatus&) const = default;
};

struct ScanStatusText {
    ScanStatusText() = delete;

    // The status line of a scan; nothing once it completed. `rootName` is the root's last component.
    static std::optional<std::string> message(const scanner::ScanProgress& progress, const std::string& rootName,
                                              bool isBroadRoot);

    static constexpr const char* rootAccessNotSaved =
        "Korvane could not save access to this folder. Choose it again from the folder picker and try once more.";
    static constexpr const char* broadRoot =
        "Scanning a very broad folder can take a long time \u2014 choose your projects folder for faster, focused results.";
    static constexpr const char* dropFolders = "Drop folders, not files, to scan them.";
};

using OptionalLiveScanStatus = std::optional<LiveScanStatus>;

} // namespace korvane::desktop
