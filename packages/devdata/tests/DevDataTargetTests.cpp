/*
 * Checks, against real folders in a temporary tree, which paths a DevDataCatalog target reports
 * for a given home folder and set of environment variables. Each location test builds a fake home,
 * then compares the returned paths with an exact, ordered list. The environment goes in as an
 * argument, so these tests don't depend on the variables of the machine that runs them; the last
 * test is the one that changes the process environment. gtest makes a new fixture for each test,
 * and with it a new TemporaryFolder.
 */
#include "korvane/devdata/DevDataCatalog.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane::devdata;
using korvane::testing::TemporaryFolder;
using korvane::records::FileURL;

namespace {

class Locations : public ::testing::Test {
protected:
    // Declaration order matters: homePath is made inside temp and home is built from homePath, so
    // each must be initialised before the next.
    TemporaryFolder temp;
    std::string homePath = temp.makeFolder("home/me");
    FileURL home = FileURL::directory(homePath);

    std::vector<std::string> found(const std::string& id, const Environment& environment = {}) const
    {
        std::vector<std::string> out;
        // The result of target() is dereferenced at once, so id must name a target in the catalog.
        for (const auto& url : DevDataCatalog::target(id)->existingLocations(home, environment))
            out.push_back(url.path());
        return out;
    }
    std::string inHome(const std::string& relative) const { return homePath + "/" + relative; }
};

} // namespace

TEST_F(Locations, HomeFoldersInCatalogOrder)
{
    // Made in the reverse of the expected order, so the result can't simply follow creation order.
    temp.makeFolder("home/me/.yarn/berry/cache");
    temp.makeFolder("home/me/.cache/yarn");
    temp.makeFolder("home/me/.npm/_cacache");
    EXPECT_EQ(found("yarn"), (std::vector<std::string>{inHome(".cache/yarn"), inHome(".yarn/berry/cache")}));
    EXPECT_EQ(found("npm"), std::vector<std::string>{inHome(".npm/_cacache")});
    // The .cache folder exists by now, because .cache/yarn was made in it, but a parent without
    // its pip folder doesn't count.
    EXPECT_TRUE(found("pip").empty());
}

TEST_F(Locations, LinksAndFilesAreNotFolders)
{
    // The link leads to a real folder, so an empty result means the link itself was turned down,
    // not that its end was missing.
    auto real = temp.makeFolder("elsewhere/pip");
    temp.makeFolder("home/me/.cache");
    std::filesystem::create_directory_symlink(real, inHome(".cache/pip"));
    temp.writeFile("home/me/.npm/_cacache");
    EXPECT_TRUE(found("pip").empty());
    EXPECT_TRUE(found("npm").empty());
}

TEST_F(Locations, TargetsWithoutALinuxCounterpartAreNeverFound)
{
    // These folders really exist under the fake home, so finding nothing can't be put down to
    // their absence.
    temp.makeFolder("home/me/Library/Developer/Xcode/DerivedData");
    temp.makeFolder("home/me/Library/Caches/CocoaPods");
    temp.makeFolder("home/me/Library/Developer/CoreSimulator/Devices");
    for (const char* id : {"xcode-deriveddata", "cocoapods", "xcode-simulators", "simulator-runtimes", "orbstack"})
        EXPECT_TRUE(found(id).empty()) << id;
}

TEST_F(Locations, OverrideReplacesTheUsualFolders)
{
    // The usual folder exists too, so a result holding just the custom path shows that an override
    // replaces it instead of adding to it.
    temp.makeFolder("home/me/.cache/uv");
    auto custom = temp.makeFolder("uv-cache");
    EXPECT_EQ(found("uv", {{"UV_CACHE_DIR", custom}}), std::vector<std::string>{custom});
    // The trailing slash is gone from the reported path.
    EXPECT_EQ(found("uv", {{"UV_CACHE_DIR", custom + "/"}}), std::vector<std::string>{custom});

    // A leading ~ stands for the home passed to the target, here the fake one.
    temp.makeFolder("home/me/caches/uv");
    EXPECT_EQ(found("uv", {{"UV_CACHE_DIR", "~/caches/uv"}}), std::vector<std::string>{inHome("caches/uv")});

    // A missing override, or one that is a link, is not replaced by the usual folders.
    EXPECT_TRUE(found("uv", {{"UV_CACHE_DIR", temp.path("missing")}}).empty());
    std::filesystem::create_directory_symlink(custom, temp.path("uv-link"));
    EXPECT_TRUE(found("uv", {{"UV_CACHE_DIR", temp.path("uv-link")}}).empty());
    // With "/." at the end, the file system follows the link and sees a real folder, so looking at
    // the last path component alone would miss the link.
    EXPECT_TRUE(found("uv", {{"UV_CACHE_DIR", temp.path("uv-link") + "/."}}).empty());
    EXPECT_TRUE(found("huggingface", {{"HF_HOME", temp.path("uv-link") + "/."}}).empty());

    // Unset or empty: the usual folders.
    EXPECT_EQ(found("uv", {{"UV_CACHE_DIR", ""}}), std::vector<std::string>{inHome(".cache/uv")});
    EXPECT_EQ(found("uv", {{"OTHER", "x"}}), std::vector<std::string>{inHome(".cache/uv")});
}

TEST_F(Locations, OverridesNamingAToolsHomeUseItsDataFolders)
{
    auto gradleHome = temp.makeFolder("gradle-home");
    temp.makeFolder("gradle-home/caches");
    temp.makeFolder("gradle-home/wrapper/dists");
    // A settings file sits beside the data folders. The exact comparison fails if the tool's home
    // itself is reported, which would take this file in with it.
    temp.writeFile("gradle-home/gradle.properties", "token=secret");
    EXPECT_EQ(found("gradle", {{"GRADLE_USER_HOME", gradleHome}}),
              (std::vector<std::string>{gradleHome + "/caches", gradleHome + "/wrapper/dists"}));

    auto rustupHome = temp.makeFolder("rustup-home");
    temp.makeFolder("rustup-home/toolchains");
    temp.writeFile("rustup-home/settings.toml");
    EXPECT_EQ(found("rustup", {{"RUSTUP_HOME", rustupHome}}), std::vector<std::string>{rustupHome + "/toolchains"});

    // No wrapper/dists is made here, so caches is the single match.
    temp.makeFolder("home/me/.gradle/caches");
    EXPECT_EQ(found("gradle", {{"GRADLE_USER_HOME", "~/.gradle"}}), std::vector<std::string>{inHome(".gradle/caches")});
}

TEST_F(Locations, UnsafeOverridesAreRefusedWithANote)
{
    // Both usual folders exist, so the fallback has something to find; otherwise two empty lists
    // would match and prove nothing.
    temp.makeFolder("home/me/.cache/uv");
    temp.makeFolder("home/me/.gradle/caches");
    // Since alias links to home, alias/me is the home folder under another spelling, which
    // comparing path text would not reveal.
    std::filesystem::create_directory_symlink(temp.path("home"), temp.path("alias"));
    struct Case {
        std::string variable;
        std::string value;
        // The wording expected in the middle of the note, so it must match the catalog's text
        // exactly.
        std::string reason;
    } cases[] = {
        {"UV_CACHE_DIR", "/", "the root folder"},
        {"UV_CACHE_DIR", "~", "your home folder"},
        {"UV_CACHE_DIR", "~/", "your home folder"},
        {"UV_CACHE_DIR", homePath, "your home folder"},
        {"UV_CACHE_DIR", homePath + "/./", "your home folder"},
        {"UV_CACHE_DIR", temp.path("alias/me"), "your home folder"},
        {"UV_CACHE_DIR", temp.path("home"), "a folder that holds your home folder"},
        {"UV_CACHE_DIR", homePath + "/..", "a folder that holds your home folder"},
        {"UV_CACHE_DIR", "/usr", "a system folder"},
        {"UV_CACHE_DIR", "/etc", "a system folder"},
        {"UV_CACHE_DIR", ".cache/uv", "a relative path"},
        {"UV_CACHE_DIR", "~someone/cache", "a relative path"},
        {"GRADLE_USER_HOME", "~", "your home folder"},
    };
    for (const auto& c : cases) {
        const auto* target = DevDataCatalog::target(c.variable == "UV_CACHE_DIR" ? "uv" : "gradle");
        auto located = target->locate(home, {{c.variable, c.value}});
        // An empty environment gives the expected fallback list.
        auto usual = target->existingLocations(home, {});
        EXPECT_EQ(located.folders, usual) << c.value;
        // For "/" the full note reads "UV_CACHE_DIR names the root folder, so Korvane ignored it
        // and looked in the usual folders instead."
        EXPECT_EQ(located.note, c.variable + " names " + c.reason +
                                    ", so Korvane ignored it and looked in the usual folders instead.")
            << c.value;
    }
    // With no override there is no note at all, as opposed to an empty one.
    EXPECT_EQ(DevDataCatalog::target("uv")->locate(home, {}).note, std::nullopt);
}

TEST_F(Locations, XdgBaseFoldersMoveTheirDefaults)
{
    auto cache = temp.makeFolder("xdg-cache");
    temp.makeFolder("xdg-cache/pip");
    // A pip folder exists under both bases, so the result shows which base was used.
    temp.makeFolder("home/me/.cache/pip");
    auto config = temp.makeFolder("xdg-config");
    temp.makeFolder("xdg-config/Code/Cache");
    auto data = temp.makeFolder("xdg-data");
    temp.makeFolder("xdg-data/pnpm/store");
    EXPECT_EQ(found("pip", {{"XDG_CACHE_HOME", cache}}), std::vector<std::string>{cache + "/pip"});
    EXPECT_EQ(found("vscode-cache", {{"XDG_CONFIG_HOME", config}}), std::vector<std::string>{config + "/Code/Cache"});
    EXPECT_EQ(found("pnpm", {{"XDG_DATA_HOME", data}}), std::vector<std::string>{data + "/pnpm/store"});
    // Relative values are ignored, as the base-directory rules say.
    EXPECT_EQ(found("pip", {{"XDG_CACHE_HOME", "xdg-cache"}}), std::vector<std::string>{inHome(".cache/pip")});
    // An override still wins over the base folder.
    auto pip = temp.makeFolder("pip-cache");
    EXPECT_EQ(found("pip", {{"XDG_CACHE_HOME", cache}, {"PIP_CACHE_DIR", pip}}), std::vector<std::string>{pip});
}

TEST(ProcessEnvironment, ReadsTheEnvironment)
{
    // The value contains "=", so an entry must be split at its first "=" for the name and value to
    // come out whole.
    setenv("KORVANE_DEVDATA_PROBE", "a=b", 1);
    auto environment = processEnvironment();
    // Removed before the check, so the value compared below comes from the snapshot already taken.
    unsetenv("KORVANE_DEVDATA_PROBE");
    EXPECT_EQ(environment["KORVANE_DEVDATA_PROBE"], "a=b");
}
