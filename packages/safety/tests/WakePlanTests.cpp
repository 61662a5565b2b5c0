#include "korvane/safety/WakePlan.hpp"

#include "korvane/safety/SafetyEngineError.hpp"

#include <gtest/gtest.h>

using korvane::models::FileURL;
using korvane::models::PackageManager;
using korvane::safety::SafetyEngineError;
using korvane::safety::WakeCommandBuilder;
using korvane::safety::WakePlan;

TEST(WakePlan, EachPackageManagerInstallsFromItsLockfile)
{
    struct Case {
        PackageManager manager;
        bool scripts;
        std::string display;
    };
    const Case cases[]{
        {PackageManager::npm, false, "npm ci --ignore-scripts"},
        {PackageManager::npm, true, "npm ci"},
        {PackageManager::pnpm, false, "pnpm install --frozen-lockfile --ignore-scripts --ignore-pnpmfile"},
        {PackageManager::pnpm, true, "pnpm install --frozen-lockfile"},
        {PackageManager::yarn, false, "yarn install --frozen-lockfile --ignore-scripts"},
        {PackageManager::bun, true, "bun install --frozen-lockfile"},
    };
    auto folder = FileURL::directory("/work/my shop/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        auto plan = WakeCommandBuilder().make(c.manager, folder, c.scripts);
        EXPECT_EQ(plan.displayCommand(), c.display);
        EXPECT_EQ(plan.workingDirectory, folder);
        EXPECT_EQ(plan.scriptsEnabled, c.scripts);
    }
}

TEST(WakePlan, UnknownPackageManagerHasNoCommand)
{
    try {
        WakeCommandBuilder().make(PackageManager::unknown, FileURL::directory("/p"), false);
        ADD_FAILURE() << "made a command";
    } catch (const SafetyEngineError& error) {
        EXPECT_EQ(error, SafetyEngineError(SafetyEngineError::NoWakeCommand{PackageManager::unknown}));
        EXPECT_STREQ(error.what(), "No lockfile-compatible wake command is available for unknown.");
    }
}

TEST(WakePlan, ShowsPartsWithSpacesInQuotesAndSurvivesJSON)
{
    WakePlan plan{"my npm", {"ci", "--prefix", "/a b/c", "x\"y"}, FileURL::directory("/a b"), true};
    EXPECT_EQ(plan.displayCommand(), "\"my npm\" ci --prefix \"/a b/c\" x\"y");
    EXPECT_EQ(WakePlan::fromJSON(plan.toJSON()), plan);
    auto missing = plan.toJSON();
    missing.erase("scriptsEnabled");
    EXPECT_THROW(WakePlan::fromJSON(missing), korvane::models::json::DecodingError);
}
