#include "Cleanup/CleanupFixtures.hpp"
#include "Support/ManualTime.hpp"
#include "Support/SoonLocked.hpp"

#include "Controllers/HistoryStore.hpp"
#include "Controllers/PutBackController.hpp"

#include "korvane/platform/FileIdentity.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using records::CleanupStatus;
using namespace desktop::testing;

// A history that remembers each status write and fails the receipts it is told to.
class RecordingHistory final : public ReceiptStatusWriting {
public:
    struct Write {
        std::vector<std::string> ids;
        CleanupStatus status;
    };
    std::vector<Write> writes;
    StatusFailures failing;

    void updateReceiptStatuses(const std::vector<std::string>& ids, CleanupStatus status,
                               std::function<void(StatusFailures)> done) override
    {
        writes.push_back({ids, status});
        done(failing);
    }
};

class PutBackControllerTest : public ::testing::Test {
protected:
    TemporaryFolder work;
    ScopedEnvironment homeVariable{"HOME", (work.path() / "home").string()};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", (work.path() / "home/data").string()};

    // A receipt whose one folder already lies at its place: it is wholly back once put back.
    records::CleanupReceipt inPlace(const std::string& id)
    {
        const auto place = work.path() / id / "node_modules";
        fs::create_directories(place);
        const auto identity = platform::fileIdentity(place);
        EXPECT_TRUE(identity);
        records::CandidateResult row{place.string(), records::CandidateResult::Trashed{
                                                         (work.path() / "Trash/files" / id).string(),
                                                         identity ? identity->device : 0, identity ? identity->inode : 0}};
        return receipt(id, CleanupStatus::completed, {row}, 1'000);
    }

    // A receipt whose folder is neither in the Trash nor at its place: it cannot come back.
    records::CleanupReceipt lost(const std::string& id)
    {
        return receipt(id, CleanupStatus::completed,
                       {{(work.path() / id / "dist").string(),
                         records::CandidateResult::Trashed{(work.path() / "Trash/files" / id).string(), 1, 2}}},
                       1'000);
    }

    static PutBackController::Report run(PutBackController& controller, std::vector<records::CleanupReceipt> receipts)
    {
        std::optional<PutBackController::Report> report;
        QObject::connect(&controller, &PutBackController::finished,
                         [&](const PutBackController::Report& value) { report = value; });
        EXPECT_TRUE(controller.putBack({std::move(receipts), {}, "/home/me", {}}));
        EXPECT_TRUE(controller.isPuttingBack());
        EXPECT_TRUE(waitUntil([&] { return report.has_value(); }, 30'000)) << "waited for the Put Back's report";
        EXPECT_FALSE(controller.isPuttingBack());
        return report.value_or(PutBackController::Report{});
    }
};

// Every receipt that came back whole is marked in one write; a receipt whose status could not be
// written is not counted back (so it can be put back again) and the toast says why; a Put Back
// that brought no receipt back whole writes nothing.
TEST_F(PutBackControllerTest, MarksTheWholeReceiptsInOneWriteAndTakesOutThoseItCouldNotMark)
{
    RecordingHistory history;
    history.failing = {{"b", "disk full"}};
    PutBackController controller(history);
    const auto report = run(controller, {inPlace("a"), inPlace("b"), lost("x"), inPlace("c")});
    ASSERT_EQ(history.writes.size(), 1u);
    EXPECT_EQ(history.writes[0].ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(history.writes[0].status, CleanupStatus::reverted);
    ASSERT_TRUE(report.outcome);
    EXPECT_EQ(report.outcome->revertedReceiptIDs, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(report.outcome->historyProblem, "History couldn't be updated: disk full");
    EXPECT_EQ(report.receipts.size(), 4u);

    history.writes.clear();
    history.failing.clear();
    const auto none = run(controller, {lost("y")});
    EXPECT_TRUE(history.writes.empty()) << "a status was written for a receipt that did not come back";
    ASSERT_TRUE(none.outcome);
    EXPECT_TRUE(none.outcome->revertedReceiptIDs.empty());
    EXPECT_EQ(none.outcome->historyProblem, std::nullopt);
}

// One Put Back at a time: a second request while one runs is refused and sends nothing.
TEST_F(PutBackControllerTest, ASecondRequestWhileOneRunsIsRefused)
{
    RecordingHistory history;
    PutBackController controller(history);
    int reports = 0;
    QObject::connect(&controller, &PutBackController::finished, [&] { ++reports; });
    ASSERT_TRUE(controller.putBack({{inPlace("a")}, {}, "/home/me", {}}));
    EXPECT_FALSE(controller.putBack({{inPlace("b")}, {}, "/home/me", {}}));
    ASSERT_TRUE(waitUntil([&] { return reports == 1; })) << "waited for the first Put Back's report";
    ASSERT_EQ(history.writes.size(), 1u);
    EXPECT_EQ(history.writes[0].ids, std::vector<std::string>{"a"});
}

// With the real history: the receipts it holds are marked together, one it no longer holds is
// named and not counted back; while another program holds the database, nothing is marked.
TEST_F(PutBackControllerTest, TheHistoryMarksTheReceiptsItHoldsAndNamesTheOthers)
{
    HistoryStore history(nullptr, historySoonLocked(), false);
    const auto a = inPlace("a");
    const auto b = inPlace("b");
    std::async(std::launch::async, [&] {
        history.insertPlannedReceipt(a);
        history.insertPlannedReceipt(b);
    }).get();
    auto statuses = [&] {
        bool reloaded = false;
        history.reloadReceipts([&] { reloaded = true; });
        EXPECT_TRUE(waitUntil([&] { return reloaded; })) << "waited for the history to be read";
        std::map<std::string, CleanupStatus> byID;
        for (const auto& stored : history.receipts()) byID.emplace(stored.id, stored.status);
        return byID;
    };
    const auto planned = statuses();
    ASSERT_EQ(planned.size(), 2u);

    {
        SQLite::Database raw((work.path() / "home/data/Korvane/history.sqlite").string(), SQLite::OPEN_READWRITE);
        raw.exec("BEGIN IMMEDIATE");
        PutBackController controller(history);
        const auto locked = run(controller, {a, b});
        raw.exec("ROLLBACK");
        ASSERT_TRUE(locked.outcome);
        EXPECT_TRUE(locked.outcome->revertedReceiptIDs.empty());
        ASSERT_TRUE(locked.outcome->historyProblem);
        EXPECT_EQ(locked.outcome->historyProblem->rfind("History couldn't be updated: ", 0), 0u);
        EXPECT_EQ(statuses(), planned);
    }

    PutBackController controller(history);
    const auto report = run(controller, {a, inPlace("gone"), b});
    ASSERT_TRUE(report.outcome);
    EXPECT_EQ(report.outcome->revertedReceiptIDs, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(report.outcome->historyProblem);
    EXPECT_NE(report.outcome->historyProblem->find("unknown receipt gone"), std::string::npos)
        << *report.outcome->historyProblem;
    EXPECT_EQ(statuses(), (std::map<std::string, CleanupStatus>{{"a", CleanupStatus::reverted},
                                                                {"b", CleanupStatus::reverted}}));
}

} // namespace
} // namespace korvane::desktop
