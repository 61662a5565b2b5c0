#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The folders where coding agents keep their Git worktrees, below the home folder.
class AgentWorktrees {
public:
    AgentWorktrees() = delete;

    struct Location {
        std::string name;
        // Below the home folder; "Documents/…" lies in the XDG documents folder.
        std::string relativePath;

        bool operator==(const Location&) const = default;
    };

    // In the order of every search.
    static const std::vector<Location>& known();

    // Whether the entry lies in the documents folder, which the user must have chosen to scan.
    static bool needsDocumentsAccess(const Location& location);
    // The entry's folder for this home folder.
    static records::FileURL folder(const Location& location, const records::FileURL& home);

    // The known folders that exist as directories, in table order.
    static std::vector<records::FileURL> existing(const records::FileURL& home, bool documentsAllowed);
    // The entry whose folder is `url` or one of its ancestors.
    static std::optional<Location> agent(const records::FileURL& url, const records::FileURL& home);
    // The agent's name for its folder itself, else the folder's last component.
    static std::string displayName(const records::FileURL& url, const records::FileURL& home);
    // The branch, or for a detached "HEAD" the agent and task folder ("Codex · a1b2") or "Detached HEAD".
    static std::string branchLabel(const records::ProjectRecord& project, const records::FileURL& home);
};

} // namespace korvane::desktop
