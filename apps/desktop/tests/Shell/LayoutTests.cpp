// The window at its smallest, as a user with a small screen sees it: every page fits its width, with
// the inspector and without, and the worktree table shares its width out as the design draws it.
#include "App/AppModel.hpp"
#include "Cleanup/CleanupWorkspace.hpp"
#include "Computer/ComputerFixtures.hpp"
#include "DevDataViews/DevDataViewFixtures.hpp"
#include "DesignTesting.hpp"
#include "Support/QuietModel.hpp"
#include "Support/Settle.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/AppsPresentation.hpp"
#include "Presentation/AppsFilter.hpp"
#include "Presentation/WorktreesTableLayout.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVStyle.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/Apps/AppsView.hpp"
#include "Views/DeveloperData/DevDataList.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Shell/MainWindow.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"
#include "Views/Worktrees/WorktreesStatusBar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <stdexcept>
#include <set>
#include <sstream>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::FileURL;

std::string describe(const QWidget& widget)
{
    std::ostringstream out;
    out << widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) out << " \"" << widget.objectName().toStdString() << "\"";
    if (!widget.accessibleName().isEmpty()) out << " (" << widget.accessibleName().left(60).toStdString() << ")";
    return out.str();
}

// What a user would see cut or scrolled sideways on the page: a horizontal scroll bar, or a shown
// child whose right edge runs past one of the widgets that hold it.
std::vector<std::string> sidewaysFaults(const QWidget& page, const QWidget& window)
{
    std::vector<std::string> faults;
    for (auto* scrollBar : page.findChildren<QScrollBar*>())
        if (scrollBar->orientation() == Qt::Horizontal && scrollBar->isVisibleTo(&window))
            faults.push_back("a horizontal scroll bar under " + describe(*scrollBar->parentWidget()->parentWidget()));
    for (auto* area : page.findChildren<QAbstractScrollArea*>())
        if (area->isVisibleTo(&window) && area->horizontalScrollBar()->maximum() > 0)
            faults.push_back(describe(*area) + " scrolls sideways by " +
                             std::to_string(area->horizontalScrollBar()->maximum()));
    std::set<const QWidget*> cut;
    const auto insideCut = [&](const QWidget* widget) {
        for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget())
            if (cut.contains(above)) return true;
        return false;
    };
    for (auto* child : page.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->width() <= 0 || child->isWindow()) continue;
        // What a cut widget holds is cut with it: the widget alone names the fault.
        if (insideCut(child)) continue;
        const int right = child->mapTo(&window, QPoint(child->width(), 0)).x();
        for (const QWidget* holder = child->parentWidget(); holder && holder != &window; holder = holder->parentWidget()) {
            const int edge = holder->mapTo(&window, QPoint(holder->width(), 0)).x();
            if (right > edge + 1) {
                faults.push_back(describe(*child) + " runs " + std::to_string(right - edge) + " px past " + describe(*holder));
                cut.insert(child);
                break;
            }
        }
    }
    return faults;
}

class LayoutTest : public CleanupWorkspace {
protected:
    void SetUp() override
    {
        CleanupWorkspace::SetUp();
        useDesignFonts();
        QApplication::setStyle(new KVStyle());
        QApplication::setPalette(kvApplicationPalette());
    }

    void TearDown() override
    {
        desktop::testing::endWindowOverModel(window, model, pool);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // The main window over ~/code, scanned, at its minimum size; the worktree's branch has a name
    // longer than any column can show. With `everyPage`, developer data and applications too.
    void open(bool everyPage = false)
    {
        ASSERT_EQ(tree.git("home/code/shop-feature", {"branch", "-m", longBranch}), 0);
        auto environment = quietModelEnvironment(home().string(), &pool);
        environment.volumeReader = [](const FileURL&) { return std::optional<VolumeStorage>(); };
        // Every page with something on it: developer data in every catalog target, and applications,
        // leftovers and installers whose names run long.
        DeveloperDataController::Measuring measuring;
        measuring.detect = [] {
            std::vector<DeveloperDataController::Job> jobs;
            for (const auto& m : catalogMeasurements()) jobs.push_back({m.target, m.locations, {}, std::nullopt});
            return jobs;
        };
        measuring.measure = [](const DeveloperDataController::Job& job, const auto&) {
            for (const auto& m : catalogMeasurements())
                if (m.target.id == job.target.id) return m;
            throw std::runtime_error("not in the catalog");
        };
        measuring.remeasure = [](const devdata::DevDataTarget&) { return std::optional<devdata::DevDataMeasurement>(); };
        if (everyPage) environment.developerDataMeasuring = measuring;
        environment.computerOverview.mapScanner = [](const auto&, const auto&, const auto&) { return devdata::DiskMap{}; };
        environment.computerOverview.appScanner = [everyPage](const auto&, const auto&) {
            if (!everyPage) return devdata::AppInventory{};
            const auto now = records::Date::now();
            devdata::AppInventory inventory;
            inventory.apps = {app("/opt/Editor", "Editor", 2'000'000'000, 1'000'000'000, now.addingTimeInterval(-2 * 86'400.0)),
                              app("/opt/A Very Long Application Name For A Small Screen", "A Very Long Application Name For A Small Screen",
                                  800'000'000, 0, now.addingTimeInterval(-90 * 86'400.0)),
                              app("/home/me/Applications/Game.AppImage", "Game", 900'000'000)};
            inventory.leftovers = {{FileURL::directory("/home/me/.config/an-old-tool-with-a-long-configuration-folder-name"),
                                    "Configuration", 400'000'000, std::nullopt}};
            inventory.installers = {{FileURL::path("/home/me/Downloads/tool-installer-for-linux-x86_64-version-12.4.1.deb"),
                                     90'000'000, std::nullopt}};
            inventory.scannedAt = now;
            return inventory;
        };
        const auto smartScan = smartScanTimers(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        // The applications are read by the first smart scan.
        if (everyPage) smartScan->advance(ComputerOverviewController::smartScanFirstAfter);
        model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
        ASSERT_TRUE(waitUntil([&] { return model->scanController().lastScannedAt() && !model->scanController().isScanning(); }, 60'000));
        ASSERT_TRUE(waitUntil([&] { return !model->presenter().snapshot().largestReclaimable.empty(); }, 10'000));
        if (everyPage) {
            ASSERT_TRUE(waitUntil([&] {
                return model->developerDataFeature().readings().lastScannedAt && !model->developerDataFeature().readings().isScanning &&
                       model->computerFeature().inventory().has_value();
            }, 30'000));
        }
        window = std::make_unique<MainWindow>(model->features());
        window->resize(MainWindow::minimumContentSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    WorktreesPage* worktrees() const
    {
        auto* page = window->page(NavigationItem::worktrees);
        auto* list = qobject_cast<WorktreesPage*>(page);
        return list ? list : page->findChild<WorktreesPage*>();
    }

    // The worktrees page shown, the table laid out for its width, and the window still.
    WorktreesTable* showTable(bool inspector)
    {
        model->navigation().setInspectorPresented(inspector);
        model->navigation().select(NavigationItem::worktrees);
        auto* table = worktrees()->table();
        EXPECT_TRUE(waitUntil([&] { return table->isVisible(); }));
        EXPECT_TRUE(waitUntilStill(*window));
        EXPECT_TRUE(waitUntil([&] { return std::abs(table->availableWidth() - table->parentWidget()->width()) < 8; }));
        return table;
    }

    void selectEveryRow()
    {
        std::set<std::string> ids;
        for (const auto& row : model->presenter().snapshot().rows) ids.insert(row.id);
        ASSERT_GE(ids.size(), 2u);
        model->workspaceFeature().setWorktreeSelection(ids);
    }

    // The page laid out for its width, the window still enough to read.
    void layOut(QWidget* page)
    {
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            settle();
        }
    }

    // A text a reader sees whole: not cut at its end, all its lines shown, inside what holds it.
    void expectWhole(const KVText& text)
    {
        SCOPED_TRACE(text.text().toStdString());
        EXPECT_EQ(text.shownText(), text.text()) << "cut to \"" << text.shownText().toStdString() << "\"";
        if (text.wordWrap()) {
            EXPECT_GE(text.height(), text.heightForWidth(text.width())) << "its lines are cut below";
        }
        const int right = text.mapTo(window.get(), QPoint(text.width(), 0)).x();
        EXPECT_LE(right, text.parentWidget()->mapTo(window.get(), QPoint(text.parentWidget()->width(), 0)).x());
        EXPECT_LE(right, window->width());
    }

    static constexpr const char* longBranch = "feature/checkout-flow-with-saved-cards-and-the-new-address-form-behind-a-flag";
    QThreadPool pool;
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", tree.path("home/.config")};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", tree.path("home/.cache")};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// Every sidebar page, with the inspector and without, fits 920 points without scrolling sideways.
TEST_F(LayoutTest, EveryPageFitsTheSmallestWindowWithoutScrollingSideways)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    ASSERT_EQ(window->size(), MainWindow::minimumContentSize);
    // Several worktrees selected, so the inspector lists their names.
    selectEveryRow();
    for (const bool inspector : {true, false}) {
        model->navigation().setInspectorPresented(inspector);
        for (const auto item : navigation::allCases()) {
            SCOPED_TRACE(std::string(inspector ? "with" : "without") + " the inspector, page " +
                         std::to_string(static_cast<int>(item)));
            model->navigation().select(item);
            if (item == NavigationItem::overview) model->navigation().setProjectsViewMode(KVViewMode::map);
            auto* page = window->currentPage();
            ASSERT_TRUE(page);
            ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
            // Laid out, not still: a page may keep a spinner turning.
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                settle();
            }
            for (const auto& fault : sidewaysFaults(*page, *window)) ADD_FAILURE() << fault;
        }
    }
}

// At the smallest window the titles that were cut read whole: Smart Care's watch card beside its two
// tiles, and the Apps recency card's title and hint, with the inspector and without.
TEST_F(LayoutTest, CardTitlesReadWholeInTheSmallestWindow)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    const auto readsWhole = [&](const QWidget& page, const std::function<bool(const QString&)>& which, const char* what) {
        SCOPED_TRACE(what);
        const KVText* found = nullptr;
        for (auto* text : page.findChildren<KVText*>())
            if (text->isVisibleTo(window.get()) && which(text->text())) found = text;
        ASSERT_TRUE(found) << "no such text on the page";
        EXPECT_EQ(found->shownText(), found->text()) << "cut to \"" << found->shownText().toStdString() << "\"";
        if (found->wordWrap()) {
            EXPECT_GE(found->height(), found->heightForWidth(found->width())) << "its lines are cut below";
        }
        const int right = found->mapTo(window.get(), QPoint(found->width(), 0)).x();
        EXPECT_LE(right, found->parentWidget()->mapTo(window.get(), QPoint(found->parentWidget()->width(), 0)).x());
        EXPECT_LE(right, window->width());
    };
    const auto laidOut = [&](QWidget* page) {
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            settle();
        }
    };
    model->navigation().select(NavigationItem::smartCare);
    auto* care = window->currentPage();
    ASSERT_TRUE(care);
    laidOut(care);
    readsWhole(*care, [](const QString& text) { return text == "Watching your computer"; }, "the watch card's title");

    for (const bool inspector : {true, false}) {
        SCOPED_TRACE(inspector ? "with the inspector" : "without the inspector");
        model->navigation().setInspectorPresented(inspector);
        model->navigation().select(NavigationItem::apps);
        auto* apps = window->currentPage();
        ASSERT_TRUE(apps);
        laidOut(apps);
        readsWhole(*apps, [](const QString& text) { return text.endsWith(", by when you last used it"); },
                   "the recency card's title");
        readsWhole(*apps, [](const QString& text) { return text == "Click a part to see what is in it"; },
                   "the recency card's hint");
    }
}

// Smart Care's Autopilot rules, half the page wide in the smallest window, wrap their titles and
// details, and the disk tile shows its footnote whole.
TEST_F(LayoutTest, SmartCareRulesAndTilesReadWholeInTheSmallestWindow)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    model->navigation().select(NavigationItem::smartCare);
    auto* care = window->currentPage();
    ASSERT_TRUE(care);
    layOut(care);
    int rules = 0;
    for (auto* entry : care->findChildren<QWidget*>()) {
        if (!entry->objectName().startsWith("autopilot-rule-") || qobject_cast<KVText*>(entry)) continue;
        SCOPED_TRACE(entry->objectName().toStdString());
        ++rules;
        const auto texts = entry->findChildren<KVText*>();
        ASSERT_EQ(texts.size(), 2) << "a title and a detail";
        for (const auto* text : texts) expectWhole(*text);
    }
    EXPECT_GE(rules, 4);
    for (const auto* name : {"smart-care-disk", "smart-care-month"}) {
        SCOPED_TRACE(name);
        auto* tile = care->findChild<StatTile*>(name);
        ASSERT_TRUE(tile && tile->footnote());
        EXPECT_GE(tile->height(), tile->heightForWidth(tile->width())) << "its footnote is cut below";
    }
}

// The Apps page keeps its bar's note whole beside the button, and a long application name in the
// inspector keeps its start and its end, cut in the middle, whole in its tooltip.
TEST_F(LayoutTest, TheAppsBarNoteWrapsAndTheInspectorCutsANameInTheMiddle)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    model->navigation().setInspectorPresented(true);
    model->navigation().select(NavigationItem::apps);
    auto* page = window->currentPage();
    ASSERT_TRUE(page);
    layOut(page);
    const KVText* note = nullptr;
    for (auto* text : page->findChildren<KVText*>())
        if (text->isVisibleTo(window.get()) && text->text() == QString::fromStdString(AppsPage::barNote())) note = text;
    ASSERT_TRUE(note) << "the bar's note shows";
    expectWhole(*note);

    auto* apps = page->findChild<AppsView*>();
    if (!apps) apps = qobject_cast<AppsView*>(page);
    ASSERT_TRUE(apps);
    const QString longName = "A Very Long Application Name For A Small Screen";
    apps->open(AppsFilter::app(("/opt/" + longName).toStdString()));
    layOut(page);
    auto* name = page->findChild<KVText*>("apps-inspector-name");
    ASSERT_TRUE(name && name->isVisibleTo(window.get()));
    ASSERT_EQ(name->text(), longName);
    const QString shown = name->shownText();
    EXPECT_NE(shown, longName) << "the name fits: the case needs a longer one";
    EXPECT_TRUE(shown.startsWith("A Very")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Screen")) << shown.toStdString();
    EXPECT_EQ(name->toolTip(), longName);
    auto* column = page->findChild<QWidget*>("apps-inspector-column");
    ASSERT_TRUE(column);
    EXPECT_LE(name->mapTo(column, QPoint(name->width(), 0)).x(), column->width()) << "the name runs past the inspector";
}

// The worktree toolbar's Review Cleanup and the Activity search field have the room their words need.
TEST_F(LayoutTest, ToolbarLabelsAndSearchPromptsReadWholeInTheSmallestWindow)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    for (const bool inspector : {true, false}) {
        SCOPED_TRACE(inspector ? "with the inspector" : "without the inspector");
        showTable(inspector);
        auto* review = worktrees()->findChild<QPushButton*>("worktrees-review");
        ASSERT_TRUE(review && review->isVisibleTo(window.get()));
        EXPECT_FALSE(review->isEnabled());
        // The label is centred in a capsule: each side of it clears the capsule's round end.
        const int label = QFontMetrics(review->font()).horizontalAdvance(review->text());
        EXPECT_GE((review->width() - label) / 2, review->height() / 2)
            << "\"" << review->text().toStdString() << "\" runs into the capsule's ends";

        model->navigation().select(NavigationItem::activity);
        auto* activity = window->currentPage();
        ASSERT_TRUE(activity);
        layOut(activity);
        auto* search = activity->findChild<QLineEdit*>("activity-search");
        ASSERT_TRUE(search && search->isVisibleTo(window.get()));
        // The field's frame, its text margins and the clear button's room beside the prompt.
        EXPECT_GE(search->width(), QFontMetrics(search->font()).horizontalAdvance(search->placeholderText()) + 44)
            << "the prompt is cut";
    }
}

// The branch column takes what the fixed columns leave, so the selection reaches the right edge,
// and the date column holds its longest text whole.
// First run in the smallest window: the folder button is whole in view, or the page shows by its
// scroll bar that it goes on below; in both themes.
TEST_F(LayoutTest, FirstRunsChooseFoldersIsWholeOrAVisibleScrollAway)
{
    // A home with the usual project folders, each offered as a row above the button.
    for (const char* folder : {"Developer", "Projects", "Code", "src", "repos", "GitHub", "Documents"})
        std::filesystem::create_directories(home() / folder);
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        ThemeScope theme(appearance);
        model = std::make_unique<AppModel>(quietModelEnvironment(home().string(), &pool));
        window = std::make_unique<MainWindow>(model->features());
        window->resize(MainWindow::minimumContentSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(window->showsOnboarding());
        auto* onboarding = window->onboarding();
        layOut(onboarding);
        auto* scroll = onboarding->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        auto* button = onboarding->chooseButton();
        const QRect shown = scroll->viewport()->rect();
        const QRect where(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        const auto what = std::to_string(where.y()) + "+" + std::to_string(where.height()) + " in " + std::to_string(shown.height()) +
                          ", scrolls to " + std::to_string(scroll->verticalScrollBar()->maximum());
        // The button lies wholly inside the page's content, which is as tall as what it holds.
        EXPECT_LE(button->mapTo(scroll->widget(), QPoint(0, button->height())).y(), scroll->widget()->height()) << what;
        if (where.bottom() > shown.bottom()) {
            EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << what;
            EXPECT_GE(scroll->verticalScrollBar()->maximum(), where.bottom() - shown.bottom()) << what;
        }
        EXPECT_TRUE(window->rect().contains(QRect(button->mapTo(window.get(), QPoint(0, 0)), button->size())) ||
                    scroll->verticalScrollBar()->maximum() > 0)
            << what;
        // To look at, under xvfb-run.
        if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR"))
            window->grab().save(QString(folder) + (appearance == KVAppearance::dark ? "/first-run-920x600-dark.png" : "/first-run-920x600.png"));
        desktop::testing::endWindowOverModel(window, model, pool);
    }
}

TEST_F(LayoutTest, TheWorktreeTableSharesItsWidthOutToTheBranchColumn)
{
    ThemeScope theme(KVAppearance::light);
    open();
    const auto now = records::Date::now();
    const std::vector<QString> dates{QString::fromStdString(korvaneActivity(now.addingTimeInterval(-20), now)), "20 seconds ago",
                                     "59 minutes ago", "11 months ago"};
    for (const bool inspector : {true, false}) {
        SCOPED_TRACE(inspector ? "with the inspector" : "without the inspector");
        auto* table = showTable(inspector);
        auto* header = table->header();
        int fixed = 0;
        for (int column = 0; column < header->count(); ++column)
            if (!header->isSectionHidden(column) && column != static_cast<int>(WorktreeColumn::branch))
                fixed += header->sectionSize(column);
        const int branch = header->sectionSize(static_cast<int>(WorktreeColumn::branch));
        EXPECT_EQ(branch + fixed, table->viewport()->width()) << "the columns leave room beside them";
        EXPECT_GE(branch, 120);

        const int lastActivity = static_cast<int>(WorktreeColumn::lastActivity);
        if (!header->isSectionHidden(lastActivity)) {
            const QFontMetrics metrics(KVType::body());
            // The cell keeps 6 points on each side of its text.
            for (const auto& text : dates)
                EXPECT_GE(header->sectionSize(lastActivity) - 12, metrics.horizontalAdvance(text)) << text.toStdString();
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const auto text = table->model()->index(row, lastActivity).data().toString();
                EXPECT_GE(header->sectionSize(lastActivity) - 12, metrics.horizontalAdvance(text)) << text.toStdString();
            }
        } else {
            EXPECT_TRUE(inspector) << "the date column shows beside no inspector at 920 points";
        }
    }
}

// Beside the inspector the table keeps the room the inspector doesn't need, and the status bar runs
// along the whole page under both.
TEST_F(LayoutTest, TheInspectorTakesItsIdealWidthAndTheStatusBarSpansThePage)
{
    ThemeScope theme(KVAppearance::light);
    open();
    auto* table = showTable(true);
    auto* page = worktrees();
    auto* inspector = page->findChild<WorktreeInspector*>();
    ASSERT_TRUE(inspector && inspector->isVisible());
    EXPECT_EQ(inspector->width(), 310);
    EXPECT_GE(table->width(), page->width() - 310 - 8);

    auto* status = page->statusBar();
    ASSERT_TRUE(status->isVisible());
    const QRect bar(status->mapTo(page, QPoint(0, 0)), status->size());
    const QRect column(inspector->mapTo(page, QPoint(0, 0)), inspector->size());
    EXPECT_EQ(bar.left(), 0);
    EXPECT_EQ(bar.width(), page->width());
    EXPECT_GE(bar.top(), column.bottom());
}

// Several worktrees in the inspector: a long branch name keeps its start and its end, cut in the
// middle, inside the column.
TEST_F(LayoutTest, BranchNamesInTheInspectorsListAreCutInTheMiddle)
{
    ThemeScope theme(KVAppearance::light);
    open();
    selectEveryRow();
    showTable(true);
    auto* inspector = worktrees()->findChild<WorktreeInspector*>();
    ASSERT_TRUE(inspector && inspector->isVisible());
    ASSERT_EQ(inspector->content(), InspectorPresentation::Content::multiple);
    const KVText* name = nullptr;
    for (auto* text : inspector->findChildren<KVText*>("inspector-selection-name"))
        if (text->text() == longBranch) name = text;
    ASSERT_TRUE(name) << "the branch name is a text of the design";
    EXPECT_EQ(name->elideMode(), Qt::ElideMiddle);
    const QString shown = name->shownText();
    EXPECT_NE(shown, QString(longBranch));
    EXPECT_TRUE(shown.startsWith("feature/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("flag")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    const int right = name->mapTo(inspector, QPoint(name->width(), 0)).x();
    EXPECT_LE(right, inspector->width()) << "the name runs past the inspector";
    EXPECT_EQ(name->toolTip(), QString(longBranch));
}

// Developer Data at the smallest window, in the list and on the map, with the inspector and
// without: the column keeps room for its cards and rows, the Trash card's texts wrap into lines a
// reader can follow and read whole, and every row keeps its box and its name whole, the size and
// button beside them.
TEST_F(LayoutTest, DeveloperDataReadsWholeInTheSmallestWindow)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    model->navigation().select(NavigationItem::developerData);
    auto* shown = window->currentPage();
    ASSERT_TRUE(shown);
    auto* page = qobject_cast<DeveloperDataPage*>(shown);
    if (!page) page = shown->findChild<DeveloperDataPage*>();
    ASSERT_TRUE(page);
    const auto laidOut = [&] {
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            settle();
        }
    };
    const auto right = [&](const QWidget* widget) { return widget->mapTo(window.get(), QPoint(widget->width(), 0)).x(); };
    const auto left = [&](const QWidget* widget) { return widget->mapTo(window.get(), QPoint(0, 0)).x(); };
    for (const auto mode : {KVViewMode::list, KVViewMode::map}) {
        for (const bool inspector : {true, false}) {
            SCOPED_TRACE(std::string(mode == KVViewMode::list ? "the list" : "the map") +
                         (inspector ? " with the inspector" : " without the inspector"));
            model->navigation().setInspectorPresented(inspector);
            model->developerDataFeature().setViewMode(mode);
            page->setTrash(18'200'000, false);
            laidOut();
            auto* scroll = page->findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            EXPECT_GE(scroll->viewport()->width(), 440) << "the page's column is squeezed";

            auto* card = page->findChild<QWidget*>("devdata-trash-card");
            ASSERT_TRUE(card && card->isVisibleTo(window.get()));
            for (const char* name : {"devdata-trash-title", "devdata-trash-detail"}) {
                SCOPED_TRACE(name);
                auto* text = card->findChild<KVText*>(name);
                ASSERT_TRUE(text);
                EXPECT_EQ(text->shownText(), text->text());
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "its lines are cut below";
                EXPECT_GE(text->width(), 260) << "a word or two to a line";
                EXPECT_LE(right(text), right(card));
            }
            auto* button = card->findChild<QWidget*>("devdata-trash-button");
            ASSERT_TRUE(button && button->isVisibleTo(window.get()));
            EXPECT_LE(right(button), right(card));
            EXPECT_GE(button->width(), button->sizeHint().width()) << "the button is cut";

            if (mode != KVViewMode::list) continue;
            auto* list = page->list()->view();
            ASSERT_TRUE(list->isVisibleTo(window.get()));
            EXPECT_LE(right(list), right(scroll->viewport()));
            auto* delegate = qobject_cast<KVRowDelegate*>(list->itemDelegate());
            ASSERT_TRUE(delegate);
            int rows = 0;
            for (const auto& row : list->rows()) {
                if (row.kind != KVRowItem::Kind::row) continue;
                ++rows;
                SCOPED_TRACE(row.title.toStdString());
                const QRect rect = list->rowRect(row.id);
                const auto g = delegate->geometry(row, rect);
                const QRectF inside = QRectF(rect).adjusted(0, 0, 1, 0);
                if (row.tick != KVRowItem::Tick::none) {
                    EXPECT_TRUE(inside.contains(g.tick)) << "the box is off the row";
                    EXPECT_LE(g.tick.right(), g.texts.left());
                }
                // Whole, or cut only where the size column has nothing left to give it.
                const qreal figure = std::max<qreal>(row.sizeWidth, KVNumericText::width(row.size, row.sizeFont));
                if (g.size.width() > figure + 0.5) {
                    EXPECT_GE(g.texts.width(), QFontMetricsF(row.titleFont).horizontalAdvance(row.title))
                        << "the name is cut to " << g.texts.width() << " px";
                }
                const QString name = kvElided(row.title, row.titleFont, g.texts.width(), row.titleElide);
                EXPECT_TRUE(name == row.title || name.size() >= 8) << "the name reads \"" << name.toStdString() << "\"";
                EXPECT_GE(g.size.left(), g.texts.right()) << "the size runs over the name";
                EXPECT_GE(g.size.width(), KVNumericText::width(row.size, row.sizeFont));
                EXPECT_TRUE(inside.contains(g.size)) << "the size column is off the row";
                if (!row.action.isEmpty()) {
                    EXPECT_TRUE(inside.contains(g.action)) << "the button is off the row";
                    EXPECT_GE(g.action.left(), g.size.right());
                }
            }
            EXPECT_GE(rows, 3);
            EXPECT_GE(left(list), left(scroll->viewport()));
        }
    }
}

// The Apps page's painted rows at the smallest window, with the inspector and without: each keeps
// its box and enough of its name to read, beside the bar and the size.
TEST_F(LayoutTest, AppRowsKeepTheirNamesInTheSmallestWindow)
{
    ThemeScope theme(KVAppearance::light);
    open(true);
    for (const bool inspector : {true, false}) {
        SCOPED_TRACE(inspector ? "with the inspector" : "without the inspector");
        model->navigation().setInspectorPresented(inspector);
        model->navigation().select(NavigationItem::apps);
        auto* shown = window->currentPage();
        ASSERT_TRUE(shown);
        auto* apps = qobject_cast<AppsView*>(shown);
        if (!apps) apps = shown->findChild<AppsView*>();
        ASSERT_TRUE(apps);
        ASSERT_TRUE(waitUntil([&] { return apps->isVisible() && apps->appList()->isVisibleTo(window.get()); }));
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            settle();
        }
        int rows = 0;
        for (auto* list : {apps->appList(), apps->leftoverList(), apps->installerList()}) {
            if (!list || !list->isVisibleTo(window.get())) continue;
            auto* delegate = qobject_cast<KVRowDelegate*>(list->itemDelegate());
            ASSERT_TRUE(delegate);
            for (const auto& row : list->rows()) {
                if (row.kind != KVRowItem::Kind::row) continue;
                ++rows;
                SCOPED_TRACE(row.title.toStdString());
                const QRect rect = list->rowRect(row.id);
                const auto g = delegate->geometry(row, rect);
                const QRectF inside = QRectF(rect).adjusted(0, 0, 1, 0);
                if (row.tick != KVRowItem::Tick::none) {
                    EXPECT_TRUE(inside.contains(g.tick)) << "the box is off the row";
                }
                const QString name = kvElided(row.title, row.titleFont, g.texts.width(), row.titleElide);
                EXPECT_TRUE(name == row.title || name.size() >= 8) << "the name reads \"" << name.toStdString() << "\"";
                if (!g.size.isNull()) {
                    EXPECT_GE(g.size.left(), g.texts.right()) << "the size runs over the name";
                }
                if (!g.split.isNull()) {
                    EXPECT_GE(g.split.left(), g.texts.right()) << "the bar runs over the name";
                }
            }
        }
        EXPECT_GE(rows, 3);
    }
}

} // namespace
} // namespace korvane::desktop
