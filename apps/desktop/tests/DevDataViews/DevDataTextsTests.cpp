/*
 * Pins the wording, and the small decisions behind it, of the developer data screens: the clean
 * sheet, map, list, inspector, page bar and memory notes. The text functions are called directly
 * on plans and measurements built in memory, without widgets or an event loop. Many cases copy one
 * measurement and change a single field, so that field alone explains the different text. Numbers
 * sit on both sides of a limit where a limit decides. The last test sends the real catalog of
 * targets through the same list functions.
 */
#include "DevData/DevDataFixtures.hpp"

#include "Presentation/DevDataTexts.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using devdata::DevDataCleanLevel;
using devdata::DevDataMeasurement;
using devdata::ToolCommand;
using Sheet = DevDataSheetTexts;
using Map = DevDataMapTexts;
using List = DevDataListTexts;
using namespace testing;

// The Docker mark, the estimate and the freed measure stay at their defaults for the caller to
// set. The name and the restore text come back inside the expected lines, so changing them here
// changes those too.
DevDataCleaningPlan toolPlan(std::vector<ToolCommand> commands)
{
    DevDataCleaningPlan plan;
    plan.name = "npm cache";
    plan.title = "Clean npm cache";
    plan.commands = std::move(commands);
    plan.restore = "npm fetches packages again.";
    return plan;
}

// The entries have 1000 bytes each, but the plan's own estimate isn't set. That is why the
// estimate line for such a plan reads "0 KB".
DevDataCleaningPlan trashPlan(std::size_t items)
{
    DevDataCleaningPlan plan;
    plan.name = "Downloads";
    for (std::size_t i = 0; i < items; ++i) plan.trashItems.push_back(item("/home/u/d/" + std::to_string(i), 1000));
    return plan;
}

TEST(DevDataSheetTexts, PlanKindsDecideEveryLine)
{
    auto docker = toolPlan({{"docker", {"image", "rm", "a"}}});
    docker.isDocker = true;
    auto perCommand = toolPlan({{"xcrun", {"simctl", "delete", "x"}}});
    perCommand.freed = devdata::DevDataCleaner::FreedMeasure::perCommand({5});
    // Has the same restore text as the plan above but no commands, and then the general "downloads
    // again" line is expected instead of the restore text.
    auto emptyPerCommand = toolPlan({});
    emptyPerCommand.freed = devdata::DevDataCleaner::FreedMeasure::perCommand({});
    auto trash = trashPlan(1);
    trash.isDocker = true; // Trash entries win over the Docker mark

    // Each case checks three functions on one plan, so the kind, the estimate and the consequence
    // can't drift apart. The trash plan also carries the Docker mark, which proves the order in
    // which the kinds are decided.
    struct Case {
        const char* name;
        DevDataCleaningPlan plan;
        DevDataPlanKind kind;
        std::string estimate;
        std::string consequence;
    } cases[] = {
        {"trash", trash, DevDataPlanKind::trash,
         "0 KB moves to the Trash. The space comes back once it's deleted from there.",
         "Goes to the Trash, with Put Back."},
        {"docker", docker, DevDataPlanKind::docker, "Up to 0 KB could come back.",
         "Permanent: pull or rebuild an image to get it back."},
        {"per command", perCommand, DevDataPlanKind::tool, "Up to 0 KB could come back — what the tool keeps stays.",
         "Permanent: npm fetches packages again."},
        {"empty per command", emptyPerCommand, DevDataPlanKind::tool,
         "Up to 0 KB could come back — what the tool keeps stays.",
         "Permanent: it downloads again when a project needs it."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sheet::kind(c.plan), c.kind) << c.name;
        EXPECT_EQ(Sheet::estimateLine(c.plan), c.estimate) << c.name;
        EXPECT_EQ(Sheet::consequence(c.plan).text, c.consequence) << c.name;
    }
    auto sized = docker;
    // Sizes use decimal units: 1,500,000,000 bytes read as 1.5 GB.
    sized.estimatedBytes = 1'500'000'000;
    EXPECT_EQ(Sheet::estimateLine(sized), "Up to 1.5 GB could come back.");
    EXPECT_EQ(Sheet::consequence(trash).symbol, "trash");
    EXPECT_EQ(Sheet::consequence(docker).symbol, "arrow.down.circle");
}

TEST(DevDataSheetTexts, MoreItemsRunTitleAndShortening)
{
    // Twelve entries fit the list, so 12 gives no line at all and 13 gives "and 1 more".
    EXPECT_EQ(Sheet::moreItemsLine(trashPlan(12)), std::nullopt);
    EXPECT_EQ(Sheet::moreItemsLine(trashPlan(13)), "and 1 more");

    EXPECT_EQ(Sheet::runTitle(trashPlan(1)), "Move to Trash");
    // A single command is named on the button up to five words. The next one has six and falls
    // back to "Run", although it has fewer letters, so words are what counts.
    EXPECT_EQ(Sheet::runTitle(toolPlan({{"npm", {"cache", "clean", "--force", "-q"}}})), "Run npm cache clean --force -q");
    EXPECT_EQ(Sheet::runTitle(toolPlan({{"npm", {"a", "b", "c", "d", "e"}}})), "Run");
    EXPECT_EQ(Sheet::runTitle(toolPlan({{"a", {}}, {"b", {}}})), "Run 2 Commands");
    // With no command there is none to name, so zero goes the way of several and shows the count.
    EXPECT_EQ(Sheet::runTitle(toolPlan({})), "Run 0 Commands");

    // Eleven arguments are over the limit of ten: the first eight stay, rm and 1 to 7, and the
    // other three are counted. Ten arguments are shown whole, so the tail never has to say "1
    // more".
    ToolCommand eleven{"docker", {"rm", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}};
    EXPECT_EQ(Sheet::shortened(eleven), "docker rm 1 2 3 4 5 6 7 … and 3 more");
    ToolCommand ten{"docker", {"rm", "1", "2", "3", "4", "5", "6", "7", "8", "9"}};
    EXPECT_EQ(Sheet::shortened(ten), "docker rm 1 2 3 4 5 6 7 8 9");
    // For display the digest loses its sha256: prefix and keeps its first 12 digits, while the
    // short "abc" stays as it is. The copied text keeps both whole, because it is meant to be run.
    const std::string digest = "sha256:" + std::string("0123456789abcdef") + std::string(48, 'f');
    ToolCommand image{"docker", {"image", "rm", digest, "sha256:abc"}};
    EXPECT_EQ(Sheet::shortened(image), "docker image rm 0123456789ab abc");
    EXPECT_EQ(Sheet::copiedText(image), "docker image rm " + digest + " sha256:abc");
}

TEST(DevDataSheetTexts, CopiedCommandsAreQuotedForAShell)
{
    // A word of plain characters stays bare, and anything a shell would act on is put in single
    // quotes, where $( ), ; and * are just text. The empty word needs its quotes, or the argument
    // would vanish from the command line.
    struct Case {
        std::string word;
        std::string quoted;
    } cases[] = {
        {"--filter=until=168h", "--filter=until=168h"},
        {"", "''"},
        {"my image", "'my image'"},
        {"it's", "'it'\\''s'"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"a;b", "'a;b'"},
        {"*", "'*'"},
        {"line\nbreak", "'line\nbreak'"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sheet::posixQuoted(c.word), c.quoted) << c.word;
    // Words are quoted one by one, so "my vol" stays a single argument and its neighbours stay
    // bare.
    EXPECT_EQ(Sheet::copiedText({"docker", {"volume", "rm", "my vol", "x"}}), "docker volume rm 'my vol' x");
}

// A finished run's plan, what it freed and the headline it gets.
struct HeadlineCase {
    const char* name;
    DevDataCleaningPlan plan;
    std::uint64_t freed;
    // The third part of the result, the warning, is left out in the cases without a failure and is
    // false there.
    Sheet::Result result;
};

// Has no commands, so the Docker mark alone picks the wording. The name is still "npm cache",
// which is why that name appears in the expected text of the Docker case that freed nothing.
DevDataCleaningPlan dockerPlan()
{
    auto docker = toolPlan({});
    docker.isDocker = true;
    return docker;
}

TEST(DevDataSheetTexts, TheHeadlineFollowsWhatMoved)
{
    const auto docker = dockerPlan();
    // The amount in the headline is the one passed in, not the sum of the plan's entries: two
    // entries of 1000 bytes still read as "Moved 2 MB". An amount of zero means "nothing needed
    // cleaning" for a tool or Docker, but not for the Trash.
    const HeadlineCase cases[] = {
        {"trash", trashPlan(2), 2'000'000,
         {"Moved 2 MB to the Trash",
          "The space comes back once it's deleted from the Trash. Put Back from Activity if you need any of it."}},
        // Entries estimated at 0 bytes still moved: the sheet says so rather than "Nothing needed cleaning".
        {"trash of empty entries", trashPlan(2), 0,
         {"Moved to the Trash",
          "The space comes back once it's deleted from the Trash. Put Back from Activity if you need any of it."}},
        {"docker", docker, 3'000'000'000, {"Freed 3 GB", "Pull or rebuild an image when you need it again."}},
        {"tool", toolPlan({}), 1'000,
         {"Freed 1 KB", "npm cache is lighter. What projects need downloads again when they need it."}},
        {"tool, nothing", toolPlan({}), 0, {"Nothing needed cleaning", "npm cache had nothing that could be removed."}},
        {"docker, nothing", docker, 0, {"Nothing needed cleaning", "npm cache had nothing that could be removed."}},
    };
    for (const auto& c : cases) EXPECT_EQ(Sheet::finished(c.plan, c.freed), c.result) << c.name;
}

// A step that failed is in the header, never under a success: the header follows the worst outcome.
TEST(DevDataSheetTexts, AFailedStepMakesTheHeadlineAWarning)
{
    const auto docker = dockerPlan();
    const std::string putBack =
        "The space comes back once it's deleted from the Trash. Put Back from Activity if you need any of it.";
    const std::string told = "What went wrong is below; Show log has the tool's whole output.";
    // The kind picks the explanation: Trash plans keep the Put Back advice, while tool and Docker
    // plans point to the log. An amount of zero drops the figure from the headline, as in "Part of
    // it failed".
    const HeadlineCase cases[] = {
        {"trash, part moved", trashPlan(2), 9'200'000, {"Moved 9.2 MB, not all of it", putBack, true}},
        {"trash of empty entries, part moved", trashPlan(2), 0, {"Not all of it moved", putBack, true}},
        {"tool, part freed", toolPlan({}), 1'000, {"Freed 1 KB, part failed", told, true}},
        {"docker, part freed", docker, 3'000'000'000, {"Freed 3 GB, part failed", told, true}},
        {"tool, nothing freed", toolPlan({}), 0, {"Part of it failed", told, true}},
    };
    for (const auto& c : cases) {
        // The same plan and amount are tried with and without the failure, so the warning follows
        // from that flag alone.
        EXPECT_EQ(Sheet::finished(c.plan, c.freed, true), c.result) << c.name;
        EXPECT_FALSE(Sheet::finished(c.plan, c.freed, false).warning) << c.name;
    }
}

TEST(DevDataMapTexts, SizeClassesAndRadiiAtTheirBoundaries)
{
    // A class needs both sides to reach its limit: 60 by 38 for small, 110 by 64 for medium, 180
    // by 120 for large. So 200 by 37 shows no text however wide it is, and 180 by 119 is still
    // medium.
    struct Case {
        double w, h;
        DevDataBlockText text;
    } cases[] = {
        {59, 200, DevDataBlockText::none},   {200, 37, DevDataBlockText::none},  {60, 38, DevDataBlockText::small},
        {109, 63, DevDataBlockText::small},  {110, 63, DevDataBlockText::small}, {110, 64, DevDataBlockText::medium},
        {179, 200, DevDataBlockText::medium}, {200, 100, DevDataBlockText::medium},
        {180, 119, DevDataBlockText::medium}, {180, 120, DevDataBlockText::large},
    };
    for (const auto& c : cases) EXPECT_EQ(Map::blockText(c.w, c.h), c.text) << c.w << "×" << c.h;

    // The radius is a quarter of the shorter side, at most 12: 20 gives 5, 48 gives exactly 12,
    // and 300 would give 75 but is held at 12. A block 4 wide gets 1.
    EXPECT_DOUBLE_EQ(Map::cornerRadius(20, 20), 5);
    EXPECT_DOUBLE_EQ(Map::cornerRadius(300, 20), 5);
    EXPECT_DOUBLE_EQ(Map::cornerRadius(48, 48), 12);
    EXPECT_DOUBLE_EQ(Map::cornerRadius(400, 300), 12);
    EXPECT_DOUBLE_EQ(Map::cornerRadius(4, 100), 1);
}

TEST(DevDataMapTexts, CellsKindsAndTexts)
{
    // The first figure is what cleaning everything frees and the last what keeping what's in use
    // frees. The map shows bytes on disk, which the fixture makes twice the first figure, so these
    // 3 GB read as 6 GB in the help text.
    auto cleanable = measurement(commandTarget("npm", {{"npm", {"cache", "verify"}}}, {}), 3'000'000'000, {}, {},
                                 1'000'000'000);
    auto idle = measurement(commandTarget("pip", {}, {{"pip", {"cache", "purge"}}}), 2'000'000'000, {}, {}, 0);
    idle.note = "Nothing old enough";
    auto idleNoNote = idle;
    // Without a note of its own, an idle cell falls back to the general sentence about keeping
    // what's in use.
    idleNoNote.note.reset();
    auto shown = measurement(informationalTarget("models"), 500'000'000);
    shown.onDiskBytes = 6'000'000'000; // as large as the npm one: stays after it
    auto empty = measurement(commandTarget("gem", {}, {}), 0);

    EXPECT_EQ(Map::cellKind(cleanable), DevDataCellKind::cleanable);
    EXPECT_EQ(Map::cellKind(idle), DevDataCellKind::idle);
    // As the folder walk measures it: all its bytes count for the default level, but without a
    // keep-what's-in-use command there is nothing a click could add to Clean.
    EXPECT_EQ(Map::cellKind(measurement(commandTarget("pip", {}, {{"pip", {"cache", "purge"}}}), 2'000'000'000)),
              DevDataCellKind::idle);
    EXPECT_EQ(Map::cellKind(shown), DevDataCellKind::shownOnly);

    // The target with no bytes gets no cell. The others go by size on disk, 6, 6 and 4 GB, and the
    // two equal ones keep the order they came in.
    const auto cells = Map::cells({empty, cleanable, shown, idle});
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].id(), "npm");
    EXPECT_EQ(cells[1].id(), "models");
    EXPECT_EQ(cells[2].id(), "pip");
    EXPECT_EQ(Map::legend({shown, empty}),
              (std::vector<devdata::DevDataCategory>{devdata::DevDataCategory::packageCaches}));
    // A cell that is shown only calls for the striped key; an idle one doesn't.
    EXPECT_TRUE(Map::showsStripedKey({empty, shown}));
    EXPECT_FALSE(Map::showsStripedKey({empty, idle}));

    // The second argument says whether the block is selected, and changes nothing but the ending
    // of the text.
    EXPECT_EQ(Map::helpText(cleanable, false), "npm cache · 6 GB · frees about 1 GB — click to include");
    EXPECT_EQ(Map::helpText(cleanable, true), "npm cache · 6 GB · frees about 1 GB — selected, click to leave it");
    EXPECT_EQ(Map::helpText(shown, false), "models · 6 GB — Your data — shown only");
    EXPECT_EQ(Map::helpText(idle, false), "pip cache · 4 GB — Nothing old enough");
    EXPECT_EQ(Map::helpText(idleNoNote, false), "pip cache · 4 GB — Nothing to clean while keeping what's in use");
    // The spoken text joins its parts with commas where the help text has dots and dashes.
    EXPECT_EQ(Map::accessibilityText(cleanable), "npm cache, 6 GB on disk, cleaning frees about 1 GB");
    EXPECT_EQ(Map::accessibilityText(shown), "models, 6 GB, your data, shown only");
    EXPECT_EQ(Map::accessibilityText(idle), "pip cache, 4 GB, nothing to clean right now");
}

TEST(DevDataListTexts, CaptionsInTheirOrder)
{
    auto command = measurement(commandTarget("npm", {{"npm", {"cache", "verify"}}}, {}), 10);
    auto trash = measurement(trashTarget("dl"), 10);
    auto shown = measurement(informationalTarget("models"), 10);
    // Keeps the npm command and changes just the probe, so the simctl caption shows that the probe
    // is looked at before the command.
    auto simulators = command;
    simulators.target.probe = devdata::DevDataProbe::simulatorRuntimes;
    auto noted = command;
    noted.note = "Docker isn't running";
    // The same note with nothing to free: just in this case does the note come first, even ahead
    // of growth.
    auto notedEmpty = noted;
    notedEmpty.freeableBytes = 0;

    const DevDataGrowthMap none;
    // Growth is told from 500 MB on: 500,000,000 bytes make the caption, and one byte less leaves
    // the row with its usual one.
    const DevDataGrowthMap grew{{"npm", 500'000'000}, {"models", 600'000'000}};
    const DevDataGrowthMap almost{{"npm", 499'999'999}};
    EXPECT_EQ(List::caption(notedEmpty, grew), "Docker isn't running");
    EXPECT_EQ(List::caption(noted, grew), "+500 MB this week");
    EXPECT_EQ(List::caption(noted, almost), "Its own clean command");
    EXPECT_EQ(List::caption(simulators, none), "Unused ones deleted with simctl");
    EXPECT_EQ(List::caption(trash, none), "To the Trash, with Put Back");
    EXPECT_EQ(List::caption(shown, none), "Your data · shown only");
    // Growth goes ahead of the "shown only" caption too, so a target that is never cleaned still
    // reports it.
    EXPECT_EQ(List::caption(shown, grew), "+600 MB this week");
}

// A tool whose only command cleans everything is never ticked with the others: its row says what
// that command removes and how to run it, and nothing else is said so.
TEST(DevDataListTexts, ARowWhoseOnlyCommandCleansEverythingSaysWhyItHasNoTick)
{
    // The first command list, which keeps what's in use, is empty, and the closing 0 says nothing
    // is freed at that level. All 4 GB hang on the one command that cleans everything.
    auto yarn = measurement(commandTarget("yarn", {}, {{"yarn", {"cache", "clean"}}}), 4'000'000'000, {}, {}, 0);
    EXPECT_EQ(DevDataMapTexts::cellKind(yarn), DevDataCellKind::idle);
    EXPECT_EQ(List::onlyCommandCleaningAll(yarn), std::optional<std::string>("yarn cache clean"));
    // The caption marks the command for the code font; a listener hears it without the marks.
    EXPECT_EQ(List::caption(yarn, {}), "`yarn cache clean` removes all 4 GB · Clean… reviews it");
    EXPECT_EQ(List::rowAccessibleName(yarn, {}, std::nullopt),
              yarn.target.name + ", 4 GB, yarn cache clean removes all 4 GB · Clean… reviews it");
    // Several such commands are named together, each in marks of its own, so the comma between
    // them stays outside the code font.
    auto two = measurement(commandTarget("two", {}, {{"one", {"purge"}}, {"other", {"purge"}}}), 4'000'000'000, {}, {}, 0);
    EXPECT_EQ(List::caption(two, {}), "`one purge`, `other purge` removes all 4 GB · Clean… reviews it");
    EXPECT_EQ(List::untickableHelp(yarn),
              std::optional<std::string>("Not ticked with the others: its only command, yarn cache clean, removes all "
                                         "of it, what's in use too. Clean… on this row reviews it on its own."));

    // Here a command that keeps what's in use exists as well, so the row can be ticked and needs
    // no explanation. The cases after it have nothing to remove or no command at all.
    auto npm = measurement(commandTarget("npm", {{"npm", {"cache", "verify"}}}, {{"npm", {"cache", "clean"}}}), 10);
    auto empty = measurement(commandTarget("yarn", {}, {{"yarn", {"cache", "clean"}}}), 0, {}, {}, 0);
    for (const auto& other : {npm, empty, measurement(trashTarget("dl"), 10), measurement(informationalTarget("m"), 10)}) {
        EXPECT_EQ(List::onlyCommandCleaningAll(other), std::nullopt) << other.id();
        EXPECT_EQ(List::untickableHelp(other), std::nullopt) << other.id();
    }
}

TEST(DevDataListTexts, CleanIsOfferedOnlyWhenTheKeepInUsePlanHasWork)
{
    const records::Date now{1000};
    // Prune and full commands, keep-in-use bytes: a plan.
    auto both = measurement(commandTarget("npm", {{"npm", {"cache", "verify"}}}, {{"npm", {"cache", "clean"}}}), 10);
    // Only a full command: nothing runs at keep-what's-in-use, so the row's button reviews that command.
    auto fullOnly = measurement(commandTarget("pip", {}, {{"pip", {"cache", "purge"}}}), 10, {}, {}, 0);
    auto fullOnlyEmpty = measurement(commandTarget("pip", {}, {{"pip", {"cache", "purge"}}}), 0, {}, {}, 0);
    // A Trash target whose every entry is kept.
    auto keptTrash = measurement(trashTarget("dl"), 10, {}, {item("/home/u/dl/a", 10, "Recent")}, 0);
    auto goingTrash = measurement(trashTarget("dl"), 10, {}, {item("/home/u/dl/a", 10)});
    // Has a command but no bytes to free, and having a command isn't enough to offer Clean.
    auto zero = measurement(commandTarget("gem", {{"gem", {"cleanup"}}}, {}), 0, {}, {}, 0);
    EXPECT_TRUE(List::cleanEnabled(both, now));
    EXPECT_EQ(List::rowCleanLevel(both), devdata::DevDataCleanLevel::keepInUse);
    EXPECT_TRUE(List::cleanEnabled(fullOnly, now));
    // The level moves to everything when no command keeps what's in use. That is why the row above
    // is enabled although its figure for the gentler level is 0.
    EXPECT_EQ(List::rowCleanLevel(fullOnly), devdata::DevDataCleanLevel::everything);
    EXPECT_FALSE(List::cleanEnabled(fullOnlyEmpty, now));
    EXPECT_FALSE(List::cleanEnabled(keptTrash, now));
    EXPECT_TRUE(List::cleanEnabled(goingTrash, now));
    EXPECT_FALSE(List::cleanEnabled(zero, now));
}

TEST(DevDataListTexts, LevelTitlesItemsAndSections)
{
    // One full command alone is titled "Clean". A second command, or a gentler level beside it,
    // turns the title into "Clean everything", so the reader knows there is a difference.
    auto oneFull = measurement(commandTarget("a", {}, {{"a", {"x"}}}), 10);
    auto twoFull = measurement(commandTarget("b", {}, {{"b", {"x"}}, {"b", {"y"}}}), 10);
    auto prune = measurement(commandTarget("c", {{"c", {"p"}}}, {{"c", {"x"}}}), 10);
    EXPECT_EQ(List::commandLevelTitle(oneFull, DevDataCleanLevel::everything), "Clean");
    EXPECT_EQ(List::commandLevelTitle(twoFull, DevDataCleanLevel::everything), "Clean everything");
    EXPECT_EQ(List::commandLevelTitle(prune, DevDataCleanLevel::keepInUse), "Keep what's in use");
    EXPECT_EQ(List::commandLevelTitle(prune, DevDataCleanLevel::everything), "Clean everything");

    // The flag says whether the target also offers a level that takes everything. Without it there
    // is nothing to choose between, so the single level is called just "Clean".
    auto noEverything = measurement(trashTarget("dl", false), 10, {}, {item("/h/a", 10)});
    auto everything = measurement(trashTarget("dl", true), 10, {}, {item("/h/a", 10)});
    EXPECT_EQ(List::itemsLevelTitle(noEverything, DevDataCleanLevel::keepInUse), "Clean");
    EXPECT_EQ(List::itemsLevelTitle(everything, DevDataCleanLevel::keepInUse), "Keep what's in use");
    EXPECT_EQ(List::itemsLevelDetail({item("/h/a", 1'000'000)}), "1 item · 1 MB");
    EXPECT_EQ(List::itemsLevelDetail({item("/h/a", 0), item("/h/b", 0)}), "2 items · 0 KB");
    // The second number is how many rows are shown: 50 of 50 leaves nothing to say, 51 leaves one.
    EXPECT_EQ(List::itemsListClosing(50, 50), std::nullopt);
    EXPECT_EQ(List::itemsListClosing(51, 50), "and 1 smaller ones");
    EXPECT_EQ(List::itemsListTitle(3), "What's inside (3)");
    EXPECT_EQ(List::itemState(item("/h/a", 1)), "Goes");
    EXPECT_EQ(List::itemState(item("/h/a", 1, "Newest")), "Kept · Newest");
    EXPECT_FALSE(List::levelRunEnabled(measurement(commandTarget("z", {}, {}), 0), true));
    EXPECT_TRUE(List::levelRunEnabled(measurement(commandTarget("z", {}, {}), 0), false));

    // These two have equal sizes, so they must come out in the order they went in, with the larger
    // one ahead of both.
    auto first = measurement(commandTarget("first", {}, {}), 5);
    auto second = measurement(commandTarget("second", {}, {}), 5);
    auto bigger = measurement(commandTarget("bigger", {}, {}), 9);
    auto agent = measurement(informationalTarget("agent"), 50);
    agent.target.category = devdata::DevDataCategory::agentData;
    // The agent data comes first in the input and is the largest, yet its section is last:
    // sections follow the category, and size counts just within one.
    const auto sections = List::sections({agent, first, second, bigger});
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].category, devdata::DevDataCategory::packageCaches);
    ASSERT_EQ(sections[0].rows.size(), 3u);
    EXPECT_EQ(sections[0].rows[0].id(), "bigger");
    EXPECT_EQ(sections[0].rows[1].id(), "first");
    EXPECT_EQ(sections[0].rows[2].id(), "second");
    EXPECT_EQ(sections[1].category, devdata::DevDataCategory::agentData);
}

TEST(DevDataInspectorTexts, FiguresNotesAndCleaning)
{
    auto m = measurement(commandTarget("npm", {}, {}), 100'000'000);
    // Exactly one and a half times the 100 MB that can be freed: still no note. One byte more
    // brings it up.
    m.onDiskBytes = 150'000'000;
    EXPECT_EQ(DevDataInspectorTexts::sharedBlocksNote(m), std::nullopt);
    m.onDiskBytes = 150'000'001;
    EXPECT_EQ(DevDataInspectorTexts::sharedBlocksNote(m),
              "Some of it shares disk blocks with copies elsewhere (shared copy-on-write blocks), so removing it frees "
              "less than its size.");
    // Docker's size on disk is far over the limit here, but its probe exempts it from the note and
    // gives the size its own label.
    auto docker = m;
    docker.target.probe = devdata::DevDataProbe::docker;
    docker.onDiskBytes = 90'000'000'000;
    EXPECT_EQ(DevDataInspectorTexts::sharedBlocksNote(docker), std::nullopt);
    EXPECT_EQ(DevDataInspectorTexts::sizeLabel(docker), "Inside Docker's disk");
    EXPECT_EQ(DevDataInspectorTexts::sizeLabel(m), "On disk");
    // The largest possible figures, both equal, so no note is due. A comparison that multiplied by
    // three before halving would wrap around, land at about half the size on disk, and show the
    // note.
    auto huge = m;
    huge.freeableBytes = UINT64_MAX;
    huge.onDiskBytes = UINT64_MAX;
    EXPECT_EQ(DevDataInspectorTexts::sharedBlocksNote(huge), std::nullopt);

    // The probe alone turns the cleaning from commands into a list of items, and gives it a footer
    // of its own.
    auto simulators = m;
    simulators.target.probe = devdata::DevDataProbe::simulatorRuntimes;
    EXPECT_EQ(DevDataInspectorTexts::cleaning(simulators), DevDataInspectorTexts::Cleaning::items);
    EXPECT_EQ(DevDataInspectorTexts::cleaningFooter(simulators),
              "Permanent. Xcode downloads a runtime again when you need it.");
    EXPECT_EQ(DevDataInspectorTexts::cleaning(m), DevDataInspectorTexts::Cleaning::commands);
    // A target that is only shown has a reason instead of instructions, and so no footer about
    // what cleaning does.
    auto shown = measurement(informationalTarget("models"), 1);
    EXPECT_EQ(DevDataInspectorTexts::cleaningHeader(shown), "Why Korvane doesn't clean it");
    EXPECT_EQ(DevDataInspectorTexts::cleaningFooter(shown), std::nullopt);
    EXPECT_EQ(DevDataInspectorTexts::cleaningHeader(m), "How to clean");
}

TEST(DevDataPageTexts, BarFiguresAndGrowth)
{
    // The last figure is what the bar adds up; the 10 before it plays no part in the button's
    // amount.
    auto a = measurement(commandTarget("a", {{"a", {"p"}}}, {}), 10, {}, {}, 1'500'000'000);
    auto b = measurement(commandTarget("b", {{"b", {"p"}}}, {}), 10, {}, {}, 500'000'000);
    auto shown = measurement(informationalTarget("c"), 10, {}, {}, 700);
    const std::vector<DevDataMeasurement> all{a, b, shown};

    // No selection yet means all that can be cleaned is selected. A stored selection is cut down
    // to that same set: "c" is shown only and "gone" is no longer measured, so both drop out.
    EXPECT_EQ(DevDataPageTexts::cleanSelection(std::nullopt, all), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(DevDataPageTexts::cleanSelection(std::set<std::string>{"a", "c", "gone"}, all),
              (std::set<std::string>{"a"}));

    using Bar = DevDataPageTexts::Bar;
    // The first flag picks the hint for rows or for blocks. With nothing selected the button
    // carries no amount and is disabled.
    EXPECT_EQ(DevDataPageTexts::bar({}, all, true, false, false),
              (Bar{"0 selected", "Tick a row to add or remove it", "Clean", false}));
    EXPECT_EQ(DevDataPageTexts::bar({"a"}, all, false, false, false),
              (Bar{"1 selected", "Click a block to add or remove it", "Clean 1.5 GB", true}));
    // Same selection as above, so the disabled button is due to this flag and not to an empty
    // selection.
    EXPECT_FALSE(DevDataPageTexts::bar({"a"}, all, false, true, false).isEnabled);
    // A free-space-now run holds the clean back, as the bottom bar of the Docker page does.
    EXPECT_FALSE(DevDataPageTexts::bar({"a"}, all, false, false, true).isEnabled);

    using Growth = DevDataPageTexts::Growth;
    EXPECT_EQ(DevDataPageTexts::growthTile({}), std::nullopt);
    // An empty map means growth isn't known and gives no tile, while a known change of zero gives
    // "+0 KB" without emphasis.
    EXPECT_EQ(DevDataPageTexts::growthTile({{"a", 0}}), (Growth{"Grew this week", "+0 KB", false}));
    EXPECT_EQ(DevDataPageTexts::growthTile({{"a", 3'000'000'000}}), (Growth{"Grew this week", "+3 GB", true}));
    // The amount is shown without its own sign behind a real minus sign, U+2212, not a hyphen.
    EXPECT_EQ(DevDataPageTexts::growthTile({{"a", -2'000'000'000}}),
              (Growth{"Shrank this week", "\u22122 GB", false}));
    // The lowest 64-bit value has no positive counterpart, so simply negating it would overflow.
    // The test asks that it still counts as shrinking.
    EXPECT_EQ(DevDataPageTexts::growthTile({{"a", INT64_MIN}})->label, "Shrank this week");

    // Measuring shows while the flag is set or as long as there is no date. A date with the flag
    // off is the one case that hides it.
    EXPECT_TRUE(DevDataPageTexts::showsMeasuring(false, std::nullopt));
    EXPECT_TRUE(DevDataPageTexts::showsMeasuring(true, records::Date{5}));
    EXPECT_FALSE(DevDataPageTexts::showsMeasuring(false, records::Date{5}));
}

TEST(DevDataNotesTexts, MemoryAndTrashCards)
{
    // The swap file and the sleep image add up to exactly 1,000,000,000 bytes, the smallest sum
    // that shows the card. The copy with one byte less hides it.
    devdata::SystemMemorySnapshot memory;
    memory.swapFileBytes = 600'000'000;
    memory.sleepImageBytes = 400'000'000;
    memory.swapFileCount = 1;
    // Installed memory is counted in binary units, so 16 times 2^30 bytes read as 16 GB, unlike
    // the decimal sizes on disk.
    memory.physicalMemoryBytes = 16ull << 30;
    memory.pressure = devdata::SystemMemorySnapshot::Pressure::normal;
    EXPECT_TRUE(DevDataNotesTexts::showsMemoryCard(memory));
    EXPECT_EQ(DevDataNotesTexts::memoryTitle(memory), "1 GB of memory is on your disk");
    EXPECT_EQ(DevDataNotesTexts::memoryDetail(memory),
              "When apps need more than your 16 GB of memory, Linux moves what they use least to 1 swap file. Memory "
              "pressure is low: apps rarely wait for memory.");
    EXPECT_EQ(DevDataNotesTexts::memoryDetail(memory).find("restart"), std::string::npos);
    auto less = memory;
    less.swapFileBytes -= 1;
    EXPECT_FALSE(DevDataNotesTexts::showsMemoryCard(less));
    EXPECT_FALSE(DevDataNotesTexts::showsMemoryCard(std::nullopt));

    // The expected parts include the full stop, so "1 swap file." can't be found inside a plural.
    // Zero takes the plural.
    struct Count {
        int n;
        std::string part;
    } counts[] = {{0, "0 swap files."}, {1, "1 swap file."}, {2, "2 swap files."}};
    for (const auto& c : counts) {
        auto m = memory;
        m.swapFileCount = c.n;
        EXPECT_NE(DevDataNotesTexts::memoryDetail(m).find(c.part), std::string::npos) << c.n;
    }
    // Normal pressure is the sole calm one. An unknown pressure counts as not calm, so the card
    // doesn't claim something that wasn't measured.
    for (auto pressure : {devdata::SystemMemorySnapshot::Pressure::warning, devdata::SystemMemorySnapshot::Pressure::critical,
                          devdata::SystemMemorySnapshot::Pressure::unknown}) {
        auto m = memory;
        m.pressure = pressure;
        EXPECT_FALSE(DevDataNotesTexts::memoryIsCalm(m));
    }
    EXPECT_TRUE(DevDataNotesTexts::memoryIsCalm(memory));

    EXPECT_EQ(DevDataNotesTexts::memoryApps(memory), std::nullopt);
    // Six apps from 6 GB down to 1 GB: the line names the first four and leaves out the rest.
    // Their figures are decimal.
    for (int i = 0; i < 6; ++i)
        memory.topApps.push_back({"app" + std::to_string(i), static_cast<std::uint64_t>(6 - i) * 1'000'000'000, 1});
    EXPECT_EQ(DevDataNotesTexts::memoryApps(memory),
              "Using the most memory: app0 6 GB · app1 5 GB · app2 4 GB · app3 3 GB");

    EXPECT_EQ(DevDataNotesTexts::trashTitle(1), "1 byte from Korvane cleanups is still in the Trash");
    EXPECT_EQ(DevDataNotesTexts::trashButton(false), "Delete from Trash…");
    EXPECT_EQ(DevDataNotesTexts::trashButton(true), "Deleting…");
    EXPECT_EQ(DevDataNotesTexts::trashConfirm(2'000'000), "Delete 2 MB");
    EXPECT_EQ(memoryText(8ull << 30), "8 GB");
    // 1536 times 2^20 is one and a half times 2^30, so binary units give a round 1.5 GB.
    EXPECT_EQ(memoryText(1536ull << 20), "1.5 GB");
}

TEST(DevDataScreenCatalog, EveryTargetHasItsSectionAndCaption)
{
    std::vector<DevDataMeasurement> all;
    // Each target gets 1000 bytes, so none is left out for being empty.
    for (const auto& target : devdata::DevDataCatalog::targets()) all.push_back(measurement(target, 1000));
    // Fixes the size of the catalog. When a target is added or removed, this count and the one at
    // the end change together.
    ASSERT_EQ(all.size(), 55u);
    std::size_t rows = 0;
    for (const auto& section : List::sections(all)) {
        rows += section.rows.size();
        EXPECT_FALSE(DevDataPageTexts::sectionHeader(section.category).empty());
        for (const auto& m : section.rows) EXPECT_FALSE(List::caption(m, {}).empty()) << m.id();
    }
    // Matching the total over all sections shows that no target was lost for want of a section or
    // listed in two.
    EXPECT_EQ(rows, 55u);
}

} // namespace
} // namespace korvane::desktop
