#pragma once

#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/safety/GitTrackingProviding.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::scanner {

// Answers the classifier's Git questions with one `git` run each through the hardened runner,
// every run with a 20 s limit. Its own failures are GitEngineError::commandFailed; the
// runner's errors pass through.
class GitCLITrackingProvider : public safety::GitTrackingProviding {
public:
    // Once `isCancelled` answers true, a running Git is ended and its question throws
    // records::CancellationError.
    explicit GitCLITrackingProvider(git::GitCommandRunner runner = git::GitCommandRunner(),
                                    git::GitCommandRunner::CancellationTest isCancelled = {})
        : runner_(std::move(runner)), isCancelled_(std::move(isCancelled))
    {
    }

    const git::GitCommandRunner& runner() const { return runner_; }

    // "rev-parse --show-toplevel", both sides resolved before they are compared.
    safety::WorkingTreeLocation workingTreeLocation(const records::FileURL& folder) const override;

    // One "ls-files -z" with a literal, case-insensitive pathspec per name.
    std::map<std::string, std::int64_t> trackedFileCounts(const records::FileURL& folder,
                                                          const std::vector<std::string>& entryNames) const override;

    // One "check-ignore" with the names.
    std::set<std::string> ignoredEntryNames(const records::FileURL& folder,
                                            const std::vector<std::string>& entryNames) const override;

    // Both answers for one folder's entries from one "ls-files -z -t -c -o --exclude-standard
    // --directory" with the same pathspecs as trackedFileCounts.
    struct TrackedAndIgnored {
        // As trackedFileCounts answers them.
        std::map<std::string, std::int64_t> counts;
        // The asked names ignoredEntryNames would answer.
        std::set<std::string> ignored;
        // Asked names the listing cannot decide (an entry Git tracks under another spelling,
        // or neither a folder, a file nor a link): ask ignoredEntryNames for these.
        std::vector<std::string> undecided;
    };
    TrackedAndIgnored trackedAndIgnoredEntryNames(const records::FileURL& folder,
                                                  const std::vector<std::string>& entryNames) const;

    // Parsers of Git's output, public for their tests.

    // A tracked path counts for the asked name spelled exactly like its first component; when no
    // name is, for every name equal to it in lower case.
    static std::map<std::string, std::int64_t> trackedFileCounts(std::string_view nulSeparatedPaths,
                                                                 const std::vector<std::string>& entryNames);
    // Each line, C-quoted or plain, must name an asked entry (canonically equivalent text).
    static std::set<std::string> ignoredEntryNames(std::string_view checkIgnoreOutput, const std::vector<std::string>& entryNames);
    // Git's C-style quoting of a path; absent when the text is not a valid quoted UTF-8 path.
    static std::optional<std::string> unquoted(std::string_view quoted);

private:
    git::GitCommandRunner runner_;
    git::GitCommandRunner::CancellationTest isCancelled_;
};

} // namespace korvane::scanner
