#pragma once

#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvane::devdata {
class ToolCommandRunner;
}

// Fake programs for the tests of code that runs outside tools. The engines run a tool only from,
// and in, a folder that no other user can change (their PATH passes over folders under /tmp), so
// fake programs live under testProgramFolder(), and a test says why it skips where even that
// folder is open to others.
namespace korvane::testing {

inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Why the engines would refuse to run tools in `folder` (a private folder could not be had below
// it), or nothing when they would.
inline std::optional<std::string> whyToolsCannotRunIn(const fs::path& folder)
{
    auto probe = platform::makePrivateFolder((folder / "probe").string());
    if (probe.path) return std::nullopt;
    return "the build folder is not private here: " + probe.error;
}

// In a test body: skips, with the reason, where tools would not run in `folder`.
#define KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(folder)                                                   \
    if (auto korvaneWhyNot = ::korvane::testing::whyToolsCannotRunIn(folder); korvaneWhyNot) \
    GTEST_SKIP() << *korvaneWhyNot

// The folder the engines run tools in ($XDG_RUNTIME_DIR/korvane-tools) for as long as it lasts:
// the environment's runtime folder where tools may run in it, else a private one of its own, so a
// run does not depend on where the home or the checkout lie (under /tmp the engines refuse).
class ToolRuntimeFolder {
public:
    ToolRuntimeFolder()
    {
        const char* current = std::getenv("XDG_RUNTIME_DIR");
        if (current && *current == '/' && platform::checkToolFolder(current).usable) return;
        folder_.emplace(testProgramFolder());
        variable_.emplace("XDG_RUNTIME_DIR", folder_->path().string());
    }

private:
    std::optional<TemporaryFolder> folder_;
    std::optional<ScopedEnvironment> variable_;
};

// A folder for fake programs under testProgramFolder(), which the tools' working folder
// ($XDG_RUNTIME_DIR/korvane-tools) lies in too while it lasts.
class FakeProgramFolder {
public:
    const fs::path& path() const { return folder_.path(); }
    // Its bin folder, for a PATH.
    std::string bin() const { return folder_.makeFolder("bin"); }
    // An executable shell script bin/`name` with `body`; answers its path.
    std::string write(const std::string& name, const std::string& body) const
    {
        return writeScript(folder_.path() / "bin" / name, body);
    }
    std::optional<std::string> whyNot() const { return whyToolsCannotRunIn(folder_.path()); }

private:
    TemporaryFolder folder_{testProgramFolder()};
    ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", folder_.path().string()};
};

// In a test body: skips, with the reason, where fake programs can't run.
#define KORVANE_SKIP_UNLESS_TOOLS_RUN()                    \
    ::korvane::testing::FakeProgramFolder fakeProgramFolder; \
    if (auto why = fakeProgramFolder.whyNot()) GTEST_SKIP() << *why

// A tool in `<temp>/bin` (`temp` made under testProgramFolder()) that appends its arguments to a log, one call per line, and answers
// each command whose arguments start with a given text with a file's contents, an extra text
// on standard error and an exit status. Anything else fails with status 1.
class FakeTool {
public:
    FakeTool(const TemporaryFolder& temp, std::string name)
        : temp_(temp), name_(std::move(name)), log_(temp.path("calls-" + name_ + ".log"))
    {
        const auto bin = temp_.makeFolder("bin");
        // The engines run no tool that others could have changed, and /tmp is open to all.
        const auto check = platform::checkToolFolder(bin);
        if (!check.usable)
            ADD_FAILURE() << "the fake " << name_ << " would not run from " << bin << ": " << check.problem
                          << " (make its folder under testProgramFolder())";
        install();
    }

    FakeTool& answer(const std::string& argumentsStart, const std::string& stdoutFile, int status = 0,
                     const std::string& stderrText = "")
    {
        answers_.push_back({argumentsStart, stdoutFile, status, stderrText, ""});
        install();
        return *this;
    }

    // Runs a shell snippet instead of printing a file.
    FakeTool& perform(const std::string& argumentsStart, const std::string& script)
    {
        answers_.push_back({argumentsStart, "", 0, "", script});
        install();
        return *this;
    }

    std::string path() const { return temp_.path("bin") + ":/usr/bin:/bin"; }

    std::vector<std::string> calls() const
    {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // A way to run a command as the developer-data engine runs tools, on this tool's PATH; for the
    // tests that include korvane/devdata/ToolCommandRunner.hpp.
    template <typename Runner = devdata::ToolCommandRunner>
    auto run(double timeout = 30, int limit = 1 << 20) const
    {
        return [path = path(), timeout, limit](const auto& command) {
            return Runner::runBlocking(command, path, timeout, limit);
        };
    }

private:
    struct Answer {
        std::string start;
        std::string file;
        int status = 0;
        std::string stderrText;
        std::string script;
    };

    void install() const
    {
        std::string body = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + shellQuoted(log_) + "\ncase \"$*\" in\n";
        for (const auto& a : answers_) {
            body += "  " + shellQuoted(a.start) + "*)\n";
            if (!a.script.empty()) body += a.script + "\n";
            if (!a.file.empty()) body += "    cat " + shellQuoted(a.file) + "\n";
            if (!a.stderrText.empty()) body += "    printf '%s' " + shellQuoted(a.stderrText) + " >&2\n";
            body += "    exit " + std::to_string(a.status) + " ;;\n";
        }
        body += "esac\necho \"" + name_ + ": unknown command: $*\" >&2\nexit 1\n";
        auto file = temp_.writeFile("bin/" + name_, body);
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    const TemporaryFolder& temp_;
    std::string name_;
    std::string log_;
    std::vector<Answer> answers_;
    ToolRuntimeFolder runtime_;
};

} // namespace korvane::testing
