#pragma once

#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace korvane::testing {

// A home of the test's own for this process and the programs it starts: HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME point into it, so the home Trash is a test folder and Git reads none of the
// machine's configuration. The old values come back at the end.
class IsolatedHome {
public:
    // In a temporary folder of its own, as <root>/home.
    IsolatedHome() : own_(std::in_place), home_(own_->path() / "home") { fs::create_directories(dataHome()); }
    // At `home`, inside a folder the test already removes at its end.
    explicit IsolatedHome(const fs::path& home) : home_(home) { fs::create_directories(dataHome()); }
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    const fs::path& path() const { return home_; }
    // The folder holding the home: its own temporary folder, or the given home's parent.
    fs::path root() const { return own_ ? own_->path() : home_.parent_path(); }
    fs::path dataHome() const { return home_ / ".local/share"; }
    // $XDG_DATA_HOME/Trash
    std::string trash() const { return (dataHome() / "Trash").string(); }

private:
    std::optional<TemporaryFolder> own_;
    fs::path home_;
    ScopedEnvironment homeVariable_{"HOME", home_.string()};
    ScopedEnvironment configVariable_{"XDG_CONFIG_HOME", (home_ / ".config").string()};
    ScopedEnvironment dataVariable_{"XDG_DATA_HOME", dataHome().string()};
};

} // namespace korvane::testing
