/*
 * Checks the functions that turn plans, disk figures and scan times into the texts, amounts and
 * states of the computer overview. No window is opened: a test passes plain values in and compares
 * what comes back. Amounts flow in one direction, from a plan and its ticked ids through
 * cleanUpAmounts, which splits them into bytes freed and bytes moved to the Trash, and on to the
 * bar, the free-space rows and the notes. Times are passed in as arguments, so results do not
 * depend on the clock.
 */
#include "Presentation/MyComputerPresentation.hpp"

#include "Computer/ComputerFixtures.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using namespace MyComputer;
using testing::GB;
using testing::MB;

// Fills the texts that these tests do not look at with constants. The default symbol "cpu" matters
// for the colour test, where it shows that an id can outrank a symbol.
ComputerPlanItem item(std::string id, ComputerPlanTier tier, std::uint64_t bytes, ComputerPlanAction action, std::string symbol = "cpu")
{
    return ComputerPlanItem{.id = std::move(id), .tier = tier, .title = "Title", .detail = "Detail", .bytes = bytes,
                       .symbol = std::move(symbol), .action = std::move(action), .actionTitle = "Open"};
}

// A measurement whose cleaning moves entries to the Trash. The clean-up amounts read this setting
// to decide that the bytes are moved and not freed.
devdata::DevDataMeasurement trashMeasurement(const std::string& id, std::uint64_t bytes)
{
    auto measurement = testing::measurement(id, {"/home/me/.cache/" + id}, bytes, bytes);
    measurement.target.cleaning = devdata::DevDataCleaning::trash({});
    return measurement;
}

TEST(DiskShareTest, PercentTexts)
{
    // Whole percents, rounded half up: 15 of 1000 is 1.5% and reads 2%, 994 gives 99% and 995
    // gives 100%. Half a percent or less reads "<1%", but nothing at all stays "0%". A total of 0
    // gives "0%" without a division, and a part above the total is not capped.
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> cases{
        {0, 100, "0%"}, {5, 0, "0%"}, {1, 1000, "<1%"}, {5, 1000, "<1%"}, {15, 1000, "2%"},
        {994, 1000, "99%"}, {995, 1000, "100%"}, {3, 2, "150%"}, {1000, 1000, "100%"}};
    for (const auto& [part, total, text] : cases) EXPECT_EQ(diskShare(part, total), text) << part << " of " << total;
}

TEST(CleanUpAmountsTest, OnlyWhatIsFreedCountsTowardsTheFreeSpaceAfterwards)
{
    ComputerPlan plan{{
        item("devdata-npm", ComputerPlanTier::safe, 4 * GB, {ComputerPlanAction::CleanDeveloperData{"npm"}}),
        item("devdata-pip", ComputerPlanTier::safe, 2 * GB, {ComputerPlanAction::CleanDeveloperData{"pip"}}),
        item("docker-cleanable", ComputerPlanTier::safe, 1 * GB, {ComputerPlanAction::Docker{}}, "cube"),
        item("apps-leftovers", ComputerPlanTier::apps, 3 * GB, {ComputerPlanAction::Apps{AppsFilter::leftovers()}}),
    }};
    // npm's clean is its tool's own (frees); pip's moves entries to the Trash.
    const std::vector measurements{testing::measurement("npm", {"/home/me/.npm"}, 4 * GB, 4 * GB), trashMeasurement("pip", 2 * GB)};
    const auto all = cleanUpAmounts(plan, {"devdata-npm", "devdata-pip", "docker-cleanable", "apps-leftovers"}, measurements);
    // The first amount is freed, the second goes to the Trash. npm's 4 GB and Docker's 1 GB make 5
    // GB freed; pip's 2 GB and the leftovers' 3 GB make 5 GB moved.
    EXPECT_EQ(all, (CleanUpAmounts{5 * GB, 5 * GB}));

    const auto bar = actionBar(all, 100 * GB, false);
    EXPECT_EQ(bar.count, "10 GB ready to clean");
    // The count and the title use the sum of 10 GB, while the forecast adds just the freed half:
    // 100 + 5 = 105 GB. Adding the moved bytes would promise space that is still taken until the
    // Trash is emptied.
    EXPECT_EQ(bar.note, "Afterwards 105 GB free · moves 5 GB to the Trash");
    EXPECT_EQ(bar.title, "Clean Up 10 GB");
    EXPECT_TRUE(bar.isEnabled);

    const auto moveOnly = actionBar({0, 3 * GB}, 100 * GB, false);
    EXPECT_EQ(moveOnly.note, "Moves 3 GB to the Trash");
    const auto contributors = freeContributors(100 * GB, {0, 3 * GB});
    ASSERT_EQ(contributors.size(), 1u) << "nothing is freed, so there is no After Clean Up row";
    EXPECT_EQ(freeTrashNote({0, 3 * GB}), "Clean Up moves 3 GB to the Trash. That space comes back when you empty the Trash.");
    const auto both = freeContributors(100 * GB, {4 * GB, 3 * GB});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].name, "After Clean Up");
    // 100 GB free now plus the 4 GB freed; the 3 GB moved to the Trash are left out.
    EXPECT_EQ(both[1].bytes, 104 * GB);
}

// A prune that frees only what nothing needs is listed with the size it works over, and counts
// in no total: not "ready to clean", not "Afterwards", not the tier.
TEST(CleanUpAmountsTest, APruneWhoseFigureComesAfterwardsCountsInNoTotal)
{
    auto prune = item("devdata-npm", ComputerPlanTier::safe, 4 * GB, {ComputerPlanAction::CleanDeveloperData{"npm"}});
    prune.freesUnknown = true;
    const ComputerPlan plan{{prune, item("docker-cleanable", ComputerPlanTier::safe, 1 * GB, {ComputerPlanAction::Docker{}}, "cube")}};
    const std::vector measurements{testing::measurement("npm", {"/home/me/.npm"}, 4 * GB, 4 * GB)};
    const std::set<std::string> both{"devdata-npm", "docker-cleanable"};
    // npm is ticked and measured at 4 GB, yet its unknown result keeps it out, which leaves
    // Docker's 1 GB. The plan's own sums below have to agree, or the page would show two different
    // totals for the same ticks.
    EXPECT_EQ(cleanUpAmounts(plan, both, measurements), (CleanUpAmounts{1 * GB, 0}));
    EXPECT_EQ(plan.selectedBytes(both), 1 * GB);
    EXPECT_EQ(plan.bytesIn(ComputerPlanTier::safe), 1 * GB);
    EXPECT_EQ(actionBar(cleanUpAmounts(plan, both, measurements), 100 * GB, false).note, "Afterwards 101 GB free");
}

// Three edge cases of the bar: nothing ticked disables it, an unknown free space drops the
// forecast but still allows a clean-up, and a run in progress disables it whatever is ticked.
TEST(ActionBarTest, NothingTickedNoVolumeAndARun)
{
    const auto nothing = actionBar({}, 50 * GB, false);
    EXPECT_EQ(nothing, (ActionBarTexts{"Nothing selected", std::nullopt, "Clean Up", false}));
    const auto noVolume = actionBar({4 * GB, 0}, std::nullopt, false);
    EXPECT_EQ(noVolume, (ActionBarTexts{"4 GB ready to clean", std::nullopt, "Clean Up 4 GB", true}));
    const auto running = actionBar({4 * GB, 0}, 50 * GB, true);
    EXPECT_EQ(running.title, "Cleaning…");
    EXPECT_FALSE(running.isEnabled);
}

// The states are tried in order of weight: off beats measuring, and measuring beats the time of
// the last scan. Without a scan there is no suffix.
TEST(SmartCarePillTest, Phrases)
{
    const records::Date now{1'000'000};
    EXPECT_EQ(smartCarePillText(false, true, now, now), "Smart Care off");
    EXPECT_EQ(smartCarePillText(true, true, now.addingTimeInterval(-9999), now), "Smart Care on · measuring…");
    EXPECT_EQ(smartCarePillText(true, false, std::nullopt, now), "Smart Care on");
    EXPECT_EQ(smartCarePillText(true, false, now.addingTimeInterval(-30), now), "Smart Care on · scanned just now");
    // Minutes are cut, not rounded: 3599 seconds are 59.98 minutes and read 59.
    EXPECT_EQ(smartCarePillText(true, false, now.addingTimeInterval(-3599), now), "Smart Care on · scanned 59 min ago");
    // A scan dated a minute ahead, as after the clock was set back, reads "just now" and not as a
    // negative age.
    EXPECT_EQ(smartCarePillText(true, false, now.addingTimeInterval(60), now), "Smart Care on · scanned just now");
    // From a full hour on, the minutes wording ends. What replaces it is left open here.
    EXPECT_NE(smartCarePillText(true, false, now.addingTimeInterval(-3600), now), "Smart Care on · scanned 60 min ago");
}

TEST(DiskPartsTest, KindsAbove0ThenFreeAndTheCurrentPartFallsBack)
{
    DiskBreakdown breakdown;
    // Nine kinds go in and two have bytes, so with the free space three parts come out, in the
    // order of the breakdown with free last.
    for (auto kind : {DiskBreakdown::Kind::rebuildable, DiskBreakdown::Kind::developer, DiskBreakdown::Kind::apps,
                      DiskBreakdown::Kind::appData, DiskBreakdown::Kind::documents, DiskBreakdown::Kind::media,
                      DiskBreakdown::Kind::trash, DiskBreakdown::Kind::systemTools, DiskBreakdown::Kind::other})
        breakdown.parts.push_back({kind, kind == DiskBreakdown::Kind::apps || kind == DiskBreakdown::Kind::other ? 5 * GB : 0});
    const auto parts = diskParts(breakdown, 20 * GB);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].label, "Apps");
    EXPECT_EQ(parts[1].chip, "System");
    EXPECT_EQ(parts[2].id, "free");
    // With nothing chosen the first part is current. Falling back to it also covers a chosen part
    // that has vanished from the list because it shrank to 0 bytes.
    EXPECT_EQ(currentPart(parts, std::nullopt).id, "apps");
    EXPECT_EQ(currentPart(parts, "rebuildable").id, "apps") << "a kind of 0 bytes falls back to the first part";
    EXPECT_EQ(currentPart(parts, "free").id, "free");
    EXPECT_EQ(placeholderText(std::nullopt), "Measuring your computer…");
    EXPECT_EQ(placeholderText(devdata::DiskMapProgress{3 * GB, 12'345, "/home"}), "Measuring… 3 GB in 12,345 files");
    EXPECT_EQ(centerShareText(0, 100 * GB), "0% of disk");
}

// Shows what the action button offers for the chosen kind, and for no kind at all, where it takes
// over the clean-up itself.
TEST(KindActionTest, ByKind)
{
    using Kind = DiskBreakdown::Kind;
    using Run = KindAction::Run;
    const std::vector<ComputerMap::Contributor> none;
    const std::vector<ComputerMap::Contributor> docs{{"Report", 3 * GB, records::FileURL::directory("/home/me/Documents/Report")}};
    EXPECT_EQ(kindAction(Kind::rebuildable, none, false, "/home/me", {}, false).run, Run::worktrees);
    // The third argument alone separates these two cases: true offers brew's cleanup, false falls
    // back to showing the home folder.
    EXPECT_EQ(kindAction(Kind::systemTools, none, true, "/home/me", {}, false).title, "Run brew cleanup");
    const auto revealHome = kindAction(Kind::systemTools, none, false, "/home/me", {}, false);
    EXPECT_EQ(revealHome, (KindAction{"Show in File Manager", false, Run::reveal, "/home/me"}));
    // The path to reveal comes from the contributor in the list, not from the home folder.
    EXPECT_EQ(kindAction(Kind::documents, docs, false, "/home/me", {}, false).revealPath, "/home/me/Documents/Report");
    EXPECT_FALSE(kindAction(Kind::other, none, false, "/home/me", {}, false).isEnabled());
    EXPECT_FALSE(kindAction(std::nullopt, none, false, "/home/me", {}, false).isEnabled());
    // Without a kind the amounts decide: the case before has none and is disabled, 4 GB enables
    // it, and a run in progress disables it again.
    EXPECT_EQ(kindAction(std::nullopt, none, false, "/home/me", {4 * GB, 0}, false), (KindAction{"Clean Up 4 GB", true, Run::cleanUp}));
    EXPECT_FALSE(kindAction(std::nullopt, none, false, "/home/me", {4 * GB, 0}, true).isEnabled());
    // An empty bar keeps a width of 3 so that it can still be seen, and a largest value of 0 must
    // not lead to a division. Otherwise the width is proportional: 5 of 10 over 200 gives 100.
    EXPECT_EQ(contributorBarWidth(0, 0, 200), 3);
    EXPECT_EQ(contributorBarWidth(5, 10, 200), 100);
}

TEST(PlanItemColorTest, IdThenSymbol)
{
    // The id is looked at before the symbol. "trash" and the two application items carry the
    // default "cpu" symbol, which would not give them these colours, and a symbol that is not
    // known ends in the developer tools' colour.
    EXPECT_EQ(planItemColor(item("projects-idle", ComputerPlanTier::safe, 1, {}, "cube")), ColorToken::builds);
    EXPECT_EQ(planItemColor(item("trash", ComputerPlanTier::safe, 1, {})), ColorToken::danger);
    EXPECT_EQ(planItemColor(item("apps-leftovers", ComputerPlanTier::apps, 1, {})), ColorToken::apps);
    EXPECT_EQ(planItemColor(item("app-/opt/x", ComputerPlanTier::apps, 1, {})), ColorToken::apps);
    EXPECT_EQ(planItemColor(item("devdata-ollama", ComputerPlanTier::safe, 1, {}, "cpu")), ColorToken::ai);
    EXPECT_EQ(planItemColor(item("devdata-x", ComputerPlanTier::safe, 1, {}, "unknown")), ColorToken::devTools);
}

TEST(FreeSpaceCardTest, HistoryForecastAndLegend)
{
    const records::Date now{100 * 86'400.0};
    std::vector<charts::TrendPoint> series;
    // Falling by 1 GB a day over 40 days, given out of order.
    for (int day = 0; day < 40; ++day) series.push_back({now.addingTimeInterval(-day * 86'400.0), (60.0 + day) * 1e9});
    const auto card = freeSpaceCard(series, now);
    EXPECT_EQ(card.history.size(), 31u) << "the last 30 days, both ends in";
    EXPECT_TRUE(std::is_sorted(card.history.begin(), card.history.end(), [](auto& a, auto& b) { return a.date < b.date; }));
    // 60 GB left, shrinking by 1 GB a day, lasts 60 days.
    EXPECT_EQ(card.daysUntilFull, 60);
    EXPECT_EQ(card.forecast.size(), 2u);
    EXPECT_FALSE(card.collecting);
    EXPECT_EQ(card.header(std::nullopt), "Last 30 days");
    EXPECT_EQ(card.header("Mar 4 · 12 GB"), "Mar 4 · 12 GB");

    // The first six points are the six newest days. Seven are enough to end the collecting state,
    // so these two cases mark the limit.
    const auto six = freeSpaceCard({series.begin(), series.begin() + 6}, now);
    EXPECT_TRUE(six.collecting);
    EXPECT_FALSE(freeSpaceCard({series.begin(), series.begin() + 7}, now).collecting);

    const auto legend = freeSpaceLegend(1, true, true);
    // The free-space entry, the forecast, and one entry for each of the two flags.
    ASSERT_EQ(legend.size(), 4u);
    EXPECT_EQ(legend[1].text, "Forecast · full in 1 day");
    // Full today is still a forecast: 0 days must not be treated like nullopt, which removes the
    // entry.
    EXPECT_EQ(freeSpaceLegend(0, false, false).at(1).text, "Forecast · full in 0 days");
    EXPECT_EQ(freeSpaceLegend(std::nullopt, false, false).size(), 1u);
}

TEST(PlanTierTest, ShowMoreSelectAllAndPackageManagedItems)
{
    std::vector<ComputerPlanItem> items;
    for (int index = 0; index < 6; ++index)
        items.push_back(item("devdata-" + std::to_string(index), ComputerPlanTier::safe, MB, {ComputerPlanAction::CleanDeveloperData{"t"}}));
    // Five rows are shown before the rest is folded away. With exactly five there is nothing to
    // unfold, so no title is returned.
    EXPECT_EQ(visibleRowCount(5, false), 5u);
    EXPECT_EQ(showMoreTitle(5, false), std::nullopt);
    EXPECT_EQ(visibleRowCount(6, false), 5u);
    EXPECT_EQ(showMoreTitle(6, false), "Show 1 More");
    EXPECT_EQ(showMoreTitle(6, true), "Show Less");
    EXPECT_EQ(visibleRowCount(6, true), 6u);

    std::set<std::string> selection{"devdata-0", "other-tier"};
    EXPECT_EQ(selectAllTitle(items, selection), "Select All");
    // A partly ticked tier is completed, not cleared: one of six was ticked, so the result is all
    // six plus the foreign id, seven in all.
    selection = toggledTier(items, selection);
    EXPECT_EQ(selection.size(), 7u);
    EXPECT_EQ(selectAllTitle(items, selection), "Deselect All");
    selection = toggledTier(items, selection);
    EXPECT_EQ(selection, (std::set<std::string>{"other-tier"})) << "Deselect All leaves other tiers' ticks";
    EXPECT_EQ(toggledItem({"a"}, "a"), std::set<std::string>{});

    auto managed = item("app-/var/lib/flatpak/app/org.x", ComputerPlanTier::apps, GB, {ComputerPlanAction::Apps{AppsFilter::app("/x")}});
    // A remove command makes the item untickable. A tier made up of such items has nothing to
    // select, so toggling it must return the selection unchanged and not add the id.
    managed.removeCommand = "flatpak uninstall org.x";
    EXPECT_FALSE(isTickable(managed));
    EXPECT_TRUE(tickableIDs({managed}).empty());
    EXPECT_EQ(toggledTier({managed}, {}), std::set<std::string>{});
    EXPECT_EQ(reviewLinkText(1), "1 item · Review →");
    EXPECT_EQ(reviewLinkText(2), "2 items · Review →");
}

TEST(PlanCardsTest, SelectedLineAndAppsLink)
{
    ComputerPlan plan{{item("devdata-a", ComputerPlanTier::safe, 2 * GB, {ComputerPlanAction::CleanDeveloperData{"a"}}),
                  item("apps-leftovers", ComputerPlanTier::apps, GB, {ComputerPlanAction::Apps{AppsFilter::leftovers()}})}};
    // The line appears when the selection differs from the whole safe tier. Here it is the same,
    // so it would say nothing new. The third case counts across tiers: 2 GB safe and 1 GB of
    // leftovers make 3 GB.
    EXPECT_EQ(safeSelectedLine(plan, {"devdata-a"}), std::nullopt);
    EXPECT_EQ(safeSelectedLine(plan, {}), "0 KB selected for Clean Up");
    EXPECT_EQ(safeSelectedLine(plan, {"devdata-a", "apps-leftovers"}), "3 GB selected for Clean Up");
    EXPECT_EQ(safeSelectedLine(ComputerPlan{}, {}), std::nullopt);
    // Leftovers among the items need the unfiltered page; with applications alone the link can go
    // straight to the unused ones.
    EXPECT_EQ(appsLinkFilter(plan.itemsIn(ComputerPlanTier::apps)), AppsFilter::all());
    EXPECT_EQ(appsLinkFilter({item("app-/x", ComputerPlanTier::apps, GB, {ComputerPlanAction::Apps{AppsFilter::app("/x")}})}),
              AppsFilter::unused());
    EXPECT_EQ(emptyPlan(true).title, "Still measuring…");
    EXPECT_EQ(emptyPlan(false).title, "Nothing to clean right now");
}

TEST(CleanUpConfirmationTest, ListsTheApplicationsAndFoldersThatGo)
{
    devdata::AppInventory inventory;
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 2 * GB, std::nullopt},
                           {records::FileURL::directory("/home/me/.local/share/Gone"), "Data", GB, std::nullopt}};
    ComputerPlan plan{{item("devdata-a", ComputerPlanTier::safe, 2 * GB, {ComputerPlanAction::CleanDeveloperData{"a"}}),
                  item("apps-leftovers", ComputerPlanTier::apps, 3 * GB, {ComputerPlanAction::Apps{AppsFilter::leftovers()}}),
                  item("app-/home/me/Applications/Tool.AppImage", ComputerPlanTier::apps, GB,
                       {ComputerPlanAction::Apps{AppsFilter::app("/home/me/Applications/Tool.AppImage")}})}};
    plan.items[2].title = "Tool";
    EXPECT_EQ(cleanUpConfirmation(plan, {"devdata-a"}, inventory), std::nullopt) << "caches need no confirmation";
    // The cache is ticked too but appears in neither the count nor the size. The single leftovers
    // item stands for two folders, so the title counts 2 + 1 = 3 items and 3 + 1 = 4 GB, and the
    // lines name the folders from the inventory.
    const auto confirmation = cleanUpConfirmation(plan, {"devdata-a", "apps-leftovers", plan.items[2].id}, inventory);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->title, "Move 3 items (4 GB) to the Trash?");
    EXPECT_EQ(confirmation->lines, (std::vector<std::string>{"OldTool · 2 GB", "Gone · 1 GB", "Tool · 1 GB"}));
}

TEST(AccessBannerTest, Names)
{
    auto paths = ComputerPaths::forHome("/home/me");
    // Folders below .config and .cache are merged into one phrase, which goes to the end:
    // .config/mail comes before Music in the input but after it in the text. A path outside the
    // known folders is given in full, and an empty list still yields a phrase that fits the
    // sentence.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{paths.trash, "/home/me/Desktop", "/home/me/.config/mail", "/home/me/Music"},
         "the Trash, Desktop, Music and other apps' data"},
        {{"/home/me/Documents"}, "Documents"},
        {{"/home/me/Desktop", "/home/me/Documents"}, "Desktop and Documents"},
        {{"/home/me/.config/a", "/home/me/.cache/b"}, "other apps' data"},
        {{"/srv/data"}, "/srv/data"},
        {{}, "some folders"},
    };
    for (const auto& [skipped, names] : cases) EXPECT_EQ(accessBannerNames(skipped, paths), names);
    devdata::DiskMap map;
    map.skipped = {"/home/me/Music"};
    EXPECT_FALSE(showsAccessBanner(map, false)) << "there is no such permission here";
}

TEST(DiskMapSectionTest, SubtitleShareAndNames)
{
    devdata::DiskMap map;
    map.fileCount = 1'234'567;
    map.scannedAt = records::Date{1000};
    // The first 26 characters end right after "measured ", so the check covers the grouped count
    // and leaves out the wording of the time that follows.
    EXPECT_EQ(mapSubtitle(map, records::Date{1000}).substr(0, 26), "1,234,567 files, measured ");
    map.unreadableCount = 1;
    EXPECT_TRUE(mapSubtitle(map, records::Date{1000}).ends_with(" 1 folder couldn't be read."));
    map.unreadableCount = 3;
    EXPECT_TRUE(mapSubtitle(map, records::Date{1000}).ends_with(" 3 folders couldn't be read."));
    // A total of 0 gives 0 without a division, and 20 of 10 is held at 1 so that a bar cannot
    // outgrow its track.
    EXPECT_EQ(shareFraction(5, 0), 0);
    EXPECT_EQ(shareFraction(10, 10), 1);
    EXPECT_EQ(shareFraction(20, 10), 1);
    // At depth 0 the home folder is shortened to "~" and another root keeps its full path, since
    // no parent row tells where it is. Deeper rows need just their last component.
    EXPECT_EQ(mapRowName(testing::node("/home/me", GB), 0, "/home/me"), "~");
    EXPECT_EQ(mapRowName(testing::node("/opt", GB), 0, "/home/me"), "/opt");
    EXPECT_EQ(mapRowName(testing::node("/home/me/src", GB), 1, "/home/me"), "src");
}

} // namespace
} // namespace korvane::desktop
