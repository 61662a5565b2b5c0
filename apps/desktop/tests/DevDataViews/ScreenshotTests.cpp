/*
 * Fills the developer data page, the clean sheet and the Docker page with fixture data and hands
 * each state to save(), which grabs it to a PNG. No picture is compared with another: a run fails
 * when a window is not exposed, keeps moving or can't be written, or when a fixture is absent.
 * Both tests ask screenshotFolder() first and skip without one. Theme and look are scope objects
 * that last for the whole test, and saveEveryPage() runs once per appearance with a suffix that
 * keeps the file names apart.
 */
#include "DesignTesting.hpp"
#include "DevData/DockerFakeTool.hpp"
#include "DevDataViews/DevDataViewFixtures.hpp"
#include "Support/ManualTime.hpp"
#include "Support/Settle.hpp"

#include "Controllers/DockerController.hpp"
#include "Views/DeveloperData/DevDataCleanSheet.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"
#include "Views/Docker/DockerPage.hpp"
#include "Views/DesignSystem/KVStyle.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/Shell/ApplicationPalette.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QStyleFactory>
#include <QTest>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

// The pages as a user sees them, written as PNG files to look at; only when
// KORVANE_SCREENSHOT_DIR names a folder (under xvfb-run for a real window system).
namespace korvane::desktop {
namespace {

std::optional<QString> screenshotFolder()
{
    // Unset and empty count the same, so an empty variable also skips the tests. mkpath() makes
    // missing parents and accepts a folder that is already there, so a second run writes over the
    // first one's files.
    const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR");
    if (!folder || !*folder) return std::nullopt;
    QDir().mkpath(folder);
    return QString(folder);
}

// A busy bar (no range) turns for as long as the work it stands for: it is never still.
bool isBusyIndicator(const QObject* object)
{
    // The cast gives null for another type and for a null object, so an animation without a parent
    // is not taken for a busy bar and still has to stop.
    const auto* bar = qobject_cast<const QProgressBar*>(object);
    return bar && bar->minimum() == 0 && bar->maximum() == 0;
}

// Laid out, and nothing moving but busy bars.
bool isSettled(QWidget& widget)
{
    // Activating applies a pending layout now; otherwise the grab could show the sizes from before
    // the resize.
    if (auto* layout = widget.layout()) layout->activate();
    testing::settle();
    // The search goes through the whole tree below the widget, but finds just the animations that
    // are owned by an object in that tree.
    for (const auto* animation : widget.findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running && !isBusyIndicator(animation->parent())) return false;
    return true;
}

// An ASSERT in a helper leaves the helper, not the test, so after one picture fails the caller
// goes on with the next.
void save(QWidget& widget, QSize size, const QString& folder, const QString& name)
{
    widget.resize(size);
    widget.show();
    // The rolling figures and the layouts settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // isSettled() is asked again until it holds, because one animation's end can start another.
    // The busy bars are left out there, or a running sheet would never pass.
    ASSERT_TRUE(testing::waitUntil([&] { return isSettled(widget); })) << name.toStdString() << " kept moving";
    // The file ending selects the PNG format, and save() returns false when the file can't be
    // written, which fails the test.
    ASSERT_TRUE(widget.grab().save(folder + "/" + name + ".png"));
}

// Declared ahead because the first test calls it and the definition stands at the end.
void saveEveryPage(const QString& folder, const QString& suffix);

TEST(Screenshots, DeveloperDataAndDocker)
{
    const auto folder = screenshotFolder();
    // The skip returns from the test, so the folder can be dereferenced below.
    if (!folder) GTEST_SKIP() << "KORVANE_SCREENSHOT_DIR is not set";
    testing::useDesignFonts();
    // Figures roll into place; without motion they stand at once for the grab.
    testing::ThemeScope theme(KVAppearance::light, true);
    testing::ApplicationLook look;
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        // Light keeps the plain name: devdata-map.png beside devdata-map-dark.png. Without the
        // suffix the second round would overwrite the first.
        const QString suffix = appearance == KVAppearance::dark ? "-dark" : "";
        saveEveryPage(*folder, suffix);
    }
    // deleteLater() needs an event loop to take effect and none runs after the test body. Sending
    // these events here deletes such objects while theme and look are still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// npm's row, the inspector and the bar's totals before `npm cache verify` ran and after it freed
// what nothing used, at the figures a real cache gave (219.7 MB, of which 0.46 MB went).
TEST(Screenshots, NpmRowBeforeAndAfterItsClean)
{
    const auto folder = screenshotFolder();
    if (!folder) GTEST_SKIP() << "KORVANE_SCREENSHOT_DIR is not set";
    testing::useDesignFonts();
    testing::ThemeScope theme(KVAppearance::light, true);
    testing::ApplicationLook look;
    const auto* npm = devdata::DevDataCatalog::target("npm");
    const auto* yarn = devdata::DevDataCatalog::target("yarn");
    const auto* npx = devdata::DevDataCatalog::target("npx");
    // The catalog hands out pointers, and they are dereferenced in the loop, so an id it doesn't
    // know has to stop the test here.
    ASSERT_TRUE(npm && yarn && npx);
    // The pairs hold plain character pointers, so names of different length still give one type,
    // which a braced list needs. The figures differ by 460,000 bytes, the 0.46 MB above.
    for (const auto& [name, npmBytes] : {std::pair{"devdata-npm-before", 219'700'000ull},
                                         std::pair{"devdata-npm-after", 219'240'000ull}}) {
        // A new page for each picture, so nothing shown before the clean carries over into the
        // picture after it.
        DeveloperDataPage page;
        // Now and the scan time below are the same fixed moment, so the picture doesn't depend on
        // the day of the run.
        page.setNow(records::Date{0});
        page.setMeasurements({testing::measurement(*npm, npmBytes), testing::measurement(*yarn, 412'000'000),
                              testing::measurement(*npx, 96'000'000)});
        page.setScanning(false, records::Date{0});
        page.setViewMode(KVViewMode::list);
        page.setSelection(npm->id);
        page.setInspectorPresented(true);
        save(page, {1240, 800}, *folder, name);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each block owns its page or sheet, which is gone before the next one is built. Within a block
// the pictures share one object, so each shows what the earlier setters left plus the change just
// before it: their order matters.
void saveEveryPage(const QString& folder, const QString& suffix)
{

    auto measurements = testing::catalogMeasurements();
    {
        DeveloperDataPage page;
        page.setNow(records::Date{0});
        page.setMeasurements(measurements);
        page.setScanning(false, records::Date{0});
        // Growth goes to the fourth measurement and the selection to the second, so the fixture
        // has to give at least four.
        page.setGrowth({{measurements[3].id(), 1'200'000'000}});
        page.setSelection(measurements[1].id());
        page.setInspectorPresented(true);
        devdata::SystemMemorySnapshot memory;
        memory.swapFileBytes = 2'400'000'000;
        memory.swapFileCount = 1;
        // Memory is a power of two, 16 × 2^30 = 17,179,869,184 bytes, unlike the decimal figures
        // around it.
        memory.physicalMemoryBytes = 16ull << 30;
        memory.pressure = devdata::SystemMemorySnapshot::Pressure::warning;
        memory.topApps = {{"firefox", 3'100'000'000, 9}, {"code", 1'800'000'000, 12}};
        page.setMemory(memory);
        page.setTrash(4'200'000'000, false);
        save(page, {1240, 1400}, folder, "devdata-map" + suffix);
        // Just the view mode changes, so map and list show the same figures and selection.
        page.setViewMode(KVViewMode::list);
        save(page, {1240, 1400}, folder, "devdata-list" + suffix);
    }
    {
        DevDataCleaningPlan plan;
        plan.name = "npm cache";
        plan.title = "Clean npm cache";
        plan.commands = {{"npm", {"cache", "clean", "--force"}}};
        plan.estimatedBytes = 1'800'000'000;
        plan.whySafe = "npm downloads packages again when a project needs them.";
        plan.untouched = {"Your projects", "Your settings"};
        plan.restore = "Run npm install in a project.";
        DevDataCleanSheet sheet(plan);
        // The states are set by hand in the order a clean goes through them; the test itself
        // starts none of the plan's commands.
        sheet.setState(DevDataCleaningState{DevDataCleaningState::Review{std::string("npm is running. Quit it, then try again.")}});
        save(sheet, {600, 700}, folder, "devdata-sheet-review" + suffix);
        sheet.setState(DevDataCleaningState{DevDataCleaningState::Running{}});
        sheet.setLog("$ npm cache clean --force\nnpm WARN using --force Recommended protections disabled.\n");
        save(sheet, {600, 500}, folder, "devdata-sheet-running" + suffix);
        // The freed 1.75 GB differs from the estimated 1.8 GB, so the picture tells which of the
        // two the sheet shows.
        sheet.setState(DevDataCleaningState{DevDataCleaningState::Finished{1'750'000'000, std::nullopt}});
        save(sheet, {600, 500}, folder, "devdata-sheet-finished" + suffix);
    }
    {
        korvane::testing::TemporaryFolder temp{korvane::testing::testProgramFolder()};
        testing::FakeTool docker{temp, "docker"};
        // The answers have to be in place before read() runs the tool. The page then gets an
        // inventory that went through the real reading code, with no Docker needed.
        testing::answerInventory(docker);
        auto inventory = devdata::DockerInventory::read(docker.run());
        ASSERT_TRUE(inventory);
        const auto now = records::Date::fromUnix(1767225600);
        DockerPage page;
        page.setNow(now);
        // A fixed time zone and locale, with the fixed now, keep dates and numbers alike on
        // different machines.
        page.setCalendar({"UTC", "en_US"});
        std::vector<charts::TrendPoint> points;
        // Fourteen daily points, oldest first: day 13 gives 500 MB thirteen days ago, day 0 gives
        // 500 + 13 × 25 = 825 MB now.
        for (int day = 13; day >= 0; --day)
            points.push_back({now.addingTimeInterval(-day * 86400.0), 500'000'000.0 + (13 - day) * 25'000'000.0});
        page.setCacheHistory(points);
        page.setInventory(inventory, true, false);
        page.setTicks({}, {});
        save(page, {1240, 1000}, folder, "docker-lanes" + suffix);
        // After an image clean: the layers BuildKit kept are offered in Safe to remove.
        auto cleaned = *inventory;
        // The change is made to a copy, as the untouched inventory is needed again below. The new
        // layer has to be counted in both sums, and its id has to be the same string in
        // ofRemovedImages, or the inventory would contradict itself.
        cleaned.buildCache.reclaimable.push_back({now.addingTimeInterval(-600), 96'000'000, "z1y2x3w4v5u6t7s8r9q0p1o2n"});
        cleaned.buildCache.reclaimableBytes += 96'000'000;
        cleaned.buildCache.totalBytes += 96'000'000;
        cleaned.buildCache.ofRemovedImages = {"z1y2x3w4v5u6t7s8r9q0p1o2n"};
        page.setInventory(cleaned, true, false);
        save(page, {1240, 1000}, folder, "docker-lanes-after-image-clean" + suffix);
        // Back to the inventory as read, so the added layer doesn't show up in the next picture.
        page.setInventory(inventory, true, false);
        page.setShowsEveryItem(true);
        save(page, {1240, 900}, folder, "docker-every-item" + suffix);
        page.setInventory(std::nullopt, false, false);
        save(page, {1240, 600}, folder, "docker-not-running" + suffix);
    }
}

} // namespace
} // namespace korvane::desktop
