/*
 * Builds two sets of made-up data, one for the disk overview and one for the app list, and draws
 * the screens from them. computer() and apps() fill plain input structs; the test hands these to a
 * view together with a fixed clock, lets the widgets settle and passes the grabbed image to
 * drawsSomething(). That check only tells a drawn screen from a blank one, so layout and colours
 * are left to whoever opens the saved pictures. The dates hang off the shared constant `now`, so
 * an age such as 45 days stays the same whenever the test runs.
 */
#include "Views/Apps/AppsView.hpp"
#include "Views/MyComputer/MyComputerView.hpp"

#include "Computer/ComputerFixtures.hpp"
#include "ComputerViews/ViewTesting.hpp"
#include "DesignTesting.hpp"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

// Both screens drawn from a fixture like a developer's computer, saved under the temporary folder's
// korvane-design-renders for a look.
namespace korvane::desktop {
namespace {

using testing::GB;
using testing::MB;

// Lies exactly on a multiple of 86,400 seconds, so whole days counted back from it are day starts
// too: 45 days earlier is 775 * 86,400, which rounding down to the day leaves unchanged.
const records::Date now{820 * 86'400.0};

// Covers the fields the items have in common. removeCommand is not among the parameters, so an
// item that needs one sets it afterwards, as the flatpak item in computer() does.
ComputerPlanItem planItem(std::string id, ComputerPlanTier tier, std::uint64_t bytes, ComputerPlanAction action, std::string title,
                     std::string detail, std::string symbol)
{
    return ComputerPlanItem{.id = std::move(id), .tier = tier, .title = std::move(title), .detail = std::move(detail), .bytes = bytes,
                       .symbol = std::move(symbol), .action = std::move(action), .actionTitle = "Show in File Manager"};
}

// Filled in order of dependency: the plan before the selection taken from it, the measurements and
// the map before the breakdown computed from them. Something added to the plan or the map after
// those steps would be missing from the derived values.
MyComputerInputs computer()
{
    MyComputerInputs inputs;
    inputs.paths = ComputerPaths::forHome("/home/me");
    auto& items = inputs.plan.items;
    items.push_back(planItem("projects-idle", ComputerPlanTier::safe, 18 * GB, {ComputerPlanAction::Worktrees{}},
                             "Rebuildable folders in 6 idle projects", "node_modules, target and build folders.", "hammer"));
    items.push_back(planItem("devdata-npm", ComputerPlanTier::safe, 9 * GB, {ComputerPlanAction::CleanDeveloperData{"npm"}}, "npm cache",
                             "Packages npm downloads again when needed.", "shippingbox"));
    items.push_back(planItem("docker-cleanable", ComputerPlanTier::safe, 7 * GB, {ComputerPlanAction::Docker{}}, "Docker build cache",
                             "Layers Docker rebuilds.", "cube"));
    items.push_back(planItem("devdata-pip", ComputerPlanTier::safe, 3 * GB, {ComputerPlanAction::CleanDeveloperData{"pip"}}, "pip cache",
                             "Wheels pip downloads again.", "shippingbox"));
    items.push_back(planItem("devdata-gradle", ComputerPlanTier::safe, 2 * GB, {ComputerPlanAction::CleanDeveloperData{"gradle"}},
                             "Gradle caches", "Dependencies and build caches.", "hammer"));
    items.push_back(planItem("devdata-ollama", ComputerPlanTier::safe, GB, {ComputerPlanAction::CleanDeveloperData{"ollama"}},
                             "Ollama models", "Models you can pull again.", "cpu"));
    items.push_back(planItem("folder-/home/me/Videos", ComputerPlanTier::review, 42 * GB,
                             {ComputerPlanAction::Reveal{records::FileURL::directory("/home/me/Videos")}}, "Videos",
                             "Large files of your own.", "folder"));
    items.push_back(planItem("trash", ComputerPlanTier::review, 6 * GB, {ComputerPlanAction::OpenTrash{}}, "The Trash",
                             "What you moved there still takes space.", "trash"));
    items.push_back(planItem("apps-leftovers", ComputerPlanTier::apps, 3 * GB, {ComputerPlanAction::Apps{AppsFilter::leftovers()}},
                             "Data left by 2 apps that aren't installed", "Folders no installed app claims.", "questionmark.folder"));
    auto flatpak = planItem("app-/var/lib/flatpak/app/org.gimp.GIMP", ComputerPlanTier::apps, 2 * GB,
                            {ComputerPlanAction::Apps{AppsFilter::app("/var/lib/flatpak/app/org.gimp.GIMP")}}, "GIMP",
                            "Never seen in use. App 1.6 GB, its data 400 MB.", "app.dashed");
    flatpak.removeCommand = "flatpak uninstall org.gimp.GIMP";
    items.push_back(flatpak);
    // pip is in the plan but gets no measurement, so the two lists don't match one to one.
    for (const char* id : {"npm", "gradle", "ollama"})
        inputs.measurements.push_back(testing::measurement(id, {std::string("/home/me/.cache/") + id}, GB, GB));
    // Starts from what the plan selects by itself and adds an item of the apps tier, so the
    // fixture holds a selection that differs from the default.
    inputs.selection = inputs.plan.defaultSelection();
    inputs.selection.insert("apps-leftovers");
    inputs.volume = VolumeStorage{512 * GB, 96 * GB};
    devdata::DiskMap map;
    // The children add up to less than their parent: under the home folder 42 + 80 + 60 + 25 = 207
    // of 310 GB, which leaves 103 GB that belongs to no listed child.
    map.roots = {testing::node("/home/me", 310 * GB,
                               {testing::node("/home/me/Videos", 42 * GB, {testing::node("/home/me/Videos/2025", 30 * GB)}),
                                testing::node("/home/me/src", 80 * GB, {testing::node("/home/me/src/web", 30 * GB)}),
                                testing::node("/home/me/.local", 60 * GB), testing::node("/home/me/Documents", 25 * GB)}),
                 testing::node("/opt", 12 * GB, {testing::node("/opt/google", 8 * GB)}),
                 testing::node("/var/lib/flatpak", 9 * GB)};
    map.generated = {testing::find("/home/me/src/web/node_modules", 18 * GB)};
    map.fileCount = 1'482'113;
    map.unreadableCount = 2;
    map.scannedAt = now.addingTimeInterval(-900);
    inputs.map = map;
    // 416 GB is the volume's 512 GB less the 96 GB set beside it above, so these figures change
    // together.
    inputs.breakdown = DiskBreakdown::make(map, inputs.measurements, 416 * GB, inputs.paths);
    devdata::AppInventory inventory;
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 2 * GB, std::nullopt},
                           {records::FileURL::directory("/home/me/.local/share/Gone"), "Data", GB, std::nullopt}};
    inputs.inventory = inventory;
    // Newest first, one sample a day. The value climbs by 1.5e9 for each day back, with a bump of
    // 6e9 on each fifth day: day 0 gives 102e9, day 5 gives 109.5e9 and day 7 gives 106.5e9.
    for (int day = 0; day < 40; ++day)
        inputs.freeSeries.push_back({now.addingTimeInterval(-day * 86'400.0), (96.0 + 1.5 * day + (day % 5 == 0 ? 6 : 0)) * 1e9});
    inputs.markers = {{now.addingTimeInterval(-10 * 86'400.0), 111e9, "Cleaned 9 GB on Dec 21"}};
    inputs.warningLevel = 20e9;
    inputs.lastScannedAt = now.addingTimeInterval(-900);
    return inputs;
}

AppsInputs apps()
{
    AppsInputs inputs;
    devdata::AppInventory inventory;
    // No value for `days` leaves the last use unset, which is not the same as 0, a use at `now`.
    // The data size comes last here but before the date in testing::app, so the two take their
    // arguments in different orders.
    const auto used = [](const std::string& path, const std::string& name, std::uint64_t bytes, std::optional<int> days,
                         std::uint64_t data) {
        std::optional<records::Date> last;
        if (days) last = now.addingTimeInterval(-*days * 86'400.0);
        return testing::app(path, name, bytes, data, last);
    };
    inventory.apps = {used("/home/me/Applications/Android-Studio", "Android Studio", 3 * GB, 45, 2 * GB),
                      used("/opt/zoom", "Zoom", 900 * MB, 120, 300 * MB),
                      used("/home/me/Applications/Krita.AppImage", "Krita", 500 * MB, std::nullopt, 0),
                      used("/opt/visual-studio-code", "Visual Studio Code", 600 * MB, 0, 900 * MB),
                      used("/var/lib/flatpak/app/org.gimp.GIMP", "GIMP", 1600 * MB, 60, 400 * MB),
                      used("/usr/share/applications/gedit.desktop", "Text Editor", 30 * MB, 3, 0)};
    // The flags go by position in the list above, 4 being GIMP and 5 Text Editor, so a reordering
    // or an insertion ahead of them has to be followed here.
    inventory.apps[4].isAppStore = true;
    inventory.apps[5].isApple = true;
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 2 * GB, std::nullopt},
                           {records::FileURL::directory("/home/me/.local/share/Gone"), "Data", GB, now.addingTimeInterval(-200 * 86'400.0)}};
    inventory.installers = {{records::FileURL::path("/home/me/Downloads/zoom_amd64.deb"), 190 * MB, now.addingTimeInterval(-30 * 86'400.0)},
                            {records::FileURL::path("/home/me/Downloads/Krita-5.2.AppImage"), 300 * MB, std::nullopt}};
    inputs.inventory = inventory;
    inputs.runningApps = {"/opt/visual-studio-code"};
    // Apps and installer files are selected through one collection of paths: here Zoom itself and
    // its downloaded package.
    inputs.appSelection = {"/opt/zoom", "/home/me/Downloads/zoom_amd64.deb"};
    inputs.removeCommands = {{"/var/lib/flatpak/app/org.gimp.GIMP", "flatpak uninstall org.gimp.GIMP"}};
    for (int day = 0; day < 30; ++day) inputs.free.push_back({now.addingTimeInterval(-day * 86'400.0), 1e11});
    // Each day is rounded down with the same sum as the setStartOfDay function in the test. Keep
    // the two in step, so that the view and the fixture mean the same moment by a day.
    for (int day : {1, 3, 8, 9, 30, 44, 45}) inputs.appUseDays["/home/me/Applications/Android-Studio"].insert(
        records::Date{std::floor(now.addingTimeInterval(-day * 86'400.0).secondsSinceReferenceDate / 86'400.0) * 86'400.0});
    return inputs;
}

// Takes the pixel at (2, 2) as the background and compares a grid of one pixel in seven each way
// with it. A 1240 x 1500 image gives 178 x 215 = 38,270 samples, of which more than 200 must
// differ, so a few stray marks don't pass for a screen. The image has to be at least 3 pixels wide
// and high.
bool drawsSomething(const QImage& image)
{
    const QColor corner = image.pixelColor(2, 2);
    int different = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) different += image.pixelColor(x, y) != corner;
    return different > 200;
}

TEST(ScreensRenderTest, BothScreensDrawFromAFixture)
{
    // Declared first and so destroyed last, after the views that draw under it.
    testing::ThemeScope theme(KVAppearance::light);
    MyComputerView map(KVViewMode::map);
    map.setNow([] { return now; });
    map.setInputs(computer());
    EXPECT_TRUE(drawsSomething(testing::render(map, QSize(1240, 1500), "mycomputer-map")));

    MyComputerView list(KVViewMode::list);
    list.setNow([] { return now; });
    list.setInputs(computer());
    testing::settle();
    // Looked up after settling, since the inputs may have rebuilt the widgets. The header gets a
    // bare left-button release at (10, 10) with no press before it. A missing header is no
    // failure: the list is then drawn as it stands.
    if (auto* header = list.findChild<QWidget*>("mycomputer-space-map-header")) {
        QMouseEvent press(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &press);
        testing::settle();
    }
    EXPECT_TRUE(drawsSomething(testing::render(list, QSize(1240, 1700), "mycomputer-list")));

    AppsView page;
    page.setNow([] { return now; });
    page.setStartOfDay([](records::Date date) { return records::Date{std::floor(date.secondsSinceReferenceDate / 86'400.0) * 86'400.0}; });
    page.setInputs(apps());
    // Two calls in a row on the same page, so the picture shows what the second leaves after the
    // first.
    page.open(AppsFilter::all());
    page.open(AppsFilter::app("/home/me/Applications/Android-Studio"));
    testing::settle();
    EXPECT_TRUE(drawsSomething(testing::render(page, QSize(1240, 1300), "apps-all")));

    // Switched before the next view is built, so that view is created under the dark appearance.
    // No filter is opened on it, so it draws the one it starts with.
    theme.set(KVAppearance::dark);
    AppsView dark;
    dark.setNow([] { return now; });
    dark.setInputs(apps());
    testing::settle();
    EXPECT_TRUE(drawsSomething(testing::render(dark, QSize(1240, 1100), "apps-idle-dark")));
}

} // namespace
} // namespace korvane::desktop
