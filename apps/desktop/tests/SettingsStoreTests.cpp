#include "Services/SettingsStore.hpp"
#include "Support/LogCapture.hpp"

#include "Support/TemporaryHome.hpp"

#include "korvane/testing/Mounts.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <tuple>
#include <vector>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using Json = SettingsStore::Json;
using korvane::testing::readFile;
using desktop::testing::TemporaryHome;
using korvane::testing::writeFile;

// A home of its own with the configuration folder not made yet.

unsigned modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The unreadable files set aside beside the settings file, by path, oldest name first.
std::vector<std::string> keptFiles(const TemporaryHome& home)
{
    std::vector<std::string> kept;
    const auto folder = fs::path(home.settingsFile()).parent_path();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().filename().string().starts_with("settings.json.bad-")) kept.push_back(entry.path().string());
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The one file set aside; a test failure when there is not exactly one.
std::string keptFile(const TemporaryHome& home)
{
    const auto kept = keptFiles(home);
    EXPECT_EQ(kept.size(), 1u);
    return kept.empty() ? home.settingsFile() + ".bad-none" : kept.front();
}

TEST(SettingsStore, WritesEachValueInItsOwnJsonTypeToAPrivateFile)
{
    TemporaryHome home;
    EXPECT_EQ(JsonFileSettingsStore::defaultPath(), home.settingsFile());
    JsonFileSettingsStore store(JsonFileSettingsStore::defaultPath());
    EXPECT_FALSE(store.takeResetNotice()) << "no file yet is not a reset";

    EXPECT_TRUE(store.setBool("Korvane.watchesDisk", false));
    EXPECT_TRUE(store.setInteger("Korvane.threshold", 0));
    EXPECT_TRUE(store.setDouble("Korvane.ratio", 0.25));
    EXPECT_TRUE(store.setString("Korvane.mode", "list"));
    EXPECT_TRUE(store.setStringList("Korvane.paths", {"/a", "/b c"}));
    EXPECT_TRUE(store.setValue("Korvane.raw", Json{{"path", "/x"}, {"inode", 12}}));

    const auto onDisk = Json::parse(readFile(home.settingsFile()));
    EXPECT_TRUE(onDisk["Korvane.watchesDisk"].is_boolean());
    EXPECT_TRUE(onDisk["Korvane.threshold"].is_number_integer());
    EXPECT_TRUE(onDisk["Korvane.ratio"].is_number_float());
    EXPECT_TRUE(onDisk["Korvane.mode"].is_string());
    EXPECT_EQ(onDisk["Korvane.paths"], Json::array({"/a", "/b c"}));
    EXPECT_EQ(onDisk["Korvane.raw"], (Json{{"path", "/x"}, {"inode", 12}}));
    EXPECT_EQ(modeOf(home.settingsFile()), 0600u);
    EXPECT_EQ(modeOf(fs::path(home.settingsFile()).parent_path()), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(home.settingsFile()).parent_path()), {}), 1)
        << "no temporary file is left beside it";

    JsonFileSettingsStore reread(home.settingsFile());
    EXPECT_EQ(reread.boolValue("Korvane.watchesDisk"), false);
    EXPECT_EQ(reread.integerValue("Korvane.threshold"), 0);
    EXPECT_EQ(reread.doubleValue("Korvane.ratio"), 0.25);
    EXPECT_EQ(reread.stringValue("Korvane.mode"), "list");
    EXPECT_EQ(reread.stringListValue("Korvane.paths"), (std::vector<std::string>{"/a", "/b c"}));
    EXPECT_FALSE(reread.takeResetNotice());

    EXPECT_TRUE(reread.remove("Korvane.mode"));
    EXPECT_FALSE(JsonFileSettingsStore(home.settingsFile()).contains("Korvane.mode"));
}

TEST(SettingsStore, AValueOfAnotherTypeReadsAsAbsent)
{
    InMemorySettingsStore store(Json{
        {"Korvane.flagAsText", "true"},
        {"Korvane.flagAsNumber", 1},
        {"Korvane.fraction", 1.5},
        {"Korvane.whole", 3},
        {"Korvane.huge", 18446744073709551615ULL},
        {"Korvane.mixedList", Json::array({"a", 2})},
        {"Korvane.null", nullptr},
        {"Korvane.object", Json::object()},
    });
    EXPECT_FALSE(store.boolValue("Korvane.flagAsText"));
    EXPECT_EQ(store.stringValue("Korvane.flagAsText"), "true");
    EXPECT_FALSE(store.boolValue("Korvane.flagAsNumber"));
    EXPECT_EQ(store.integerValue("Korvane.flagAsNumber"), 1);
    EXPECT_FALSE(store.integerValue("Korvane.fraction"));
    EXPECT_EQ(store.doubleValue("Korvane.fraction"), 1.5);
    EXPECT_EQ(store.doubleValue("Korvane.whole"), 3.0) << "an integer is a number too";
    EXPECT_FALSE(store.stringValue("Korvane.whole"));
    EXPECT_FALSE(store.integerValue("Korvane.huge")) << "beyond a signed 64-bit integer";
    EXPECT_FALSE(store.stringListValue("Korvane.mixedList"));
    EXPECT_FALSE(store.stringListValue("Korvane.object"));
    EXPECT_FALSE(store.contains("Korvane.null"));
    EXPECT_FALSE(store.boolValue("Korvane.missing"));
}

TEST(SettingsStore, AnUnreadableFileIsSetAsideAndTheUserToldOnce)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"truncated", "{\"Korvane.watchesDisk\": tr", "not JSON"},
        {"empty", "", "not JSON"},
        {"not JSON", "watchesDisk = true\n", "not JSON"},
        {"an array", "[true, 1]", "not a JSON object"},
        {"a string", "\"Korvane\"", "not a JSON object"},
        {"not UTF-8", "{\"Korvane.mode\": \"\xff\xfe\"}", "not JSON"},
    };
    for (const auto& [name, contents, why] : cases) {
        SCOPED_TRACE(name);
        TemporaryHome home;
        writeFile(home.settingsFile(), contents);

        desktop::testing::LogCapture log;
        JsonFileSettingsStore store(home.settingsFile());
        const auto kept = keptFile(home);
        // Why, in the settings' area, and never the file's text (a parser's own message quotes it).
        EXPECT_EQ(log.lines("korvane.settings"),
                  std::vector<std::string>{"settings file " + home.settingsFile() + " unreadable (" + why +
                                           "): set aside as " + kept + ", the defaults hold"});
        EXPECT_EQ(log.total(), 1u);

        EXPECT_FALSE(store.contains("Korvane.watchesDisk")) << "defaults are used";
        EXPECT_EQ(readFile(kept), contents) << "the unreadable file is kept";
        EXPECT_FALSE(fs::exists(home.settingsFile()));
        auto notice = store.takeResetNotice();
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("settings.json.bad"), std::string::npos) << *notice;
        EXPECT_FALSE(store.takeResetNotice()) << "told once";

        EXPECT_TRUE(store.setBool("Korvane.watchesDisk", true));
        JsonFileSettingsStore next(home.settingsFile());
        EXPECT_EQ(next.boolValue("Korvane.watchesDisk"), true);
        EXPECT_FALSE(next.takeResetNotice()) << "the next launch reads a sound file";
        EXPECT_EQ(readFile(kept), contents);
    }
}

// A file past what a settings file can hold (too large, or nested deeper than any value Korvane
// stores) is set aside unread, like an unreadable one, so neither the launch nor a save pays for it.
TEST(SettingsStore, AFileTooLargeOrTooDeepIsSetAsideAndTheUserToldOnce)
{
    const auto nested = [](int levels) {
        return "{\"Korvane.unread\": " + std::string(static_cast<std::size_t>(levels), '[') +
               std::string(static_cast<std::size_t>(levels), ']') + ", \"Korvane.watchesDisk\": false}";
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {"nested 5,000 levels under a key nothing reads", nested(5000)},
        {"nested 1,000 levels", nested(1000)},
        {"larger than a settings file can be saved",
         "{\"Korvane.watchesDisk\": false, \"Korvane.unread\": \"" +
             std::string(JsonFileSettingsStore::writeLimit, 'a') + "\"}"},
        {"larger than a settings file can be read",
         "{\"Korvane.watchesDisk\": false, \"Korvane.unread\": \"" +
             std::string(JsonFileSettingsStore::readLimit, 'a') + "\"}"},
        // Each number prints as 100000000000000.0: a file under the read limit that would write
        // back past the write limit.
        {"writing back larger than a settings file can be saved",
         "{\"Korvane.watchesDisk\": false, \"Korvane.unread\": [1e14" +
             [] {
                 std::string numbers;
                 while (numbers.size() < JsonFileSettingsStore::writeLimit / 3) numbers += ",1e14";
                 return numbers;
             }() +
             "]}"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        TemporaryHome home;
        writeFile(home.settingsFile(), contents);

        JsonFileSettingsStore store(home.settingsFile());

        EXPECT_FALSE(store.contains("Korvane.watchesDisk")) << "defaults are used";
        EXPECT_EQ(fs::file_size(keptFile(home)), contents.size()) << "the file is kept";
        auto notice = store.takeResetNotice();
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("settings.json.bad"), std::string::npos) << *notice;
        EXPECT_FALSE(store.takeResetNotice()) << "told once";

        EXPECT_TRUE(store.setBool("Korvane.watchesDisk", true));
        EXPECT_LT(fs::file_size(home.settingsFile()), 200u);
        EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).boolValue("Korvane.watchesDisk"), true);
    }
}

// Nesting a settings file may hold is written back as it came, not re-indented level by level:
// what one save writes, the next reads and writes again at the same size.
TEST(SettingsStore, SavesDoNotGrowTheFile)
{
    TemporaryHome home;
    const std::string deep = std::string(40, '[') + "1" + std::string(40, ']');
    const std::string contents = "{\"Korvane.unread\":" + deep + ",\"Korvane.mode\":\"map\"}";
    writeFile(home.settingsFile(), contents);

    {
        JsonFileSettingsStore store(home.settingsFile());
        EXPECT_FALSE(store.takeResetNotice());
        EXPECT_EQ(store.stringValue("Korvane.mode"), "map");
        ASSERT_TRUE(store.setString("Korvane.mode", "list"));
    }
    const auto once = fs::file_size(home.settingsFile());
    EXPECT_LE(once, contents.size() + 16) << readFile(home.settingsFile());
    {
        JsonFileSettingsStore store(home.settingsFile());
        EXPECT_FALSE(store.takeResetNotice());
        EXPECT_EQ(store.value("Korvane.unread"), Json::parse(deep));
        ASSERT_TRUE(store.setString("Korvane.mode", "tree"));
    }
    EXPECT_EQ(fs::file_size(home.settingsFile()), once);
}

// A FIFO put where the settings file goes (by another program) is not waited on: the launch goes
// on with the defaults, the FIFO is set aside like any unreadable file, and saving writes a file.
TEST(SettingsStore, AFifoInPlaceOfTheFileNeitherHoldsTheLaunchNorStays)
{
    TemporaryHome home;
    fs::create_directories(fs::path(home.settingsFile()).parent_path());
    ASSERT_EQ(::mkfifo(home.settingsFile().c_str(), 0600), 0);

    auto opening = std::async(std::launch::async, [&] { return std::make_unique<JsonFileSettingsStore>(home.settingsFile()); });
    const bool returned = opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // Let the blocked read end so the test can finish.
        int writer = ::open(home.settingsFile().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    auto store = opening.get();
    EXPECT_TRUE(returned) << "opening the store waited on the FIFO";

    EXPECT_TRUE(store->takeResetNotice());
    EXPECT_TRUE(fs::is_fifo(keptFile(home)));
    EXPECT_TRUE(store->setBool("Korvane.watchesDisk", true));
    EXPECT_TRUE(fs::is_regular_file(home.settingsFile()));
    EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).boolValue("Korvane.watchesDisk"), true);

    // A link to a device that never ends is not read either; the link is what is set aside.
    fs::remove(home.settingsFile());
    fs::remove(keptFile(home));
    fs::create_symlink("/dev/zero", home.settingsFile());
    JsonFileSettingsStore linked(home.settingsFile());
    EXPECT_TRUE(linked.takeResetNotice());
    EXPECT_TRUE(fs::is_symlink(keptFile(home)));
}

TEST(SettingsStore, SavesByReplacingTheFileWhole)
{
    TemporaryHome home;
    JsonFileSettingsStore store(home.settingsFile());
    ASSERT_TRUE(store.setString("Korvane.mode", "map"));
    // A second name for the old file: an in-place rewrite would show through it.
    fs::create_hard_link(home.settingsFile(), home.root / "old-settings.json");

    ASSERT_TRUE(store.apply({{"Korvane.mode", Json("list")}, {"Korvane.count", Json(2)}}));

    EXPECT_EQ(Json::parse(readFile(home.root / "old-settings.json")), (Json{{"Korvane.mode", "map"}}));
    EXPECT_EQ(Json::parse(readFile(home.settingsFile())), (Json{{"Korvane.count", 2}, {"Korvane.mode", "list"}}));
}

TEST(SettingsStore, AFailedSaveKeepsTheValuesForTheRunAndSaysWhy)
{
    TemporaryHome home;
    // The configuration folder is a file, so nothing can be written below it.
    writeFile(home.root / "home/.config", "not a folder");
    JsonFileSettingsStore store(home.settingsFile());

    EXPECT_FALSE(store.setInteger("Korvane.count", 7));
    EXPECT_EQ(store.integerValue("Korvane.count"), 7);
    EXPECT_FALSE(store.lastSaveError().empty());

    fs::remove(home.root / "home/.config");
    EXPECT_TRUE(store.setBool("Korvane.flag", true));
    EXPECT_TRUE(store.lastSaveError().empty());
    EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).integerValue("Korvane.count"), 7)
        << "the next save carries what the failed one could not";
}

// A value too large for the file is refused before anything is written: no temporary file stays
// beside the settings, and the file on disk keeps what it held.
TEST(SettingsStore, AValueTooLargeForTheFileLeavesNothingBehind)
{
    TemporaryHome home;
    JsonFileSettingsStore store(home.settingsFile());
    ASSERT_TRUE(store.setString("Korvane.mode", "map"));

    EXPECT_FALSE(store.setString("Korvane.huge", std::string(JsonFileSettingsStore::writeLimit + 1, 'x')));
    EXPECT_FALSE(store.lastSaveError().empty());

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(home.settingsFile()).parent_path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
    EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).stringValue("Korvane.mode"), "map");
}

// Whatever loads can be saved: a file at the read limit of old, one byte under it, one whose
// numbers print longer than they were written, one written without the spaces and line breaks a
// save puts in. Each loads, takes a change, saves, and loads again with everything it held.
TEST(SettingsStore, AFileThatLoadsCanBeSaved)
{
    const auto padded = [](std::string head, std::size_t size) {
        const std::string tail = "\"}";
        head += "\"Korvane.unread\":\"";
        head += std::string(size - head.size() - tail.size(), 'a');
        return head + tail;
    };
    const auto repeated = [](const std::string& head, const std::string& item, std::size_t under) {
        std::string text = head + item;
        std::size_t n = 1;
        while (text.size() + item.size() + 3 < under) {
            text += "," + item;
            ++n;
        }
        return text + "]}";
    };
    std::string manyKeys = "{";
    for (int i = 0; manyKeys.size() < (1u << 20) - 16; ++i)
        manyKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    manyKeys += "}";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"exactly 1 MiB", padded("{\"Korvane.mode\":\"map\",", 1u << 20)},
        {"1 MiB less one byte", padded("{\"Korvane.mode\":\"map\",", (1u << 20) - 1)},
        {"numbers that print longer", repeated("{\"Korvane.mode\":\"map\",\"Korvane.unread\":[", "1e5", 1u << 20)},
        {"numbers that print longest", repeated("{\"Korvane.mode\":\"map\",\"Korvane.unread\":[", "1e14", 1u << 20)},
        {"no spaces between many keys", manyKeys},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        TemporaryHome home;
        writeFile(home.settingsFile(), contents);
        const auto before = Json::parse(contents);

        JsonFileSettingsStore store(home.settingsFile());
        EXPECT_FALSE(store.takeResetNotice()) << "the file loads";
        ASSERT_TRUE(store.setBool("Korvane.watchesDisk", true)) << store.lastSaveError();
        EXPECT_FALSE(store.takeSaveFailureNotice());

        JsonFileSettingsStore next(home.settingsFile());
        EXPECT_FALSE(next.takeResetNotice()) << "what was saved loads";
        auto expected = before;
        expected["Korvane.watchesDisk"] = true;
        for (const auto& [key, value] : expected.items()) EXPECT_EQ(next.value(key), value) << key;
        EXPECT_TRUE(keptFiles(home).empty());
    }
}

// An unreadable file is kept under a name of its own: a second one never replaces the first, nor
// does a folder in the way of the name stop it being kept (and then written over by a save).
TEST(SettingsStore, EveryUnreadableFileIsKeptUnderAFreshName)
{
    TemporaryHome home;
    const std::vector<std::string> broken{"{\"first\": tr", "{\"second\": fa", "{\"third\": nu"};
    // Where the one name for kept files was.
    fs::create_directories(home.settingsFile() + ".bad/inside");
    for (const auto& contents : broken) {
        writeFile(home.settingsFile(), contents);
        JsonFileSettingsStore store(home.settingsFile());
        const auto notice = store.takeResetNotice();
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find(" kept as "), std::string::npos) << *notice;
        ASSERT_TRUE(store.setBool("Korvane.watchesDisk", true)) << store.lastSaveError();
    }
    std::vector<std::string> keptContents;
    for (const auto& kept : keptFiles(home)) keptContents.push_back(readFile(kept));
    std::sort(keptContents.begin(), keptContents.end());
    EXPECT_EQ(keptContents, broken);
    EXPECT_TRUE(fs::is_directory(home.settingsFile() + ".bad/inside"));
    EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).boolValue("Korvane.watchesDisk"), true);
}

// On a full disk a save fails: the user is told once (not once per change), the values hold for
// the run, and trying again once space is freed puts every change of the run on disk.
TEST(SettingsStore, AFailedSaveIsToldOnceAndSavedWhenTriedAgain)
{
    TemporaryHome home;
    korvane::testing::SmallDisk disk(home.home + "/.config", 1u << 20);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    JsonFileSettingsStore store(home.settingsFile());
    ASSERT_TRUE(store.setString("Korvane.mode", "map"));
    ASSERT_EQ(disk.fill(), 0u);

    EXPECT_FALSE(store.setString("Korvane.mode", "list"));
    EXPECT_FALSE(store.setInteger("Korvane.count", 7));
    EXPECT_TRUE(store.hasUnsavedChanges());
    const auto notice = store.takeSaveFailureNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->starts_with("Korvane couldn't save your settings: ")) << *notice;
    EXPECT_NE(notice->find("No space left on device"), std::string::npos) << *notice;
    EXPECT_FALSE(store.takeSaveFailureNotice()) << "told once";
    EXPECT_FALSE(store.saveUnsaved());
    EXPECT_FALSE(store.takeSaveFailureNotice()) << "told once";
    EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).stringValue("Korvane.mode"), "map");

    disk.empty();
    EXPECT_TRUE(store.saveUnsaved());
    EXPECT_FALSE(store.hasUnsavedChanges());
    JsonFileSettingsStore next(home.settingsFile());
    EXPECT_EQ(next.stringValue("Korvane.mode"), "list");
    EXPECT_EQ(next.integerValue("Korvane.count"), 7);

    // Saved again, a later failure is a new one and told again.
    ASSERT_EQ(disk.fill(), 0u);
    EXPECT_FALSE(store.setBool("Korvane.flag", true));
    EXPECT_TRUE(store.takeSaveFailureNotice());
}

TEST(SettingsStore, TextThatIsNotUtf8IsRefusedWithoutSpoilingLaterSaves)
{
    TemporaryHome home;
    JsonFileSettingsStore store(home.settingsFile());

    EXPECT_FALSE(store.apply({{"Korvane.a", Json("fine")}, {"Korvane.path", Json(std::string("/caf\xe9"))}}));
    EXPECT_FALSE(store.contains("Korvane.a")) << "the batch is refused whole";
    EXPECT_FALSE(store.contains("Korvane.path"));

    EXPECT_TRUE(store.setString("Korvane.a", "fine"));
    EXPECT_EQ(JsonFileSettingsStore(home.settingsFile()).stringValue("Korvane.a"), "fine");
}

} // namespace
} // namespace korvane::desktop
