#include "Road.hpp"

#include "Support/ManualTime.hpp"
#include "Views/Shell/ApplicationPalette.hpp"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThreadPool>

namespace korvane::desktop::e2e {

Road& Road::shared()
{
    static Road road;
    return road;
}

void Road::launch()
{
    // As main() builds them; the chooser is the only thing given.
    AppModel::Environment environment;
    environment.folderChooser = chooser_;
    model_ = std::make_unique<AppModel>(std::move(environment));
    model_->settings().applyStoredAppearance();
    kvFollowThemeWithApplicationPalette();
    window_ = std::make_unique<MainWindow>(*model_);
    window_->show();
    window_->activateWindow();
    (void)QTest::qWaitForWindowExposed(window_.get());
}

void Road::quit()
{
    window_.reset();
    testing::waitUntil([&] { return !model_->scanner().isScanning() && !model_->developerData().isScanning(); }, 60'000);
    model_.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Road::shot(const QString& name, bool settle) const
{
    if (shotsFolder.isEmpty()) return;
    QDir().mkpath(shotsFolder);
    // Let pending layouts and paints land first; a passing state is taken as it stands.
    if (settle) QTest::qWait(300);
    else QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture;
    if (settle && QGuiApplication::platformName() == QStringLiteral("xcb"))
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    else if (window_) {
        // The window, with the sheets and dialogs over it where they stand.
        picture = window_->grab();
        QPainter painter(&picture);
        for (auto* top : QApplication::topLevelWidgets()) {
            if (top == window_.get() || !top->isVisible() || !top->isWindow()) continue;
            if (top->windowType() != Qt::Dialog && top->windowType() != Qt::Sheet) continue;
            painter.drawPixmap(top->geometry().topLeft() - window_->geometry().topLeft(), top->grab());
        }
    }
    picture.save(shotsFolder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

} // namespace korvane::desktop::e2e
