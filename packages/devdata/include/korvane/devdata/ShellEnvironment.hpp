#pragma once

#include "korvane/devdata/DevDataTarget.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::devdata {

// A PATH for tools, and a line for the tool log about each folder left out of it.
struct ToolPath {
    // A folder of the user's PATH that others could change, and why it was left out.
    struct LeftOut {
        std::string folder;
        std::string problem;
        bool operator==(const LeftOut&) const = default;
    };

    std::string path;
    std::vector<std::string> notes;
    std::vector<LeftOut> leftOut;

    ToolPath() = default;
    // A PATH taken as it is, with nothing left out.
    ToolPath(std::string path) : path(std::move(path)) {}
    ToolPath(std::string path, std::vector<std::string> notes) : path(std::move(path)), notes(std::move(notes)) {}

    // When `executable` is on none of the trusted folders but in one left out: Korvane's refusal
    // to run it, saying which folder and why, rather than that it isn't installed.
    std::optional<std::string> refusalFor(const std::string& executable) const;
};

// The PATH a terminal would give the user's tools: asked of the login shell, plus the usual
// per-user tool folders. Nothing is kept: calls made while the shell is being asked with the same
// environment wait for its answer and share it; a call after that starts a new login shell.
struct ShellEnvironment {
    ShellEnvironment() = delete;

    static constexpr std::string_view fallbackPath = "/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    static constexpr std::string_view marker = "__KV_PATH__";
    static constexpr std::string_view probeCommand = "printf '__KV_PATH__%s__KV_PATH__' \"$PATH\"";
    static constexpr double probeTimeout = 5;

    // Blocks up to the probe's time limit; always a usable PATH, of trusted folders only. Shares
    // the answer of a login shell already being asked with the same environment.
    static std::string path();
    // The same, with a note on each folder left out, and on a login shell that was not started.
    static ToolPath toolPath();

    // The folders of `path` that only this user or root can change (platform::checkToolFolder),
    // in order; one that exists but fails that is left out and named in a note, a missing one is
    // left out silently (nobody else may create it where it could be used).
    static ToolPath trusted(std::string_view path);

    // The probe with the given environment (SHELL chooses the shell, which inherits it whole), in
    // the tools' private folder; without one, or with a shell that someone else could have
    // changed (platform::findTool), no shell starts and the fallback is used.
    static std::string resolve(const Environment& environment, double timeoutSeconds = probeTimeout);

    // $SHELL when set and not empty, else the password database's shell, else /bin/sh.
    static std::string loginShell(const Environment& environment);

    // The text between the first two markers; nothing when it is empty or the markers are missing,
    // so that whatever start-up files print around them is ignored.
    static std::optional<std::string> parse(std::string_view output);

    // Empty entries dropped, then each extra folder appended unless already present.
    static std::string withExtras(std::string_view path);
    static std::string withExtras(std::string_view path, std::string_view home);
};

} // namespace korvane::devdata
