#pragma once

#include "korvane/devdata/RunningProcess.hpp"
#include "korvane/records/FileURL.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::devdata {

// Whether a tool, or a program started from a folder, is running; asked right before a clean.
class InUseGuard {
public:
    struct Verdict {
        struct InUse {
            std::string text;
            bool operator==(const InUse&) const = default;
        };
        // The process list was unreadable, so nothing may change.
        struct Unknown {
            std::string text;
            bool operator==(const Unknown&) const = default;
        };
        struct Free {
            bool operator==(const Free&) const = default;
        };
        std::variant<InUse, Unknown, Free> value = Free{};

        static Verdict inUse(std::string text) { return Verdict{InUse{std::move(text)}}; }
        static Verdict unknown(std::string text) { return Verdict{Unknown{std::move(text)}}; }
        static Verdict free() { return Verdict{Free{}}; }

        // Present for inUse and unknown; callers refuse to act whenever it is.
        std::optional<std::string> blockingReason() const;

        bool operator==(const Verdict&) const = default;
    };

    explicit InUseGuard(std::shared_ptr<const RunningProcessSource> source);

    // Names compare whole and without regard to case, also through this platform's aliases;
    // a process matches a folder when its executable lies below it. Reads the table once.
    Verdict check(const std::vector<std::string>& names, const std::vector<records::FileURL>& paths) const;

private:
    std::shared_ptr<const RunningProcessSource> source_;
};

} // namespace korvane::devdata
