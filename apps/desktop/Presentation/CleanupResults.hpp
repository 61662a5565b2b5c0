#pragma once

#include "Presentation/CleanupReview.hpp"

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// What the results sheet shows after a review ran: one row per executed project.
struct CleanupResults {
    enum class Badge { completed, partial, failed };

    struct Line {
        // Folder line: the result's position in the receipt, ":" and its path; note: "note-" + folder lines before it.
        std::string id;
        std::optional<std::string> path;
        std::optional<std::string> name;
        std::string reason;

        bool operator==(const Line&) const = default;
    };

    struct Row {
        std::string id;
        records::ProjectRecord project;
        std::string title;
        Badge badge = Badge::failed;
        std::vector<Line> lines;

        bool operator==(const Row&) const = default;
    };

    // `home` is the current user's home folder, for naming paths outside the project.
    CleanupResults(const CleanupReviewOutcome& outcome, const std::string& home);

    std::vector<Row> rows;
    // The outcome's receipts that moved at least one folder to the Trash.
    std::vector<records::CleanupReceipt> movedReceipts;
    // Some project's receipt could not be written for a full disk: the sheet offers Free Space Now.
    bool needsRoom = false;

    bool needsAttention() const;
    // The projects of the rows that did not complete, to review again.
    std::vector<records::ProjectRecord> retryProjects() const;

    static constexpr const char* expiredText = "The review expired before Korvane reached it \u2014 review it again.";

    bool operator==(const CleanupResults&) const = default;

private:
    static Row row(const CleanupReviewOutcomeItem& item, const std::string& home);
};

} // namespace korvane::desktop
