#pragma once

#include "korvane/git/GitEngineError.hpp"
#include "korvane/records/FileURL.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::git {

struct GitResult {
    int status = 0;
    std::string stdout;
    std::string stderr;

    bool operator==(const GitResult&) const = default;
};

// The only way Git is run. Every command gets options that keep a scanned repository from
// running its hooks or file-system monitor, using a bare repository it merely lies in, or
// taking optional locks; `status` also gets the repository's filter drivers switched off and
// submodules left alone. Runs in the minimal environment under a time limit.
class GitCommandRunner {
public:
    using CancellationTest = std::function<bool()>;

    // The filter drivers a repository's own configuration (its local and per-worktree files,
    // with what they include) defines, from one `git config`.
    struct FilterDrivers {
        // In first-seen order.
        std::vector<std::string> names;
        // The configuration includes files on conditions or has per-worktree files: another
        // worktree of the same repository may see other drivers.
        bool dependOnWorktree = false;
    };

    // More drivers than this, or switching-off arguments longer than neutralizingByteLimit()
    // in all, are not put on a command line: `status` is then refused.
    static constexpr std::size_t maxNeutralizedDrivers = 1000;
    static constexpr std::size_t maxNeutralizingBytes = 256 * 1024;
    // maxNeutralizingBytes, or a quarter of this system's limit on arguments and environment
    // together when that is less (a small stack limit lowers it).
    static std::size_t neutralizingByteLimit();

    // One call stops past this much output (both streams together).
    static constexpr std::size_t outputLimit = 64u << 20;
    // Every call's output held while it is read, together, however many run at once: a call that
    // would take it past this stops as one past its own limit does.
    static constexpr std::size_t sharedOutputBudget = 128u << 20;
    // What the calls running now hold of that budget.
    static std::size_t bufferedOutputBytes();

    static constexpr std::array<std::string_view, 7> hardeningArguments{
        "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c", "safe.bareRepository=explicit",
        "--no-optional-locks"};

    // The git found by GitExecutable::resolved().
    GitCommandRunner();
    // The git at `executable` (absent: as if none was found), with the same safeguards.
    explicit GitCommandRunner(std::optional<std::string> executable);

    // Whatever the exit status; throws GitEngineError when Git could not be run or read, or
    // answered with more output (64 MiB) than any command here needs (outputTooLarge, Git then
    // stopped). Once `isCancelled` answers true, the running Git is ended at once and
    // records::CancellationError thrown; the same holds for the calls below.
    GitResult execute(const std::vector<std::string>& arguments, const records::FileURL& directory,
                      double timeout, const CancellationTest& isCancelled = {}) const;

    // What the bytes of a repository's own configuration file (`<common directory>/config`)
    // prove without asking Git. Section and key names allow no escapes and no line breaks, so
    // a file that never spells "filter" (in any case) defines no filter driver, one without
    // "include" includes nothing, and one without "worktree" has no per-worktree files and
    // no work tree set elsewhere. Absent when only Git can tell: the file is missing, not a
    // regular file, unreadable or larger than a configuration should be.
    struct ConfigurationFile {
        bool mayDefineDrivers = true;
        bool mentionsWorktree = true;
    };
    static std::optional<ConfigurationFile> inspectConfiguration(const std::string& commonDirectory);

    // The drivers to switch off for a `status` in `directory`, read in one run. Throws like
    // execute, with the display command of `statusArguments`; records::CancellationError once
    // `isCancelled` answers true.
    FilterDrivers filterDrivers(const std::vector<std::string>& statusArguments, const records::FileURL& directory,
                                double timeout, const CancellationTest& isCancelled = {}) const;

    // `status` (the first argument) with every safeguard of execute, the drivers read before
    // by filterDrivers switched off, and no configuration query of its own. Throws
    // tooManyFilterDrivers without running anything when they do not fit on a command line,
    // records::CancellationError when `isCancelled` answers true before Git starts.
    GitResult executeStatus(const std::vector<std::string>& arguments, const FilterDrivers& drivers,
                            const records::FileURL& directory, double timeout,
                            const CancellationTest& isCancelled = {}) const;

    // Standard output of a command that must succeed, with a 20 s limit.
    std::string run(const std::vector<std::string>& arguments, const records::FileURL& directory) const;

    // Driver names from NUL-separated configuration keys "filter.<name>.<variable>"; throws
    // unsafeFilterDriver for anything that cannot be switched off on the command line, and
    // records::CancellationError once `isCancelled` answers true (asked every few thousand keys).
    static std::vector<std::string> filterDriverNames(std::string_view nulSeparatedKeys,
                                                      const CancellationTest& isCancelled = {});

    // The eight arguments that switch one filter driver off.
    static std::vector<std::string> neutralizingArguments(std::string_view filter);

    // The arguments that switch every driver off, in order; throws tooManyFilterDrivers when
    // they pass the limits above.
    static std::vector<std::string> neutralizingArguments(const std::vector<std::string>& drivers);

    // "git" and the caller's arguments, joined by single spaces.
    static std::string displayCommand(const std::vector<std::string>& arguments);

private:
    const std::optional<std::string>& executable() const;
    std::vector<std::string> statusArguments(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& drivers) const;
    std::vector<std::string> repositoryFilterDrivers(const std::string& git, const records::FileURL& directory,
                                                     double timeout, const std::string& command) const;

    bool usesResolvedGit_ = true;
    std::optional<std::string> executable_;
};

} // namespace korvane::git
