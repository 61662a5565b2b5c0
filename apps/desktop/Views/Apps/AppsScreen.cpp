/*
 * Builds the Apps page and wires it to the features behind it. State flows one way, as a full
 * AppsInputs snapshot handed to the view after any change, and the view's requests flow back as
 * signals that call the feature. A filter asked for elsewhere takes its own path: it is opened in
 * the view, then reset once the view reports it consumed.
 */
#include "Views/Shell/Screens.hpp"

#include "App/AppsFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "Views/Apps/AppsView.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace korvane::desktop {

namespace {

// Reads everything afresh on each call, so the view never has to merge partial changes.
AppsInputs inputsOf(const AppsFeature& feature, const NavigationFeature& navigation)
{
    AppsInputs inputs;
    inputs.inventory = feature.inventory();
    inputs.isReadingApps = feature.isReadingApps();
    inputs.runningApps = feature.runningApps();
    inputs.appSelection = feature.appSelection();
    inputs.hasFullDiskAccess = feature.hasFullDiskAccess();
    inputs.appUseDays = feature.appUseDays();
    inputs.free = feature.freeSpaceHistory();
    // Flatpak and snap installs leave through their own command; the controller refuses any other
    // package's files when they are asked to move.
    if (inputs.inventory) inputs.removeCommands = AppsPage::removeCommands(*inputs.inventory, feature.paths());
    inputs.isInspectorPresented = navigation.isInspectorPresented();
    return inputs;
}

} // namespace

// The connections hold both features by reference, so these must outlive the returned view. The
// timer and the connections go away with the view.
QWidget* makeAppsScreen(AppsFeature& feature, NavigationFeature& navigation, QWidget* parent)
{
    auto* apps = new AppsView(parent);

    // A zero-interval single shot fires once control is back in the event loop, and starting it
    // again while it waits does not add a second shot. If the inventory, selection and free space
    // change in one go, the view gets one setInputs instead of three.
    auto* pending = new QTimer(apps);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, apps,
                     [&feature, &navigation, apps] { apps->setInputs(inputsOf(feature, navigation)); });
    const auto changed = [pending] { pending->start(); };
    // The loop works because these signals share one signature; one with other parameters would
    // need its own connect.
    for (auto signal : {&AppsFeature::inventoryChanged, &AppsFeature::isReadingAppsChanged,
                        &AppsFeature::runningAppsChanged, &AppsFeature::appSelectionChanged,
                        &AppsFeature::hasFullDiskAccessChanged, &AppsFeature::appUseDaysChanged,
                        &AppsFeature::freeSpaceHistoryChanged})
        QObject::connect(&feature, signal, pending, changed);
    QObject::connect(&navigation, &NavigationFeature::isInspectorPresentedChanged, pending, changed);

    // A request from another page (a plan row, a kind card, an insight) is taken once and set back.
    const auto take = [&feature, apps] { apps->open(feature.appsFilter()); };
    QObject::connect(&feature, &AppsFeature::appsFilterChanged, apps, take);
    QObject::connect(apps, &AppsView::filterConsumed, apps, [&feature] { feature.setAppsFilter(AppsFilter::all()); });
    // The first appearance without an inventory starts a full read. Later ones refresh only which
    // apps are running and keep the inventory there is.
    QObject::connect(apps, &AppsView::appeared, apps, [&feature, take] {
        if (feature.inventory())
            feature.refreshRunningApps();
        else
            feature.refreshApps();
        take();
    });

    QObject::connect(apps, &AppsView::selectionRequested, apps,
                     [&feature](const PathSelection& selection) { feature.setAppSelection(selection); });
    QObject::connect(apps, &AppsView::moveToTrashRequested, apps,
                     [&feature](const AppsSelection& items) { feature.moveToTrash(items); });
    QObject::connect(apps, &AppsView::readAgainRequested, apps, [&feature] { feature.refreshApps(); });
    QObject::connect(apps, &AppsView::revealRequested, apps, [&feature](const QString& path) {
        feature.reveal(records::FileURL::path(path.toStdString()));
    });
    QObject::connect(apps, &AppsView::copyRequested, apps, [](const QString& text) {
        auto* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    // The first fill is done directly, not through the timer, so the view has its inputs before a
    // filter is opened on it.
    apps->setInputs(inputsOf(feature, navigation));
    // A filter set before this page was built sent its signal too early for the connection above,
    // so it is picked up here.
    take();
    return apps;
}

} // namespace korvane::desktop
