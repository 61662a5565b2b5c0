// The application: one model for the whole run over the production services, one main window.
#include "App/AppModel.hpp"
#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/Shell/MainWindow.hpp"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    using namespace korvane::desktop;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (const auto& mark = KorvaneMark::image()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*mark)));

    // Before any widget exists, so every text is set in the design's typeface.
    KVFont::registerFonts(kvResourceFolder());

    // The saved appearance is applied before the first window shows; the standard widgets follow the theme.
    AppModel model;
    model.settings().applyStoredAppearance();
    kvFollowThemeWithApplicationPalette();

    MainWindow window(model);
    window.show();
    return QApplication::exec();
}
