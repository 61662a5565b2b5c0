#include "Views/Shell/Screens.hpp"

#include "App/ComputerFeature.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "Views/Apps/AppsTrashRequest.hpp"
#include "Views/Apps/AppsView.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace korvane::desktop {

namespace {

AppsInputs inputsOf(const ComputerFeature& computer, const NavigationFeature& navigation)
{
    AppsInputs inputs;
    inputs.inventory = computer.inventory();
    inputs.isReadingApps = computer.isReadingApps();
    inputs.runningApps = computer.runningApps();
    inputs.appSelection = computer.appSelection();
    inputs.hasFullDiskAccess = computer.hasFullDiskAccess();
    inputs.appUseDays = computer.appUseDays();
    inputs.free = computer.freeSpaceHistory();
    // Flatpak and snap installs leave through their own command; the controller refuses any other
    // package's files when they are asked to move.
    if (inputs.inventory) inputs.removeCommands = AppsPage::removeCommands(*inputs.inventory, computer.paths());
    inputs.isInspectorPresented = navigation.isInspectorPresented();
    return inputs;
}

} // namespace

QWidget* makeAppsScreen(ComputerFeature& computer, NavigationFeature& navigation, FeedbackFeature& feedback, QWidget* parent)
{
    auto* apps = new AppsView(parent);

    auto* pending = new QTimer(apps);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, apps,
                     [&computer, &navigation, apps] { apps->setInputs(inputsOf(computer, navigation)); });
    const auto changed = [pending] { pending->start(); };
    for (auto signal : {&ComputerFeature::inventoryChanged, &ComputerFeature::isReadingAppsChanged,
                        &ComputerFeature::runningAppsChanged, &ComputerFeature::appSelectionChanged,
                        &ComputerFeature::hasFullDiskAccessChanged, &ComputerFeature::appUseDaysChanged,
                        &ComputerFeature::freeSpaceHistoryChanged})
        QObject::connect(&computer, signal, pending, changed);
    QObject::connect(&navigation, &NavigationFeature::isInspectorPresentedChanged, pending, changed);

    // A request from another page (a plan row, a kind card, an insight) is taken once and set back.
    const auto take = [&computer, apps] { apps->open(computer.appsFilter()); };
    QObject::connect(&computer, &ComputerFeature::appsFilterChanged, apps, take);
    QObject::connect(apps, &AppsView::filterConsumed, apps, [&computer] { computer.setAppsFilter(AppsFilter::all()); });
    QObject::connect(apps, &AppsView::appeared, apps, [&computer, take] {
        if (computer.inventory())
            computer.refreshRunningApps();
        else
            computer.refreshApps();
        take();
    });

    QObject::connect(apps, &AppsView::selectionRequested, apps,
                     [&computer](const PathSelection& selection) { computer.setAppSelection(selection); });
    QObject::connect(apps, &AppsView::moveToTrashRequested, apps,
                     [&computer, &feedback](const AppsSelection& items) { moveAppsToTrash(computer, feedback, items); });
    QObject::connect(apps, &AppsView::readAgainRequested, apps, [&computer] { computer.refreshApps(); });
    QObject::connect(apps, &AppsView::revealRequested, apps, [&computer](const QString& path) {
        computer.perform({ComputerPlanAction::Reveal{records::FileURL::path(path.toStdString())}});
    });
    QObject::connect(apps, &AppsView::copyRequested, apps, [](const QString& text) {
        auto* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    apps->setInputs(inputsOf(computer, navigation));
    take();
    return apps;
}

} // namespace korvane::desktop
