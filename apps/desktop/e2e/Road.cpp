/*
 * Drives the desktop application inside an end-to-end test process: starts it, names what keeps it
 * busy, brings it to rest, takes pictures and quits it, and runs a dunst notification daemon
 * beside it. launch() creates the model and then the window, and quit() and busy() work on these.
 * Waits are bounded, and a timeout doesn't throw: settle() and Dunst hand back the reason as text,
 * and other waits go on regardless.
 */
#include "Road.hpp"

#include "App/AppSettings.hpp"
#include "Controllers/SystemNotifier.hpp"
#include "Services/NotificationServer.hpp"
#include "Support/Settle.hpp"
#include "Support/ManualTime.hpp"
#include "Support/RoomyDisk.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QDBusConnectionInterface>
#include <QStandardPaths>
#include <QThreadPool>

#include <signal.h>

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
    environment.applyAppearance = &kvApplyAppearanceToTheme;
    // The reading a low disk is made of; a roomy one otherwise.
    environment.diskReader = [this, roomy = testing::roomyDisk()]() -> std::optional<VolumeStorage> {
        // Read at each call rather than at launch, so a step can set `volume` while the
        // application runs, and a reset brings the roomy disk back.
        return volume ? volume : roomy();
    };
    environment.volumeReader = [this, roomy = testing::roomyDisk()](const records::FileURL&) -> std::optional<VolumeStorage> {
        return volume ? volume : roomy();
    };
    environment.runningProcesses = processes;
    environment.computerOverview.processes = processes;
    // What the application's own executable posts through; this one is named otherwise.
    environment.notifier =
        std::make_shared<SystemNotifier>(std::make_shared<DBusNotificationServer>(QDBusConnection::sessionBus()));
    model_ = std::make_unique<AppModel>(std::move(environment));
    // The appearance is stored, applied and followed by the palette before the window is built, so
    // it first shows in the chosen look.
    if (shotsInDark) model_->settings().setAppearance(AppSettings::Appearance::dark);
    model_->settings().applyStoredAppearance();
    kvFollowThemeWithApplicationPalette();
    window_ = std::make_unique<MainWindow>(model_->features());
    if (shotsWindowSize.isValid()) window_->resize(shotsWindowSize);
    window_->show();
    window_->activateWindow();
    (void)QTest::qWaitForWindowExposed(window_.get());
    launchedBefore_ = true;
}

std::string Road::busy() const
{
    if (!model_) return "the application is not running";
    std::string out;
    // Reasons are joined as they come: a scan and a cleanup together give "a scan runs, a cleanup
    // runs".
    const auto add = [&](bool holds, const std::string& what) {
        if (holds) out += (out.empty() ? "" : ", ") + what;
    };
    add(model_->scanController().isScanning(), "a scan runs");
    add(model_->developerData().isScanning(), "developer data is being measured");
    add(model_->cleanup().isExecuting(), "a cleanup runs");
    add(model_->cleanupFeature().isPuttingBack(), "a Put Back runs");
    add(model_->cleanupFeature().cleanupSheet().has_value(), "a review sheet is open");
    add(model_->relief().isBusy(), "Free Space Now runs");
    add(model_->relief().isPresented(), "the Free Space Now sheet is open");
    add(model_->devDataCleaningFeature().session() != nullptr, "a developer-data clean sheet is open");
    // Catches visible dialogs that the checks above don't know of, named by their object name.
    for (auto* top : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(top) && top->isVisible()) add(true, "the dialog '" + top->objectName().toStdString() + "' shows");
    return out;
}

std::string Road::settle()
{
    if (!isRunning()) return "the application is not running";
    // Written before the wait, as the stub npm doesn't finish without this file and work that
    // depends on it would run into the timeout.
    korvane::testing::writeFile(npmMayFinish(), "go\n");
    if (volume) {
        // Cleared before sampling, so the reading asked for next finds the roomy disk.
        volume.reset();
        model_->diskWatcher().sample();
    }
    (void)waitUntil([&] {
        // Repeated at each poll, so a dialog that opens during the wait is closed as well.
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        return busy().empty();
    }, 120'000);
    // Asked afresh, so after a timeout the caller learns what still holds the application up.
    return busy();
}

void Road::quit()
{
    // The window was built from the model's features, so it must go before the model does.
    window_.reset();
    (void)waitUntil([&] { return !model_->scanController().isScanning() && !model_->developerData().isScanning(); }, 60'000);
    model_.reset();
    QThreadPool::globalInstance()->waitForDone();
    // processEvents() alone can leave objects handed to deleteLater waiting, so their deletion is
    // sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Road::shot(const QString& name, bool settle) const
{
    if (shotsFolder.isEmpty()) return;
    QDir().mkpath(shotsFolder);
    // Let pending layouts, paints and animations land first; a passing state is taken as it stands.
    if (settle) {
        if (window_) (void)testing::waitUntilStill(*window_);
    } else
        // A layout done posts the next one up its parents: a few rounds reach the window.
        for (int round = 0; round < 8; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture;
    // Grabbing the screen also catches what other processes draw, such as notifications. It takes
    // a settled state; a passing one is painted from the widgets below.
    if (settle && QGuiApplication::platformName() == QStringLiteral("xcb"))
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    else if (window_) {
        // The window, with the sheets and dialogs over it where they stand.
        picture = window_->grab();
        QPainter painter(&picture);
        for (auto* top : QApplication::topLevelWidgets()) {
            if (top == window_.get() || !top->isVisible() || !top->isWindow()) continue;
            if (top->windowType() != Qt::Dialog && top->windowType() != Qt::Sheet) continue;
            // Screen positions become positions in the picture: with the window at (100, 50), a
            // dialog at (300, 200) is drawn at (200, 150).
            painter.drawPixmap(top->geometry().topLeft() - window_->geometry().topLeft(), top->grab());
        }
    }
    // If there was neither a screen grab nor a window, the pixmap is null and no picture is
    // written.
    picture.save(shotsFolder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

namespace {

bool onDisplay()
{
    // DISPLAY is checked too because dunst is a process of its own and finds the X server through
    // it.
    return QGuiApplication::platformName() == QStringLiteral("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

std::optional<std::string> Dunst::missingProgram()
{
    std::vector<const char*> programs{"dunst", "dunstctl"};
    if (!onDisplay()) programs.insert(programs.end(), {"xvfb-run", "xauth"});
    for (const char* program : programs)
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) return program;
    return std::nullopt;
}

Dunst::Dunst(const std::filesystem::path& folder)
{
    // dunst pipes its entries to the menu program and acts on the line it prints, so grep's first
    // match is the choice.
    const auto menu = korvane::testing::writeScript(folder / "menu", "grep -m1 'Free Space'");
    const auto config = folder / "dunstrc";
    korvane::testing::writeFile(config, "[global]\n    monitor = 0\n    dmenu = " + menu + "\n");

    // The shell prints its process id and becomes dunst, so dunst is ended by its id and
    // xvfb-run then takes its X server down.
    const QStringList shell{QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("echo $$; exec dunst -config \"$0\""), QString::fromStdString(config.string())};
    // sh -c takes the argument after the script as $0, so the config path needs no escaping. Under
    // xvfb-run the same command follows its options, and -a picks a free server number.
    if (onDisplay()) server_.start(shell.front(), shell.mid(1));
    else server_.start(QStringLiteral("xvfb-run"), QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-nolisten tcp")} + shell);
    QByteArray printed;
    if (!waitUntil([&] {
            // Output may come in pieces, so it is gathered until a line is whole. A shell that
            // ends early stops the wait as well.
            printed += server_.readAllStandardOutput();
            return printed.contains('\n') || server_.state() == QProcess::NotRunning;
        })) {
        problem_ = "dunst's shell printed nothing";
        return;
    }
    // A shell that ended without printing leaves 0 here, which the next check turns into a
    // problem.
    pid_ = printed.left(printed.indexOf('\n')).trimmed().toLongLong();
    auto* bus = QDBusConnection::sessionBus().interface();
    if (pid_ <= 0 || !waitUntil([&] {
            const QDBusReply<bool> owned = bus->isServiceRegistered(DBusNotificationServer::service);
            return owned.isValid() && owned.value();
        }))
        problem_ = "dunst did not take the notifications name: " + server_.readAllStandardError().toStdString();
}

Dunst::~Dunst()
{
    // The check on pid_ matters: kill() with 0 would signal the whole process group, this test
    // included.
    if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
    if (server_.state() != QProcess::NotRunning && !server_.waitForFinished(10'000)) {
        // The last resort after ten seconds; the second wait lets the process end before server_
        // is destroyed.
        server_.kill();
        server_.waitForFinished(5'000);
    }
}

QString Dunst::control(const QStringList& arguments) const
{
    QProcess control;
    control.start(QStringLiteral("dunstctl"), arguments);
    // The result is not looked at: a dunstctl that can't start gives an empty string, the same as
    // an empty answer.
    control.waitForFinished(10'000);
    return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
}

} // namespace korvane::desktop::e2e
