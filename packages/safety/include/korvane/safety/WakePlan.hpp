#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/PackageManager.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::safety {

// The lockfile-strict install that brings a cleaned project's dependencies back.
struct WakePlan {
    // Looked up by the caller.
    std::string executable;
    std::vector<std::string> arguments;
    // The project folder, exactly as passed in.
    records::FileURL workingDirectory;
    bool scriptsEnabled = false;

    // The one-line text shown to the user and kept in receipts.
    std::string displayCommand() const;

    bool operator==(const WakePlan&) const = default;

    records::json::Json toJSON() const;
    static WakePlan fromJSON(const records::json::Json& value);
};

struct WakeCommandBuilder {
    // Throws SafetyEngineError (noWakeCommand) for a package manager without a lockfile install.
    WakePlan make(records::PackageManager packageManager, const records::FileURL& workingDirectory,
                  bool scriptsEnabled) const;
};

// What keeps an install from running a program the project ships, beyond its own switches.
// Project settings files can name programs the package manager starts for itself: npm's
// git= and script-shell=, yarn's yarn-path and yarnPath, Berry's plugins.
struct WakeGuard {
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Set over the install's environment (`inherited`, the user's): settings that outrank every
    // settings file, the project's included, so that those keys name the system's programs.
    static Environment environment(records::PackageManager packageManager, const Environment& inherited);

    // The sentence refusing the install when a settings file in the project folder, or in a
    // folder above it, names a program that no setting outranks, or a version manager's file
    // there points a tool at a path (a shim would run what lies there); nothing when there is
    // none. The user's own files in `home` are theirs and not looked at.
    static std::optional<std::string> refusal(records::PackageManager packageManager, const std::string& projectFolder,
                                              const std::string& home);
};

} // namespace korvane::safety
