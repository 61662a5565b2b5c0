// Another member of a shared checkout races the Trash move and the permanent removal: a loop that
// exchanges the user's source folder with the reviewed dependencies folder, and acts the moment
// one of the names is taken.
#include "korvane/safety/CleanupExecutionHooks.hpp"
#include "korvane/safety/SafetyEngineError.hpp"

#include "korvane/testing/AnotherUser.hpp"
#include "korvane/testing/ExchangeLoop.hpp"

#include "CleanupTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

using namespace cleanup_test;
using korvane::platform::entryStatusWithoutLinks;
using korvane::platform::ItemIdentity;
using korvane::safety::CheckedEntry;
using korvane::safety::CleanupExecutionHooks;

namespace {

// How many times the loop must have won a move before a test believes the outcome.
constexpr int wantedWins = 3;
// Attempts before a test gives up waiting for that; today's machines win within a few.
constexpr int maximumAttempts = 4000;

struct Outcome {
    bool succeeded = false;
    std::string message;
    std::optional<std::string> trashPath;
};

using Operation = std::function<Outcome(const CheckedEntry&)>;

Outcome trashing(const CheckedEntry& entry)
{
    try {
        auto moved = CleanupExecutionHooks::moveToTrash(entry);
        return {true, {}, moved.url ? std::optional(moved.url->path()) : std::nullopt};
    } catch (const std::exception& error) {
        return {false, error.what(), std::nullopt};
    }
}

Outcome removing(const CheckedEntry& entry)
{
    try {
        CleanupExecutionHooks::removeItem(entry);
        return {true, {}, std::nullopt};
    } catch (const std::exception& error) {
        return {false, error.what(), std::nullopt};
    }
}

ItemIdentity identityOf(const std::string& path)
{
    auto status = entryStatusWithoutLinks(path);
    if (!status) throw std::runtime_error("no entry at " + path);
    return status->identity;
}

// The entry of `folder` (one level) that is `item`, if any.
std::optional<std::string> findIn(const std::string& folder, const ItemIdentity& item)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        auto status = entryStatusWithoutLinks(entry.path());
        if (status && status->identity.isSameItemAs(item)) return entry.path().string();
    }
    return std::nullopt;
}

struct Race {
    IsolatedHome home;
    TemporaryFolder work;
    int wins = 0;
    int attempts = 0;
    // The words of a result that count as a move the loop won.
    std::string winsTold = "swapped in for it while Korvane";

    std::string trashFiles() const { return home.trash() + "/files"; }
    std::string trashInfo() const { return home.trash() + "/info"; }

    // One move of a fresh checkout's node_modules while the loop runs; answers false once the
    // promises broke (the failures say how).
    bool attempt(const Operation& operation, bool emptySource, const ExchangeLoop::OnVanish& onVanish)
    {
        const auto project = work / ("checkout-" + std::to_string(++attempts));
        fs::create_directory(project);
        ::chmod(project.c_str(), 02775);
        if (emptySource) fs::create_directory(project + "/src");
        else writeFile(project + "/src/index.js", "export const tracked = true;\n");
        writeFile(project + "/node_modules/left-pad/index.js", "module.exports = 1;\n");
        const auto source = identityOf(project + "/src");
        const auto dependencies = identityOf(project + "/node_modules");
        const CheckedEntry entry(FileURL::directory(project + "/node_modules"), identityOf(project), dependencies);

        Outcome outcome;
        {
            ExchangeLoop swapper(project, "src", "node_modules", onVanish);
            outcome = operation(entry);
        }
        SCOPED_TRACE("attempt " + std::to_string(attempts) + ": " + (outcome.succeeded ? "done" : outcome.message));
        if (!outcome.succeeded && outcome.message.find(winsTold) != std::string::npos) ++wins;

        // Nothing in the Trash without its record.
        if (fs::exists(trashFiles()))
            for (const auto& item : fs::directory_iterator(trashFiles())) {
                const auto record = trashInfo() + "/" + item.path().filename().string() + ".trashinfo";
                EXPECT_TRUE(fs::exists(record)) << item.path() << " lies in the Trash without its record";
            }
        // What moved is what was reviewed.
        if (outcome.succeeded && outcome.trashPath) {
            EXPECT_TRUE(identityOf(*outcome.trashPath).isSameItemAs(dependencies))
                << "the Trash holds another folder than the reviewed one";
        }
        // The user's source is never lost, and where Korvane left it the result says.
        const auto inTrash = fs::exists(trashFiles()) ? findIn(trashFiles(), source) : std::nullopt;
        const auto inCheckout = findIn(project, source);
        if (inTrash) {
            EXPECT_FALSE(outcome.succeeded) << "src went to the Trash and the move was reported done";
            EXPECT_NE(outcome.message.find(*inTrash), std::string::npos)
                << "src lies at " << *inTrash << " and the result doesn't say so";
        } else if (!inCheckout) {
            ADD_FAILURE() << "src is neither in its checkout nor in the Trash";
        } else if (outcome.message.find(project + "/") != std::string::npos) {
            EXPECT_NE(outcome.message.find(*inCheckout), std::string::npos)
                << "src lies at " << *inCheckout << " and the result names another place";
        }
        const auto where = inTrash ? inTrash : inCheckout;
        if (where && !emptySource) {
            EXPECT_EQ(readFile(*where + "/index.js"), "export const tracked = true;\n");
        }
        return !::testing::Test::HasFailure();
    }

    // Attempts until the loop has won `wantedWins` moves, or a promise broke.
    void run(const Operation& operation, bool emptySource = false,
             const ExchangeLoop::OnVanish& onVanish = ExchangeLoop::handBack)
    {
        while (wins < wantedWins && attempts < maximumAttempts)
            if (!attempt(operation, emptySource, onVanish)) return;
        EXPECT_GE(wins, wantedWins) << "waited for the exchange loop to win " << wantedWins << " moves in "
                                    << maximumAttempts << " attempts; it won " << wins;
    }
};

} // namespace

TEST(MoveRace, TheTrashMoveNeverLeavesTheUsersFolderInTheTrashUnrecordedOrUntold)
{
    Race race;
    race.run(trashing);
}

TEST(MoveRace, AFolderSwappedInThatCannotGoBackIsToldWithItsPlace)
{
    // The checkout is the other member's: the moment a name vanishes they close it to writing,
    // so nothing can go back into it. What was taken stays in the Trash with its record, and the
    // result says where. Run as a user whom permissions bind.
    KORVANE_AS_ANOTHER_USER();
    Race race;
    race.winsTold = "is in the Trash at";
    race.run(trashing, false, [](int folder, const std::string&, const std::string&) {
        ::chmod(("/proc/self/fd/" + std::to_string(folder)).c_str(), 0555);
    });
}

TEST(MoveRace, ThePermanentRemovalNeverDeletesTheUsersFolder)
{
    Race race;
    // An empty folder of the user's would go with a removal by name.
    race.run(removing, true);
}

TEST(MoveRace, AFolderAboveSwappedDuringTheMoveTakesNothingOfTheirs)
{
    // Another member exchanges the checkout, or the folder holding it, with one of theirs that
    // holds a node_modules of the same name. Whatever wins, only the reviewed folder moves.
    struct Case {
        std::string name;
        // The folder the loop exchanges with "theirs", and the reviewed folder below it.
        std::string mine;
        std::string below;
        Operation operation;
    };
    const std::vector<Case> cases{
        {"the checkout, moving to the Trash", "checkout", "node_modules", trashing},
        {"the checkout, removing", "checkout", "node_modules", removing},
        {"the folder above the checkout", "group", "checkout/node_modules", trashing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedHome home;
        TemporaryFolder work;
        const auto mine = work / c.mine;
        const auto theirs = work / "theirs";
        const auto reviewed = mine + "/" + c.below;
        // Their tree has the same shape, and their node_modules holds work of theirs.
        writeFile(theirs + "/" + c.below + "/notes.txt", "theirs");
        const auto myTop = (fs::create_directories(reviewed), identityOf(mine));
        int moved = 0;
        for (int attempt = 0; attempt < 500 && moved < wantedWins; ++attempt) {
            writeFile(reviewed + "/left-pad/index.js", "module.exports = 1;\n");
            const auto dependencies = identityOf(reviewed);
            const CheckedEntry entry(FileURL::directory(reviewed), identityOf(fs::path(reviewed).parent_path()),
                                     dependencies);
            Outcome outcome;
            {
                ExchangeLoop swapper(work.path().string(), c.mine, "theirs",
                                     [](int, const std::string&, const std::string&) {});
                outcome = c.operation(entry);
            }
            // The loop stops after an odd or an even number of exchanges: the user's tree goes
            // back under its own name.
            if (!identityOf(mine).isSameItemAs(myTop)) {
                ASSERT_EQ(::renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE), 0);
            }
            ASSERT_EQ(readFile(theirs + "/" + c.below + "/notes.txt"), "theirs") << "their node_modules was taken";
            if (!outcome.succeeded) continue;
            ++moved;
            EXPECT_FALSE(fs::exists(reviewed)) << "the reviewed folder was reported gone and is still there";
            if (outcome.trashPath) {
                EXPECT_TRUE(identityOf(*outcome.trashPath).isSameItemAs(dependencies));
            }
        }
        EXPECT_GE(moved, wantedWins) << "waited for " << wantedWins
                                     << " moves to go through between the exchanges; in 500 attempts " << moved
                                     << " did";
    }
}
