/*
 * Tells for each project folder whether a running process has its working directory inside it. The
 * process source turns the process table into a snapshot of working directories plus a count of
 * processes it couldn't look into, and the detector compares those directories with the resolved
 * folders. The result leans towards caution: a folder is reported free only when the snapshot was
 * read, held some other process, and left no process uninspected.
 */
#include "korvane/safety/ProcessUsageDetector.hpp"

#include "korvane/platform/ProcessTable.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>

namespace korvane::safety {

namespace {

constexpr std::string_view unlistedReason =
    "Couldn't list running processes, so Korvane can't confirm this project is idle.";
constexpr std::string_view unresolvedReason =
    "Couldn't resolve this project's folder, so Korvane can't confirm this project is idle.";

// Splits on slashes and drops empty parts, so "/home/a//b/" gives "home", "a", "b" and "/" gives
// an empty list.
std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Resolves links and relative parts on disk, and gives nothing when the path can't be resolved.
// With a null buffer realpath allocates the result by malloc, which is why the pointer is released
// with free.
std::optional<std::string> realPath(const std::string& path)
{
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// Compares whole components rather than text, so "/work/app2" isn't taken to lie inside
// "/work/app". A path equal to the prefix counts as inside, and an empty prefix matches every
// path.
bool startsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix)
{
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (path[i] != prefix[i]) return false;
    return true;
}

// Gives every folder the same answer, for failures that concern the whole reading rather than one
// project.
std::map<records::FileURL, ProjectUsage> everyRoot(const std::vector<records::FileURL>& folders, const ProjectUsage& usage)
{
    std::map<records::FileURL, ProjectUsage> out;
    for (const auto& folder : folders) out.emplace(folder, usage);
    return out;
}

} // namespace

ProcProcessSource::ProcProcessSource() : ProcProcessSource("/proc", ::getuid()) {}

ProcProcessSource::ProcProcessSource(std::string procRoot, std::uint32_t uid) : procRoot_(std::move(procRoot)), uid_(uid) {}

std::optional<ProcessSnapshot> ProcProcessSource::takeSnapshot() const
{
    auto table = platform::readProcessTable(platform::ProcessTableOptions{procRoot_, uid_});
    if (!table) return std::nullopt;
    ProcessSnapshot snapshot;
    bool privileged = ::geteuid() == 0;
    for (const auto& entry : *table) {
        if (!entry.currentDirectory) {
            // What the kernel hides even from root (another namespace, a security
            // module) is out of reach like another user's process.
            bool hiddenFromRoot = privileged && (entry.currentDirectoryError == EACCES || entry.currentDirectoryError == EPERM);
            // These processes are left out without being counted. Any other unreadable directory
            // raises the count below, which keeps usage() from calling a folder free.
            if (entry.exitedWhileRead() || entry.isNonDumpable() || hiddenFromRoot) continue;
            ++snapshot.uninspectableCount;
            continue;
        }
        if (entry.currentDirectory->empty()) continue;
        // Both sides must be resolved for the component comparison to work. If the directory can't
        // be resolved, for instance because it was deleted, the path as read is kept so that the
        // process still appears in the snapshot.
        auto directory = realPath(*entry.currentDirectory).value_or(*entry.currentDirectory);
        snapshot.processes.push_back(ProcessUsage{entry.pid, entry.name, std::move(directory)});
    }
    return snapshot;
}

std::optional<std::int32_t> ProcProcessSource::parentPID(std::int32_t pid) const
{
    return platform::parentProcessID(pid, procRoot_);
}

ProcessUsageDetector::ProcessUsageDetector() : ProcessUsageDetector(std::make_shared<ProcProcessSource>(), ::getpid()) {}

ProcessUsageDetector::ProcessUsageDetector(std::shared_ptr<const ProcessSource> source, std::int32_t ownPID)
    : source_(std::move(source)), ownPID_(ownPID)
{
}

std::string ProcessUsageDetector::uninspectableReason(int count)
{
    std::string processes = count == 1 ? "1 running process" : std::to_string(count) + " running processes";
    return "Couldn't inspect " + processes + ", so Korvane can't confirm this project is idle.";
}

std::map<records::FileURL, ProjectUsage> ProcessUsageDetector::usage(const std::vector<records::FileURL>& folders) const
{
    if (folders.empty()) return {};
    auto unlisted = ProjectUsage::unknown(std::string(unlistedReason));
    if (!source_) return everyRoot(folders, unlisted);

    // The application and its ancestors below init are never users of a project.
    std::set<std::int32_t> ignored;
    // Walks up from this process: with own pid 500, parent 400 and grandparent 1, the set becomes
    // {500, 400}. The walk also ends when a parent can't be read or a pid turns up twice, so a
    // loop in the answers can't hang it.
    for (std::int32_t current = ownPID_; current > 1;) {
        if (!ignored.insert(current).second) break;
        auto parent = source_->parentPID(current);
        if (!parent) break;
        current = *parent;
    }

    auto snapshot = source_->takeSnapshot();
    if (!snapshot) return everyRoot(folders, unlisted);

    // Splits each working directory once, ahead of the loop over folders. The pointer refers into
    // the snapshot, which must stay alive and unchanged while this list is in use.
    struct Kept {
        const ProcessUsage* process;
        std::vector<std::string> components;
    };
    std::vector<Kept> kept;
    for (const auto& process : snapshot->processes)
        if (!ignored.count(process.pid)) kept.push_back({&process, components(process.workingDirectory)});
    // No other process at all means the reading failed, not that the machine is idle.
    if (kept.empty()) return everyRoot(folders, unlisted);

    std::map<records::FileURL, ProjectUsage> out;
    for (const auto& folder : folders) {
        // A folder listed twice is worked out once, as the map holds one answer per folder.
        if (out.count(folder)) continue;
        auto resolved = realPath(folder.path());
        if (!resolved) {
            out.emplace(folder, ProjectUsage::unknown(std::string(unresolvedReason)));
            continue;
        }
        auto folderComponents = components(*resolved);
        std::vector<ProcessUsage> users;
        for (const auto& k : kept)
            if (startsWith(k.components, folderComponents)) users.push_back(*k.process);
        // The order matters: a process known to be inside settles the answer even if others
        // couldn't be inspected. With no user found, a single uninspected process is enough to
        // turn "free" into "unknown".
        if (!users.empty()) out.emplace(folder, ProjectUsage::inUse(std::move(users)));
        else if (snapshot->uninspectableCount < 1) out.emplace(folder, ProjectUsage::free());
        else out.emplace(folder, ProjectUsage::unknown(uninspectableReason(snapshot->uninspectableCount)));
    }
    return out;
}

} // namespace korvane::safety
