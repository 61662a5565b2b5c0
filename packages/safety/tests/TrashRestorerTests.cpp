#include "korvane/safety/TrashRestorer.hpp"

#include "korvane/platform/Trash.hpp"

#include "CleanupTestSupport.hpp"

#include <gtest/gtest.h>

using namespace cleanup_test;
using korvane::models::CandidateResult;
using korvane::safety::TrashRestorer;
using Outcome = korvane::safety::TrashRestorer::Outcome;

namespace {

const std::string cannotConfirm =
    "Korvane can't confirm this is the same folder — use Show in Trash and your file manager's Restore.";

struct Trashed {
    std::string formerPath;
    korvane::platform::TrashedEntry entry;
};

Trashed trashFolder(const TemporaryFolder& work, const std::string& relative)
{
    writeFile(work / (relative + "/lib/index.js"), "module.exports = '" + relative + "';\n");
    writeFile(work / (relative + "/.bin/tool"), "#!/bin/sh\n");
    fs::create_symlink("lib/index.js", work / (relative + "/main.js"));
    return {work / relative, korvane::platform::moveToTrash(work / relative)};
}

} // namespace

TEST(TrashRestorer, PutsBackExactlyAndOnlyTheVerifiedItem)
{
    IsolatedHome home;
    TemporaryFolder work;
    fs::create_directory(work / "p");
    writeFile(work / "reference/lib/index.js", "module.exports = 'p/node_modules';\n");
    writeFile(work / "reference/.bin/tool", "#!/bin/sh\n");
    fs::create_symlink("lib/index.js", work / "reference/main.js");

    auto moved = trashFolder(work, "p/node_modules");
    ASSERT_TRUE(moved.entry.identity);
    auto [device, inode] = *moved.entry.identity;

    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, std::nullopt, inode),
              Outcome::unavailable(cannotConfirm))
        << "without a recorded device nothing is trusted, even though the item is there";
    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, device, inode + 1),
              Outcome::unavailable("No longer in the Trash."));

    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, device, inode), Outcome::restored());
    EXPECT_EQ(tree(moved.formerPath), tree(work / "reference")) << "restored byte for byte, links as links";
    EXPECT_FALSE(fs::exists(moved.entry.infoPath)) << "no ghost entry in the Trash";

    auto before = tree(work / "p");
    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, device, inode), Outcome::restored())
        << "a second Put Back finds it home and changes nothing";
    EXPECT_EQ(tree(work / "p"), before);
}

TEST(TrashRestorer, RefusesWhenThePlaceOrTheItemChanged)
{
    IsolatedHome home;
    TemporaryFolder work;
    struct Case {
        std::string name;
        std::function<void(const Trashed&)> change;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"Trash emptied", [](const Trashed& t) { fs::remove_all(t.entry.trashPath); },
         Outcome::unavailable("No longer in the Trash.")},
        {"replaced by another with the same name",
         [](const Trashed& t) {
             // Made while the old one still exists, so it cannot reuse the old inode number.
             fs::create_directory(t.entry.trashPath + "-new");
             fs::remove_all(t.entry.trashPath);
             fs::rename(t.entry.trashPath + "-new", t.entry.trashPath);
         },
         Outcome::unavailable("No longer in the Trash.")},
        {"project folder deleted",
         [](const Trashed& t) { fs::remove_all(fs::path(t.formerPath).parent_path()); },
         Outcome::unavailable("The original folder no longer exists.")},
        {"project folder now a link to a folder",
         [&](const Trashed& t) {
             auto parent = fs::path(t.formerPath).parent_path();
             fs::rename(parent, parent.string() + "-moved");
             fs::create_directory_symlink(parent.string() + "-moved", parent);
         },
         Outcome::unavailable("The original folder no longer exists.")},
        {"something new at the former place",
         [](const Trashed& t) { writeFile(t.formerPath + "/new.txt", "made after the cleanup"); },
         Outcome::conflict("Something already exists at the original location.")},
        {"a file at the former place", [](const Trashed& t) { writeFile(t.formerPath, "a file"); },
         Outcome::conflict("Something already exists at the original location.")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto moved = trashFolder(work, "p" + std::to_string(++n) + "/node_modules");
        c.change(moved);
        auto before = tree(work.path().string());
        auto outcome = TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, moved.entry.identity->device,
                                               moved.entry.identity->inode);
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(outcome.message(), c.expected.message());
        EXPECT_EQ(tree(work.path().string()), before) << "nothing moved, nothing was overwritten";
    }
}

TEST(TrashRestorer, AnswersOncePerTrashedResultInOrder)
{
    IsolatedHome home;
    TemporaryFolder work;
    fs::create_directory(work / "p");
    auto a = trashFolder(work, "p/node_modules");
    auto b = trashFolder(work, "p/.next");
    fs::remove_all(b.entry.trashPath);
    std::vector<CandidateResult> results{
        {a.formerPath, CandidateResult::Trashed{a.entry.trashPath, a.entry.identity->device, a.entry.identity->inode}},
        {work / "p/dist", CandidateResult::Skipped{"No longer exists."}},
        {work / "p/build", CandidateResult::Removed{}},
        {work / "p/out", CandidateResult::Failed{"Permission denied"}},
        {b.formerPath, CandidateResult::Trashed{b.entry.trashPath, b.entry.identity->device, b.entry.identity->inode}},
        {work / "p/tmp", CandidateResult::Trashed{work / "t/tmp", std::nullopt, std::nullopt}},
    };

    auto restored = TrashRestorer().restore(results);

    EXPECT_EQ(restored, (std::vector<TrashRestorer::Result>{
                            {a.formerPath, Outcome::restored()},
                            {b.formerPath, Outcome::unavailable("No longer in the Trash.")},
                            {work / "p/tmp", Outcome::unavailable(cannotConfirm)},
                        }));
    EXPECT_FALSE(Outcome::restored().message());
    EXPECT_EQ(Outcome::failed("x").message(), "x");
}
