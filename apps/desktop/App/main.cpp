// The application: one per session, one model for the whole run over the production services,
// one main window.
#include "App/AppModel.hpp"
#include "App/MenuCommands.hpp"
#include "Services/SingleInstance.hpp"
#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/Shell/MainWindow.hpp"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>

namespace {

// The design system's mark drawn at a few sizes, for the window list and the task switcher.
QIcon applicationIcon()
{
    using korvane::desktop::KorvaneMark;
    if (const auto& mark = KorvaneMark::image()) return QIcon(QPixmap::fromImage(*mark));
    QIcon icon = QIcon::fromTheme(QStringLiteral("korvane"));
    for (const int side : {32, 64, 128, 256}) {
        KorvaneMark mark(side);
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        mark.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace korvane::desktop;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));

    // A second start only brings the running window forward.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::secondary) return 0;

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Before any widget exists, so every text is set in the design's typeface.
    KVFont::registerFonts(kvResourceFolder());
    QApplication::setWindowIcon(applicationIcon());

    // The saved appearance is applied before the first window shows; the standard widgets follow the theme.
    AppModel::Environment environment;
    auto defaults = std::make_shared<JsonFileSettingsStore>(JsonFileSettingsStore::defaultPath());
    environment.defaults = defaults;
    AppModel model(std::move(environment));
    model.settings().applyStoredAppearance();
    kvFollowThemeWithApplicationPalette();
    // Closing the window keeps Korvane watching the disk unless both watching and the tray are off.
    application::installQuitRule(defaults, model.settings());

    MainWindow window(model);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::bringForward);
    window.show();
    return QApplication::exec();
}
