#pragma once

#include "korvane/models/FileURL.hpp"
#include "korvane/models/JSONCoding.hpp"
#include "korvane/models/PackageManager.hpp"

#include <string>
#include <vector>

namespace korvane::safety {

// The lockfile-strict install that brings a cleaned project's dependencies back.
struct WakePlan {
    // Looked up by the caller.
    std::string executable;
    std::vector<std::string> arguments;
    // The project folder, exactly as passed in.
    models::FileURL workingDirectory;
    bool scriptsEnabled = false;

    // The one-line text shown to the user and kept in receipts.
    std::string displayCommand() const;

    bool operator==(const WakePlan&) const = default;

    models::json::Json toJSON() const;
    static WakePlan fromJSON(const models::json::Json& value);
};

struct WakeCommandBuilder {
    // Throws SafetyEngineError (noWakeCommand) for a package manager without a lockfile install.
    WakePlan make(models::PackageManager packageManager, const models::FileURL& workingDirectory,
                  bool scriptsEnabled) const;
};

} // namespace korvane::safety
