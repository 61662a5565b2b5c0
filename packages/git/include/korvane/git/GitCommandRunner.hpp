#pragma once

#include "korvane/git/GitEngineError.hpp"
#include "korvane/models/FileURL.hpp"

#include <array>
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
    static constexpr std::array<std::string_view, 7> hardeningArguments{
        "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c", "safe.bareRepository=explicit",
        "--no-optional-locks"};

    // The git found by GitExecutable::resolved().
    GitCommandRunner();
    // The git at `executable` (absent: as if none was found), with the same safeguards.
    explicit GitCommandRunner(std::optional<std::string> executable);

    // Whatever the exit status; throws GitEngineError when Git could not be run or read.
    GitResult execute(const std::vector<std::string>& arguments, const models::FileURL& directory,
                      double timeout) const;

    // Standard output of a command that must succeed, with a 20 s limit.
    std::string run(const std::vector<std::string>& arguments, const models::FileURL& directory) const;

    // Driver names from NUL-separated configuration keys "filter.<name>.<variable>"; throws
    // unsafeFilterDriver for anything that cannot be switched off on the command line.
    static std::vector<std::string> filterDriverNames(std::string_view nulSeparatedKeys);

    // The eight arguments that switch one filter driver off.
    static std::vector<std::string> neutralizingArguments(std::string_view filter);

    // "git" and the caller's arguments, joined by single spaces.
    static std::string displayCommand(const std::vector<std::string>& arguments);

private:
    const std::optional<std::string>& executable() const;
    std::vector<std::string> repositoryFilterDrivers(const std::string& git, const models::FileURL& directory,
                                                     double timeout, const std::string& command) const;

    bool usesResolvedGit_ = true;
    std::optional<std::string> executable_;
};

} // namespace korvane::git
