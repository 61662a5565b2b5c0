/*
 * Links folders on disk to the coding agents that create worktrees in them. A fixed table gives
 * each agent's place below the home folder, and folder() turns an entry into a real path, taking
 * the user's own documents folder into account. The other lookups go through folder(), so scanning
 * and labelling agree on where an agent's worktrees lie. Paths are standardized before they are
 * compared, because the matching is done on plain text.
 */
#include "Presentation/AgentWorktrees.hpp"

#include "korvane/platform/UserDirectories.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace korvane::desktop {

namespace {

// The slash belongs to the prefix: cutting it off "Documents/Codex" leaves the relative "Codex",
// ready to be appended to the real documents folder.
constexpr std::string_view documentsPrefix = "Documents/";

std::string standardPath(const records::FileURL& url)
{
    return url.standardized().path();
}

// XDG_CONFIG_HOME when absolute, else the given home's ".config", so a home other than the
// process's own is read as its own.
std::string configHomeOf(const std::string& home)
{
    // An empty variable fails the test for "/" as well, so it counts as unset.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/') return value;
    return home + "/.config";
}

} // namespace

const std::vector<AgentWorktrees::Location>& AgentWorktrees::known()
{
    static const std::vector<Location> table{
        {"Codex", ".codex/worktrees"},
        {"Cursor", ".cursor/worktrees"},
        {"Windsurf", ".windsurf/worktrees"},
        {"Conductor", "conductor/workspaces"},
        {"Superpowers", ".config/superpowers/worktrees"},
        {"Codex tasks", "Documents/Codex"},
    };
    return table;
}

bool AgentWorktrees::needsDocumentsAccess(const Location& location)
{
    return location.relativePath.starts_with(documentsPrefix);
}

records::FileURL AgentWorktrees::folder(const Location& location, const records::FileURL& home)
{
    if (needsDocumentsAccess(location)) {
        // The documents folder can be moved or have a translated name, so it is looked up for this
        // home. Without an answer, the literal "Documents/…" below the home folder is used.
        const auto homePath = home.standardized().path();
        const auto documents = platform::userDirectory("DOCUMENTS", homePath, configHomeOf(homePath));
        if (documents)
            return records::FileURL::directory(*documents)
                .appending(location.relativePath.substr(documentsPrefix.size()), true)
                .standardized();
    }
    return home.appending(location.relativePath, true).standardized();
}

std::vector<records::FileURL> AgentWorktrees::existing(const records::FileURL& home, bool documentsAllowed)
{
    std::vector<records::FileURL> found;
    for (const auto& location : known()) {
        // Skipped before folder() and stat, so nothing inside the documents folder is touched
        // until the user has allowed it.
        if (!documentsAllowed && needsDocumentsAccess(location)) continue;
        auto url = folder(location, home);
        struct stat info {};
        if (::stat(url.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) found.push_back(std::move(url));
    }
    return found;
}

std::optional<AgentWorktrees::Location> AgentWorktrees::agent(const records::FileURL& url, const records::FileURL& home)
{
    const auto path = standardPath(url);
    for (const auto& location : known()) {
        // The first entry that matches wins, so a folder nested in another entry's folder would
        // have to stand earlier in the table.
        const auto base = standardPath(folder(location, home));
        // The added "/" keeps ".codex/worktrees-old" from matching ".codex/worktrees".
        if (path == base || path.starts_with(base + "/")) return location;
    }
    return std::nullopt;
}

std::string AgentWorktrees::displayName(const records::FileURL& url, const records::FileURL& home)
{
    if (auto location = agent(url, home); location && standardPath(url) == standardPath(folder(*location, home)))
        return location->name;
    return url.lastPathComponent();
}

std::string AgentWorktrees::branchLabel(const records::ProjectRecord& project, const records::FileURL& home)
{
    if (project.branchName != "HEAD") return project.branchName;
    const auto location = agent(project.path, home);
    if (!location) return "Detached HEAD";
    const auto agentComponents = folder(*location, home).standardized().pathComponents();
    const auto projectComponents = project.path.standardized().pathComponents();
    // The component just after the agent's own folder names the task: with ".codex/worktrees" as
    // the base, ".codex/worktrees/a1b2/app" gives "a1b2". For a project that is the agent's folder
    // itself both lists are equally long, so indexing would run past the end and the last
    // component is used.
    const std::string task = projectComponents.size() > agentComponents.size()
                                 ? projectComponents[agentComponents.size()]
                                 : project.path.standardized().lastPathComponent();
    return location->name + " · " + task;
}

} // namespace korvane::desktop
