#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/Apps/AppsTrashRequest.hpp"
#include "Views/Apps/AppsView.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace korvane::desktop {

namespace {

AppsInputs inputsOf(const AppModel& model)
{
    const auto& mac = model.mac();
    AppsInputs inputs;
    inputs.inventory = mac.inventory();
    inputs.isReadingApps = mac.isReadingApps();
    inputs.runningApps = mac.runningApps();
    inputs.appSelection = mac.appSelection();
    inputs.hasFullDiskAccess = mac.hasFullDiskAccess();
    inputs.appUseDays = model.trends().appUseDays();
    inputs.free = model.trends().free();
    // Flatpak and snap installs leave through their own command; the controller refuses any other
    // package's files when they are asked to move.
    if (inputs.inventory) inputs.removeCommands = AppsPage::removeCommands(*inputs.inventory, mac.paths());
    inputs.isInspectorPresented = model.navigation().isInspectorPresented();
    return inputs;
}

} // namespace

QWidget* makeAppsScreen(AppModel& model, QWidget* parent)
{
    auto* apps = new AppsView(parent);
    auto& mac = model.mac();

    auto* pending = new QTimer(apps);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, apps, [&model, apps] { apps->setInputs(inputsOf(model)); });
    const auto changed = [pending] { pending->start(); };
    for (auto signal : {&MacOverviewController::inventoryChanged, &MacOverviewController::isReadingAppsChanged,
                        &MacOverviewController::runningAppsChanged, &MacOverviewController::appSelectionChanged,
                        &MacOverviewController::hasFullDiskAccessChanged})
        QObject::connect(&mac, signal, pending, changed);
    QObject::connect(&model.trends(), &TrendsStore::appUseDaysChanged, pending, changed);
    QObject::connect(&model.trends(), &TrendsStore::freeChanged, pending, changed);
    QObject::connect(&model.navigation(), &NavigationFeature::isInspectorPresentedChanged, pending, changed);

    // A request from another page (a plan row, a kind card, an insight) is taken once and set back.
    const auto take = [&mac, apps] { apps->open(mac.appsFilter()); };
    QObject::connect(&mac, &MacOverviewController::appsFilterChanged, apps, take);
    QObject::connect(apps, &AppsView::filterConsumed, apps, [&mac] { mac.setAppsFilter(AppsFilter::all()); });
    QObject::connect(apps, &AppsView::appeared, apps, [&mac, take] {
        if (mac.inventory())
            mac.refreshRunningApps();
        else
            mac.refreshApps();
        take();
    });

    QObject::connect(apps, &AppsView::selectionRequested, apps, [&mac](const PathSelection& selection) { mac.setAppSelection(selection); });
    QObject::connect(apps, &AppsView::moveToTrashRequested, apps,
                     [&model](const AppsSelection& items) { moveAppsToTrash(model, items); });
    QObject::connect(apps, &AppsView::readAgainRequested, apps, [&mac] { mac.refreshApps(); });
    QObject::connect(apps, &AppsView::revealRequested, apps, [&model](const QString& path) {
        model.computerFeature().perform({MacPlanAction::Reveal{models::FileURL::path(path.toStdString())}});
    });
    QObject::connect(apps, &AppsView::copyRequested, apps, [](const QString& text) {
        auto* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    apps->setInputs(inputsOf(model));
    take();
    return apps;
}

} // namespace korvane::desktop
