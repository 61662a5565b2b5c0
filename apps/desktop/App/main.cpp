// The application: one per session, one model for the whole run over the production services,
// one main window.
#include "App/AppModel.hpp"
#include "App/MenuCommands.hpp"
#include "Models/Logging.hpp"
#include "Services/SingleInstance.hpp"
#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/Shell/MainWindow.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void nameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
}

// Qt's own window-system options, which QApplication takes out of the arguments itself (a session
// manager restarts the program with -session, for one); they are accepted here and not listed.
void acceptQtOptions(QCommandLineParser& parser)
{
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "session",
                             "name", "title", "geometry", "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                             "stylesheet", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "sync", "nograb", "dograb"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Qt prints the help or the version and exits with 0 at once; what it printed reaches the
// terminal (or the file, or the pipe) only when standard output is flushed on the way out, so a
// write that fails there (a full disk, a closed pipe) must still end the program with a failure.
void failUnlessStandardOutputWasWritten()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    const int error = errno;
    std::fprintf(stderr, "korvane: couldn't write to standard output: %s\n", std::strerror(error));
    std::_Exit(1);
}

// --help, --version and a mistyped option are answered on the terminal, before any window system is
// needed; nullopt means the window starts.
std::optional<int> answerCommandLine(int argc, char* argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds disk space held by rebuildable developer data and gives it back safely."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    acceptQtOptions(parser);

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const bool parsed = parser.parse(arguments);
    const bool asksForText = parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version);
    if (parsed && parser.positionalArguments().isEmpty() && !asksForText) return std::nullopt;

    // Only the terminal is wanted from here on: no display, no window.
    QCoreApplication terminal(argc, argv);
    nameTheApplication();
    if (parsed && parser.positionalArguments().isEmpty()) {
        std::atexit(failUnlessStandardOutputWasWritten);
        parser.process(terminal); // prints the help or the version and ends the process
        return 0;
    }
    QString problem = parsed ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())
                                   : parser.errorText();
    // What the user typed, escaped: an option holding terminal codes or a line break would
    // otherwise clear the terminal or print a line of its own.
    problem = korvane::desktop::oneLine(problem);
    const QString program = korvane::desktop::oneLine(arguments.first());
    std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more information.\n", qPrintable(program),
                 qPrintable(problem), qPrintable(parser.helpText().section(QLatin1Char('\n'), 0, 0)),
                 qPrintable(program));
    return 2;
}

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
    // Started from the desktop entry, stderr goes to the journal: one plain line per message.
    installJournalOutput();
    if (const auto answered = answerCommandLine(argc, argv)) return *answered;

    QApplication application(argc, argv);
    nameTheApplication();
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
    environment.applyAppearance = &kvApplyAppearanceToTheme;
    auto defaults = std::make_shared<JsonFileSettingsStore>(JsonFileSettingsStore::defaultPath());
    environment.defaults = defaults;
    AppModel model(std::move(environment));
    model.settings().applyStoredAppearance();
    kvFollowThemeWithApplicationPalette();
    // Closing the window keeps Korvane watching the disk unless both watching and the tray are off.
    application::installQuitRule(defaults, model.settings());

    MainWindow window(model.features());
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::bringForward);
    window.show();
    return QApplication::exec();
}
