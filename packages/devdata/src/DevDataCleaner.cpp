/*
 * Carries out a clean, either by running tool commands or by moving items to the Trash, and
 * reports what it freed. Both ways first ask the guard whether the data is in use and refuse by
 * throwing before anything changes. A command run takes its figures before and after the commands,
 * in the way the caller's FreedMeasure selects. A Trash run checks, moves and records one item at
 * a time, so a failure to record stops it with at most one unrecorded move.
 */
#include "korvane/devdata/DevDataCleaner.hpp"
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/devdata/DockerSize.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"

#include "DockerSizeText.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace korvane::devdata {

namespace {

using records::CandidateResult;
using records::FileURL;
using docker_text::saturatingAdd;

constexpr const char* notInside = "It isn't inside this item's folders.";
constexpr const char* noLongerThere = "It's no longer there.";
constexpr const char* isLink = "It's a link, so what it points to stays.";
// The four notes below are given in place of a figure, so an unknown amount isn't mistaken for
// zero bytes freed.
constexpr const char* unmeasuredBefore =
    "Korvane couldn't measure this item before the clean, so it can't tell how much was freed.";
constexpr const char* unmeasuredAfter =
    "Korvane couldn't measure this item after the clean, so it can't tell how much was freed.";
constexpr const char* engineUnreadBefore =
    "Docker didn't give its totals before the clean, so Korvane can't tell how much was freed.";
constexpr const char* engineUnreadAfter =
    "Docker didn't give its totals after the clean, so Korvane can't tell how much was freed.";

// Rethrowing is the way to reach the type behind an exception_ptr. The pointer must not be null,
// so callers use it inside a catch block.
std::string descriptionOf(const std::exception_ptr& error, const char* fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return fallback;
    }
}

// The check for '/' keeps siblings apart: `/a/cache2` starts with `/a/cache` but isn't below it.
// `folder` must come without a trailing slash.
bool isBelowOrSame(const std::string& path, const std::string& folder)
{
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// The written path said "inside"; the folders it passes through must say so too, or a folder
// swapped for a link since the review would carry the move somewhere else.
// The item's place with the links above it resolved, while that place still lies inside `folder`:
// the Trash then moves, and the receipt names, the very place that was checked.
std::optional<std::string> resolvedPlaceInside(const std::string& path, const std::string& folder)
{
    auto folderInfo = platform::fileInfo(folder);
    if (!folderInfo || !folderInfo->isDirectory()) return std::nullopt;
    const auto url = FileURL::path(path);
    // Just the parent is resolved, so the item's own name is never followed. If `/a/cache/sub` has
    // become a link to `/other`, the item `/a/cache/sub/x` has the parent `/other` and is refused.
    const auto parent = platform::resolvingSymbolicLinks(url.deletingLastPathComponent().path());
    // The folder is resolved as well; otherwise a cache that legitimately sits behind a link would
    // never match its own items.
    if (!isBelowOrSame(parent, platform::resolvingSymbolicLinks(folder))) return std::nullopt;
    // A parent of "/" is dropped to avoid a path like `//name`.
    return (parent == "/" ? std::string() : parent) + "/" + url.lastPathComponent();
}

} // namespace

// The sizes are compared because a list that stopped early has fewer results than commands, and
// all_of is true for an empty list.
bool DevDataCommandOutcome::succeeded() const
{
    return results.size() == commands.size() &&
           std::all_of(results.begin(), results.end(), [](const ToolCommandResult& r) { return r.succeeded(); });
}

std::optional<std::string> DevDataCommandOutcome::failureReason() const
{
    for (const auto& result : results)
        if (!result.succeeded()) return result.failureReason();
    return std::nullopt;
}

// Empty callbacks get real implementations here, so the other methods call them without checking.
DevDataCleaner::DevDataCleaner(InUseGuard guardian, Run run, Measure measure, MoveToTrash moveToTrash)
    : guardian_(std::move(guardian)), run_(std::move(run)), measure_(std::move(measure)),
      moveToTrash_(std::move(moveToTrash))
{
    if (!run_) {
        // The login shell is asked once for this cleaner's PATH, not once per command.
        auto path = std::make_shared<std::optional<ToolPath>>();
        // Path and mutex are held by shared_ptr, so copies of the callback share one lookup. The
        // callback doesn't capture `this` and doesn't depend on the cleaner's address.
        auto mutex = std::make_shared<std::mutex>();
        run_ = [path, mutex](const ToolCommand& command, const OutputSink& sink) {
            ToolCommandRunner runner(commandTimeout, commandOutputLimit);
            {
                // The lock covers the lookup but not the command, so long commands don't block
                // each other. If the lookup throws, the path stays empty and the next command asks
                // again.
                std::lock_guard lock(*mutex);
                if (!*path) *path = ShellEnvironment::toolPath();
                runner.path = (*path)->path;
                runner.leftOut = (*path)->leftOut;
            }
            return runner.run(command, sink);
        };
    }
    if (!measure_) measure_ = measureFreeable;
    if (!moveToTrash_) moveToTrash_ = safety::CleanupExecutionHooks::moveToTrash;
}

std::optional<std::uint64_t> DevDataCleaner::measureFreeable(const DevDataTarget& target,
                                                              const std::vector<FileURL>& locations)
{
    try {
        auto measurement = DevDataScanner::measure(target, locations, {}, records::Date::now());
        // A partial figure is too low. Used as the after value, 1 GB read out of 4 would claim 3
        // GB that never went.
        if (measurement.isPartial) return std::nullopt;
        return measurement.freeableBytes;
    } catch (...) {
        return std::nullopt;
    }
}

DevDataCommandOutcome DevDataCleaner::run(const std::vector<ToolCommand>& commands,
                                          const std::vector<std::string>& guardNames,
                                          const std::vector<FileURL>& guardPaths, const FreedMeasure& freed,
                                          const OutputSink& onOutput) const
{
    if (commands.empty()) throw Refusal::noCommands();
    if (auto reason = guardian_.check(guardNames, guardPaths).blockingReason()) throw Refusal::inUse(*reason);

    const auto* measured = std::get_if<FreedMeasure::Measure>(&freed.kind);
    std::optional<std::uint64_t> before;
    // A figure the caller already has is reused, which saves a second scan. Either way it must
    // exist before the first command runs.
    if (measured) before = measured->before ? measured->before : measure_(measured->target, measured->locations);

    // What Docker gives back is what its own totals lose: a removed image's layers may stay
    // behind as build cache.
    const bool byEngine = std::holds_alternative<FreedMeasure::EngineTotals>(freed.kind);
    const auto readTotals = [this] {
        // Its answer is read, not shown in the clean's log.
        const OutputSink unshown = [](std::string_view) {};
        return DockerInventory::readTotals([&](const ToolCommand& command) { return run_(command, unshown); });
    };
    std::optional<DockerInventory::Totals> totalsBefore;
    // Totals have to be read ahead of the commands, since the engine can't tell afterwards what it
    // held.
    if (byEngine) totalsBefore = readTotals();

    DevDataCommandOutcome outcome;
    outcome.commands = commands;
    // Commands that each remove an item of their own (volumes, images): one refused says nothing
    // about the next, so each is tried. Other lists are the steps of one clean and stop at the
    // first that fails.
    const bool independent = freed.triesEach();
    for (const auto& command : commands) {
        if (onOutput) onOutput("$ " + command.display() + "\n");
        outcome.results.push_back(run_(command, onOutput));
        const auto& last = outcome.results.back();
        // A tool stopped (by Stop or the time limit) ends the list either way.
        if (!last.succeeded() && (!independent || last.timedOut)) break;
    }

    std::visit(
        [&](const auto& way) {
            using Way = std::decay_t<decltype(way)>;
            if constexpr (std::is_same_v<Way, FreedMeasure::Measure>) {
                if (!before) {
                    outcome.freedNote = unmeasuredBefore;
                    return;
                }
                auto after = measure_(way.target, way.locations);
                if (!after) {
                    // Counting the whole before figure as freed would claim space nobody saw go.
                    outcome.freedNote = unmeasuredAfter;
                    return;
                }
                // The values are unsigned, so growth during the clean, say from 100 to 130, has to
                // become 0 instead of wrapping to a huge number.
                outcome.freedBytes = *before > *after ? *before - *after : 0;
            } else if constexpr (std::is_same_v<Way, FreedMeasure::DockerImages>) {
                std::string output;
                for (std::size_t i = 0; i < outcome.results.size(); ++i) {
                    // The line break keeps the last line of one output from running into the first
                    // line of the next.
                    if (i > 0) output += '\n';
                    output += outcome.results[i].output;
                }
                outcome.freedBytes = DockerInventory::freed(output, way.images);
            } else if constexpr (std::is_same_v<Way, FreedMeasure::EngineTotals>) {
                if (!totalsBefore) {
                    outcome.freedNote = engineUnreadBefore;
                    return;
                }
                const auto after = readTotals();
                if (!after) {
                    outcome.freedNote = engineUnreadAfter;
                    return;
                }
                const auto before = totalsBefore->sum(), now = after->sum();
                // If the sum goes from 1000 to 800 while build cache grows from 200 to 500, 200 is
                // reported as freed and 300 as kept.
                outcome.freedBytes = before > now ? before - now : 0;
                if (after->buildCache > totalsBefore->buildCache)
                    outcome.keptAsBuildCacheBytes = after->buildCache - totalsBefore->buildCache;
            } else if constexpr (std::is_same_v<Way, FreedMeasure::PerCommand>) {
                // Figures pair with commands by position, and a list that stopped early has fewer
                // results. With figures 10, 20, 30 and a failed second command, the total is 40 if
                // the third still ran and 10 if it didn't.
                auto pairs = std::min(outcome.results.size(), way.figures.size());
                for (std::size_t i = 0; i < pairs; ++i)
                    if (outcome.results[i].succeeded())
                        outcome.freedBytes = saturatingAdd(outcome.freedBytes, way.figures[i]);
            } else {
                for (const auto& result : outcome.results)
                    outcome.freedBytes = saturatingAdd(outcome.freedBytes, DockerSize::reclaimed(result.output));
            }
        },
        freed.kind);
    return outcome;
}

DevDataTrashOutcome DevDataCleaner::trash(const std::vector<DevDataItem>& items, const std::vector<FileURL>& inside,
                                          const std::vector<std::string>& guardNames, const Record& record) const
{
    // none_of is true for an empty list, so that is refused here as well.
    if (std::none_of(items.begin(), items.end(), [](const DevDataItem& item) { return item.url.has_value(); }))
        throw Refusal::nothingToMove();
    if (auto reason = guardian_.check(guardNames, inside).blockingReason()) throw Refusal::inUse(*reason);

    std::vector<std::pair<std::string, std::string>> folders;
    for (const auto& folder : inside) {
        auto path = folder.standardized().path();
        // The added slash means an item must lie below a folder; the folder itself doesn't match
        // and is skipped.
        folders.emplace_back(path, path + "/");
    }

    DevDataTrashOutcome outcome;
    if (!record) {
        // Nothing may move that nobody records.
        outcome.stoppedReason = "Korvane couldn't record what it moved, so it stopped: nothing was set to record it";
        return outcome;
    }
    for (const auto& item : items) {
        if (!item.url) continue;
        const auto url = item.url->standardized();
        const auto& path = url.path();

        auto folder = std::find_if(folders.begin(), folders.end(),
                                   [&](const auto& pair) { return path.starts_with(pair.second); });
        // Starts out as "not inside", which is why the two branches that find this have nothing to
        // do.
        CandidateResult result{path, CandidateResult::Skipped{notInside}};
        struct stat info {};
        if (folder == folders.end()) {
            // Skipped: not inside.
        } else if (lstat(path.c_str(), &info) != 0) {
            result.outcome = CandidateResult::Skipped{noLongerThere};
        } else if (S_ISLNK(info.st_mode)) {
            result.outcome = CandidateResult::Skipped{isLink};
        } else if (auto place = resolvedPlaceInside(path, folder->first); !place) {
            // Skipped: not inside, once the links on the way are followed.
        } else {
            try {
                // Set before the move, so a failed result also names the resolved place.
                result.path = *place;
                auto moved = moveToTrash_(FileURL::path(*place));
                result.outcome = CandidateResult::Trashed{moved.url ? moved.url->path() : std::string(), moved.device,
                                                          moved.inode, moved.birthTime, moved.folder};
                result.bytes = item.freeableBytes;
                outcome.movedBytes = saturatingAdd(outcome.movedBytes, item.freeableBytes);
            } catch (...) {
                result.outcome =
                    CandidateResult::Failed{descriptionOf(std::current_exception(), "It couldn't be moved to the Trash.")};
            }
        }

        outcome.results.push_back(result);
        try {
            // The index counts results, not items: an item without a URL gets none, so the item
            // after it takes the next number.
            record(static_cast<int>(outcome.results.size() - 1), result);
        } catch (...) {
            outcome.stoppedReason = "Korvane couldn't record what it moved, so it stopped: " +
                                    records::trimmedDescription(descriptionOf(std::current_exception(), "unknown error"));
            // The item just handled stays in the results, and the ones after it are left where
            // they are.
            return outcome;
        }
    }
    return outcome;
}

} // namespace korvane::devdata
