#pragma once

#include "Services/SettingsStore.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace korvane::desktop::testing {

// A home of its own in a temporary folder: HOME and every XDG base folder point inside it, so the
// settings file, the Trash and the autostart entry are this test's alone.
struct TemporaryHome {
    korvane::testing::TemporaryFolder root;
    std::string home = root / "home";
    korvane::testing::ScopedEnvironment homeVariable{"HOME", home};
    korvane::testing::ScopedEnvironment config{"XDG_CONFIG_HOME", home + "/.config"};
    korvane::testing::ScopedEnvironment data{"XDG_DATA_HOME", home + "/.local/share"};
    korvane::testing::ScopedEnvironment cache{"XDG_CACHE_HOME", home + "/.cache"};
    korvane::testing::ScopedEnvironment state{"XDG_STATE_HOME", home + "/.local/state"};

    TemporaryHome() { std::filesystem::create_directories(home + "/.local/share"); }

    // `relative` below the home, made.
    std::string folder(const std::string& relative) const
    {
        std::filesystem::create_directories(home + "/" + relative);
        return home + "/" + relative;
    }
    // Where the settings file belongs, named here rather than asked of the store.
    std::string settingsFile() const { return home + "/.config/Korvane/settings.json"; }
    std::shared_ptr<JsonFileSettingsStore> settings() const
    {
        return std::make_shared<JsonFileSettingsStore>(settingsFile());
    }
    // The settings file as it stands; null when there is none.
    SettingsStore::Json settingsOnDisk() const
    {
        const auto file = settingsFile();
        return std::filesystem::exists(file) ? SettingsStore::Json::parse(korvane::testing::readFile(file))
                                             : SettingsStore::Json();
    }
};

} // namespace korvane::desktop::testing
