/*
 * Builds the settings window: a fixed-size set of tabs whose controls write straight to the
 * settings objects and are redrawn from them. A control's handler calls a setter; the settings'
 * change signals then run refresh, which copies the stored state back into the controls, so the
 * settings stay the one source of truth. The folder rows have a path of their own, rebuilt by
 * refreshLocations when the scan's locations or its running state change. The build functions must
 * run before either refresh, because both use the widgets those functions create. Controls are
 * tied to refresh by object name as well as by pointer, so a toggle's name has to match in both
 * places.
 */
#include "Views/Settings/SettingsWindow.hpp"

#include "App/AppSettings.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "App/MenuCommands.hpp"
#include "Models/QtText.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVComboBox.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#ifndef KORVANE_BUILD
// Lets a build that passes no build string still compile, since buildAbout hands this macro to
// versionString either way.
#define KORVANE_BUILD ""
#endif

namespace korvane::desktop {

namespace {

using P = SettingsPresentation;

QIcon symbolIcon(const QString& name, const KVDynamicColor& color = KVSystemColor::label)
{
    return kvSymbolIcon(name, color, 3.0 / 32);
}

// The label has no parent until a layout or row takes it. Wrapping is on by default for prose; row
// titles and the elided folder path pass false to stay on one line.
KVText* text(const QString& value, const QFont& font, const KVDynamicColor& color = KVSystemColor::label, bool wrap = true)
{
    auto* label = new KVText(value, font, color);
    label->setWordWrap(wrap);
    return label;
}

KVText* caption(const QString& value) { return text(value, KVType::caption(), KVSystemColor::secondaryLabel); }

// A grouped section: a title, a rounded panel of rows split by hairlines, an optional footer.
class Section : public QWidget {
public:
    // An empty title adds no header at all, so the panel starts at the top edge, as on the About
    // tab. The footer layout is always created, and stays empty until addFooter is called.
    Section(const QString& title, QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        if (!title.isEmpty()) {
            auto* header = text(title, KVType::captionBold(), KVSystemColor::secondaryLabel, false);
            header->setObjectName(QStringLiteral("settings-section-title"));
            column->addWidget(header);
        }
        panel_ = new Panel(this);
        rows_ = new QVBoxLayout(panel_);
        rows_->setContentsMargins(12, 6, 12, 6);
        rows_->setSpacing(0);
        column->addWidget(panel_);
        footer_ = new QVBoxLayout;
        footer_->setContentsMargins(4, 0, 4, 0);
        footer_->setSpacing(4);
        column->addLayout(footer_);
    }

    // Puts a hairline before every row except the first, judged by what the layout already holds:
    // three rows added this way give five items, row, line, row, line, row. Anything added
    // directly through rows() counts too, so a row that follows it still gets its line.
    void addRow(QWidget* row)
    {
        if (rows_->count() > 0) rows_->addWidget(new Hairline(panel_));
        // A toggle arrives as a child of the section itself; this moves it into the panel that
        // draws behind the rows.
        row->setParent(panel_);
        row->setMinimumHeight(32);
        rows_->addWidget(row);
    }
    void addFooter(QWidget* footer) { footer_->addWidget(footer); }
    // For callers that must place a widget without a hairline or clear the rows again. They bypass
    // addRow, so separators and the minimum height are then up to them.
    QVBoxLayout* rows() const { return rows_; }
    QWidget* panel() const { return panel_; }

private:
    class Panel : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // A one-pixel pen is centred on its path, so half of it would fall outside the widget.
            // With the inset, a panel 100 wide has its outline running from 0.5 to 99.5 and the
            // stroke covers exactly 0 to 100.
            const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.fillPath(kvRoundedRect(bounds, 8), kvColor(KVSystemColor::quaternaryFill));
            painter.setPen(QPen(kvColor(KVSystemColor::separator), 1));
            painter.drawPath(kvRoundedRect(bounds, 8));
        }
    };
    class Hairline : public QWidget {
    public:
        explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kvColor(KVSystemColor::separator)); }
    };

    QWidget* panel_;
    QVBoxLayout* rows_;
    QVBoxLayout* footer_;
};

// A labelled row: the label at the leading edge, the control at the trailing one.
QWidget* labelledRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    // The stretch gives the label the spare width, which pushes the control to the trailing edge.
    line->addWidget(text(label, KVType::body(), KVSystemColor::label, false), 1);
    line->addWidget(control);
    // A picker is heard by its row's title (a KVComboBox reads it); a button keeps its own title.
    if (qobject_cast<QComboBox*>(control)) control->setAccessibleName(label);
    return row;
}

// A tab's form: sections stacked in a scrolled column, so a long folder list never grows the window.
QWidget* form(const std::vector<QWidget*>& sections)
{
    auto* scroll = kvScrollArea();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(18);
    for (auto* section : sections) column->addWidget(section);
    // Takes up the height left over, so a short form keeps its sections at the top instead of
    // spreading them out.
    column->addStretch(1);
    scroll->setWidget(content);
    // A Tab stop only while the form holds more than it shows, so the keyboard can scroll past the
    // last control; a form that fits adds no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The range is how far the content overflows the viewport: content 700 high in a viewport of
    // 500 gives 0 to 200 and a Tab stop, while content that fits gives 0 to 0 and none. It is
    // re-evaluated whenever rows come or go, such as when a folder is added.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [scroll](int minimum, int maximum) { scroll->setFocusPolicy(maximum > minimum ? Qt::StrongFocus : Qt::NoFocus); });
    return scroll;
}

} // namespace

// A click never changes the shown number by itself. It emits stepRequested with the proposed
// value, the window stores that in the settings, and the number moves when refresh calls setValue.
// If the settings keep the old value, the stepper keeps showing it.
ThresholdStepper::ThresholdStepper(const QString& label, SettingsPresentation::StepperRange range, QWidget* parent)
    : QWidget(parent), range_(range), valueText_(text({}, KVType::bodyMedium(), KVSystemColor::label, false)),
      down_(new QToolButton(this)), up_(new QToolButton(this))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    line->addWidget(text(label, KVType::body(), KVSystemColor::label, false), 1);
    valueText_->setTabularDigits(true);
    valueText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(valueText_);
    down_->setText(QStringLiteral("\u2212"));
    up_->setText(QStringLiteral("+"));
    // The buttons show bare signs, so the row's label goes into the spoken name: "Warn me below:
    // lower" cannot be confused with the same button in the "Act below" row.
    down_->setAccessibleName(label + QStringLiteral(": lower"));
    up_->setAccessibleName(label + QStringLiteral(": higher"));
    for (auto* button : {down_, up_}) {
        button->setFixedSize(28, 24);
        line->addWidget(button);
    }
    // value_ is read when the click happens, not when the connection is made, so each step starts
    // from the value last given to setValue.
    connect(down_, &QToolButton::clicked, this, [this] { emit stepRequested(P::stepped(value_, -1, range_)); });
    connect(up_, &QToolButton::clicked, this, [this] { emit stepRequested(P::stepped(value_, 1, range_)); });
}

// Emits nothing, so refresh can call it without setting off another write to the settings. Each
// button is disabled when no step is possible in its direction, which means a click cannot ask for
// a value beyond the range.
void ThresholdStepper::setValue(double value)
{
    value_ = value;
    valueText_->setText(q(P::thresholdText(value)));
    down_->setEnabled(P::canStep(value, -1, range_));
    up_->setEnabled(P::canStep(value, 1, range_));
}

// Qt::Window makes this a window of its own even when a parent is given. The settings, scan,
// workspace and command objects are used by reference from the control handlers, so they must
// outlive the window.
SettingsWindow::SettingsWindow(AppSettings& settings, ScanFeature& scan, WorkspaceFeature& workspace,
                               MenuCommands& commands, AutoPruneReport autoPrune, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings), scan_(scan), workspace_(workspace), commands_(commands),
      autoPrune_(std::move(autoPrune)), tabs_(new QTabWidget(this))
{
    kvInstallStandardAccessibility();
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Korvane Settings"));
    // The size never follows the content; each tab's form scrolls instead.
    setFixedSize(fixedSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    tabs_->setDocumentMode(true);
    tabs_->setIconSize(QSize(16, 16));
    layout->addWidget(tabs_);

    // Braced initialisers run left to right, so the tabs are built in this order. It must agree
    // with P::tabs(), whose entry i labels page i, and with the Tab values, which showTab uses
    // directly as indexes.
    const std::vector<QWidget*> pages{buildGeneral(), buildDisk(), buildSafety(), buildAbout()};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& tab = P::tabs()[i];
        pages[i]->setObjectName(QStringLiteral("settings-tab-") + q(tab.label).toLower());
        // Heard by its tab's name while it is a Tab stop; the viewport follows the form's focus, so
        // a screen reader may read it too.
        pages[i]->setAccessibleName(q(tab.label));
        if (auto* scroll = qobject_cast<QScrollArea*>(pages[i])) scroll->viewport()->setAccessibleName(q(tab.label));
        tabs_->addTab(pages[i], symbolIcon(q(tab.symbol)), q(tab.label));
    }

    // A window manager may draw no title bar to close it by.
    auto* close = new QAction(this);
    // Escape goes in front of the platform's own close shortcuts and becomes the action's primary
    // one. It also means the window has a close key where the platform defines none.
    auto keys = QKeySequence::keyBindings(QKeySequence::Close);
    keys.prepend(QKeySequence(Qt::Key_Escape));
    close->setShortcuts(keys);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    // The loop variable has a single type, so every signal in the list must share one signature
    // and one class. That is why the CareSettings signals need a loop of their own.
    for (auto signal : {&AppSettings::appearanceChanged, &AppSettings::scanOnLaunchChanged,
                        &AppSettings::showsMenuBarExtraChanged, &AppSettings::watchesDiskChanged,
                        &AppSettings::opensAtLoginChanged, &AppSettings::loginItemProblemChanged,
                        &AppSettings::lowThresholdGBChanged, &AppSettings::criticalThresholdGBChanged,
                        &AppSettings::pinsFreeSpaceInMenuBarChanged})
        connect(&settings, signal, this, &SettingsWindow::refresh);
    // The terminal choice is an object of its own with its own signal, so the loop above does not
    // cover it.
    connect(&settings.terminal(), &TerminalChoice::terminalBundleIDChanged, this, &SettingsWindow::refresh);
    for (auto signal : {&CareSettings::autoPrunesChanged, &CareSettings::smartScanChanged,
                        &CareSettings::cleanupRemindersChanged, &CareSettings::showsCleanupBadgeChanged})
        connect(&settings.care(), signal, this, &SettingsWindow::refresh);
    // Kept apart from refresh so that flipping a switch does not tear down and rebuild the folder
    // rows.
    connect(&scan, &ScanFeature::locationsChanged, this, &SettingsWindow::refreshLocations);
    // The remove buttons are disabled during a scan, so the rows are rebuilt when one starts and
    // again when it ends.
    connect(&scan, &ScanFeature::isScanningChanged, this, &SettingsWindow::refreshLocations);
    // The signals report only later changes, so the first state has to be copied in here, before
    // the window is shown.
    refresh();
    refreshLocations();
}

void SettingsWindow::showTab(Tab tab) { tabs_->setCurrentIndex(tab); }

// Searches the whole window by object name and returns null for a name no checkbox has. refresh
// uses the result unchecked, so renaming a toggle means changing its name there too.
QCheckBox* SettingsWindow::toggle(const QString& name) const { return findChild<QCheckBox*>(name); }

// The name is the key toggle() looks up later. The box starts unchecked; refresh sets its real
// state.
QCheckBox* SettingsWindow::makeToggle(const QString& name, const QString& label, QWidget* parent)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    return box;
}

QWidget* SettingsWindow::buildGeneral()
{
    auto& settings = settings_;

    auto* appearance = new Section(QStringLiteral("Appearance"));
    appearance_ = new KVComboBox;
    appearance_->setObjectName(QStringLiteral("settings-appearance"));
    // The item order must match AppSettings::Appearance: the index is cast to that enum when the
    // user picks an entry, and the enum is cast back to an index in refresh.
    appearance_->addItems({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
    // activated is sent for a user's choice and not for setCurrentIndex, so refresh selecting an
    // entry does not write it back to the settings.
    connect(appearance_, &QComboBox::activated, this,
            [&settings](int index) { settings.setAppearance(static_cast<AppSettings::Appearance>(index)); });
    appearance->addRow(labelledRow(QStringLiteral("Appearance"), appearance_));

    auto* scanning = new Section(QStringLiteral("Scanning"));
    auto* scanOnLaunch = makeToggle(QStringLiteral("settings-scan-on-launch"), QStringLiteral("Scan on launch"), scanning);
    // clicked, unlike toggled, is not sent by setChecked. The toggles on every tab rely on this:
    // refresh can tick a box without calling the setter behind it.
    connect(scanOnLaunch, &QCheckBox::clicked, this, [&settings](bool on) { settings.setScanOnLaunch(on); });
    scanning->addRow(scanOnLaunch);

    auto* menuBar = new Section(q(P::traySectionTitle()));
    auto* extra = makeToggle(QStringLiteral("settings-menu-bar"), q(P::showsTrayIconTitle()), menuBar);
    connect(extra, &QCheckBox::clicked, this, [&settings](bool on) { settings.setShowsMenuBarExtra(on); });
    menuBar->addRow(extra);
    menuBar->addFooter(caption(QString::fromUtf8(P::trayFooter)));

    auto* terminal = new Section(QStringLiteral("Terminal"));
    terminal_ = new KVComboBox;
    terminal_->setObjectName(QStringLiteral("settings-terminal"));
    terminal_->setMinimumWidth(180);
    // The visible text is the display name; the stored choice is the bundle ID that
    // refreshTerminals attached to the entry as item data.
    connect(terminal_, &QComboBox::activated, this, [this, &settings](int index) {
        settings.terminal().setTerminalBundleID(terminal_->itemData(index).toString().toStdString());
    });
    terminal->addRow(labelledRow(QStringLiteral("Open terminal using"), terminal_));

    auto* locations = new Section(QStringLiteral("Locations"));
    // Keeps the panel and its layout, because the folder rows are not built here. refreshLocations
    // fills them and replaces them later.
    locations_ = locations->panel();
    locations_->setObjectName(QStringLiteral("settings-locations"));
    locationRows_ = locations->rows();
    auto* footer = new QWidget;
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(caption(QString::fromUtf8(P::locationsFooter)), 1);
    auto* add = new KVButton(QStringLiteral("Add Folder…"), KVButton::Style::bordered, [this] { scan_.chooseAdditionalLocations(); },
                             footer);
    add->setObjectName(QStringLiteral("settings-add-folder"));
    line->addWidget(add);
    locations->addFooter(footer);

    refreshTerminals();
    return form({appearance, scanning, menuBar, terminal, locations});
}

// Refills the list from scratch on each refresh and then selects the stored choice by bundle ID,
// so the selection does not depend on the order or number of entries.
void SettingsWindow::refreshTerminals()
{
    // Clearing and refilling moves the current index several times; blocking keeps those passing
    // changes from being signalled.
    const QSignalBlocker blocker(terminal_);
    terminal_->clear();
    const auto installed = settings_.terminal().installedTerminals();
    // Adding the first entry to an empty combo box selects it. The setCurrentIndex at the end must
    // therefore come after this loop: findData gives -1 for an ID that is not listed, which
    // removes that automatic selection.
    for (const auto& entry : installed) terminal_->addItem(q(entry.displayName), q(entry.bundleID));
    terminal_->setPlaceholderText(installed.empty() ? QStringLiteral("No terminal found") : QString());
    // Nothing to choose: no Tab stop that a screen reader would read as blank.
    terminal_->setEnabled(!installed.empty());
    // A stored choice that is not installed shows no entry and stays stored.
    terminal_->setCurrentIndex(terminal_->findData(q(settings_.terminal().terminalBundleID())));
}

// Drops every row and builds one per location, so it can run at any time and as often as needed.
// No row state survives a call, including keyboard focus on one of its buttons.
void SettingsWindow::refreshLocations()
{
    // takeAt hands over the layout item, which is deleted below, and returns null once the layout
    // is empty. Deleting the item does not delete its widget, so the widget needs its own handling
    // first.
    while (auto* item = locationRows_->takeAt(0)) {
        // Later, since the click that removed a folder may still be running in its row.
        if (auto* widget = item->widget()) {
            widget->hide();
            // deleteLater leaves the old row alive until control returns to the event loop.
            // Detaching it now takes it out of the panel at once, so a lookup by name finds the
            // new settings-location-0 and not the old one.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const auto locations = scan_.locations();
    // The last folder cannot be removed: with two folders both buttons work, and once one is gone
    // the other's is disabled.
    const bool canRemove = locations.size() > 1;
    const bool scanning = scan_.isScanning();
    int index = 0;
    for (const auto& location : locations) {
        if (index > 0) {
            // Rows added to this layout directly get no line from Section::addRow, so the
            // separator is made here, before each row but the first.
            auto* hairline = new QFrame;
            hairline->setFrameShape(QFrame::HLine);
            hairline->setFixedHeight(1);
            locationRows_->addWidget(hairline);
        }
        auto* row = new QWidget(locations_);
        // The increment does double duty: it numbers the rows from 0 and makes the next pass see
        // an index above 0 and add its separator.
        row->setObjectName(QStringLiteral("settings-location-%1").arg(index++));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(8);
        // A picture beside the path, nothing to press: no control a reader or Tab stops at.
        auto* icon = new KVSymbolView(QStringLiteral("folder"), KVSystemColor::secondaryLabel, 16, row);
        icon->setObjectName(QStringLiteral("settings-location-icon"));
        line->addWidget(icon);
        auto* label = text(q(P::locationLabel(location, scan_.home())), KVType::body(), KVSystemColor::label, false);
        label->setObjectName(QStringLiteral("settings-location-label"));
        // Shortens a long path in the middle, so both its start and the folder's own name stay
        // readable.
        label->setElideMode(Qt::ElideMiddle);
        line->addWidget(label, 1);
        // With an error code, a check that fails returns false instead of throwing, so a folder
        // whose state cannot be read is marked like a missing one. The check runs when the rows
        // are built, not continuously.
        std::error_code error;
        if (!std::filesystem::exists(location.path(), error)) {
            auto* missing = text(QStringLiteral("Not found"), KVType::caption(), KVColor::warning, false);
            missing->setObjectName(QStringLiteral("settings-location-missing"));
            line->addWidget(missing);
        }
        auto* reveal = new QToolButton(row);
        reveal->setObjectName(QStringLiteral("settings-location-reveal"));
        reveal->setAutoRaise(true);
        reveal->setIcon(symbolIcon(QStringLiteral("arrow.right.circle")));
        reveal->setToolTip(q(WorktreeScreenTexts::revealTitle()));
        reveal->setAccessibleName(q(P::revealAccessibleName(location)));
        // Selected in the file manager; a missing folder shows the nearest folder above it that exists.
        connect(reveal, &QToolButton::clicked, this, [this, location] {
            std::error_code error;
            // Climbs one parent at a time: for /home/me/dev/gone, where only /home/me exists, it
            // tries the folder, then /home/me/dev, and stops at /home/me. The has_relative_path
            // test ends the climb at the root, whose parent is itself.
            auto shown = std::filesystem::path(location.path());
            while (shown.has_relative_path() && !std::filesystem::exists(shown, error)) shown = shown.parent_path();
            workspace_.reveal({records::FileURL::directory(shown.string())});
        });
        line->addWidget(reveal);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("settings-location-remove"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("minus.circle")));
        remove->setToolTip(q(P::removeHelp(canRemove)));
        remove->setAccessibleName(q(P::removeAccessibleName(location)));
        // Needs both a second folder and no running scan; the rebuild on isScanningChanged enables
        // it again afterwards.
        remove->setEnabled(canRemove && !scanning);
        // The location is captured by copy, because the list it comes from is a local that is gone
        // by the time of a click.
        connect(remove, &QToolButton::clicked, this, [this, location] { scan_.removeLocation(location); });
        line->addWidget(remove);
        locationRows_->addWidget(row);
    }
}

// Creates the controls without values. Which of them are usable depends on the watch switch and on
// smart scan, and refresh decides that.
QWidget* SettingsWindow::buildDisk()
{
    auto& settings = settings_;

    auto* watch = new Section(QStringLiteral("Watch"));
    auto* watches = makeToggle(QStringLiteral("settings-watches-disk"),
                               QStringLiteral("Watch free space and warn before the disk fills"), watch);
    connect(watches, &QCheckBox::clicked, this, [&settings](bool on) { settings.setWatchesDisk(on); });
    watch->addRow(watches);
    auto* login = makeToggle(QStringLiteral("settings-opens-at-login"), QStringLiteral("Open Korvane when I log in"), watch);
    connect(login, &QCheckBox::clicked, this, [&settings](bool on) { settings.setOpensAtLogin(on); });
    watch->addRow(login);
    loginProblem_ = text({}, KVType::caption(), KVColor::warning);
    loginProblem_->setObjectName(QStringLiteral("settings-login-problem"));
    // Shown only with a problem, so it sits under the switch without a hairline of its own.
    watch->rows()->addWidget(loginProblem_);
    watch->addFooter(caption(QString::fromUtf8(P::watchFooter)));

    auto* thresholds = new Section(QStringLiteral("Thresholds"));
    // The whole section is kept so that refresh can disable both steppers and the reset button in
    // one call.
    thresholds_ = thresholds;
    low_ = new ThresholdStepper(QStringLiteral("Warn me below"), P::lowRange);
    low_->setObjectName(QStringLiteral("settings-low-threshold"));
    // Completes the stepper's round trip: the setter's change signal runs refresh, which passes
    // the stored value back through setValue.
    connect(low_, &ThresholdStepper::stepRequested, this, [&settings](double value) { settings.setLowThresholdGB(value); });
    thresholds->addRow(low_);
    critical_ = new ThresholdStepper(QStringLiteral("Act below"), P::criticalRange);
    critical_->setObjectName(QStringLiteral("settings-critical-threshold"));
    connect(critical_, &ThresholdStepper::stepRequested, this,
            [&settings](double value) { settings.setCriticalThresholdGB(value); });
    thresholds->addRow(critical_);
    // Low first: a critical value above 20 is pulled down by it before it is set to 8.
    reset_ = new KVButton(QStringLiteral("Reset to defaults"), KVButton::Style::bordered, [&settings] {
        settings.setLowThresholdGB(P::defaultLowGB);
        settings.setCriticalThresholdGB(P::defaultCriticalGB);
    });
    reset_->setObjectName(QStringLiteral("settings-reset-thresholds"));
    auto* resetRow = new QWidget;
    auto* resetLine = new QHBoxLayout(resetRow);
    resetLine->setContentsMargins(0, 4, 0, 4);
    resetLine->addWidget(reset_);
    resetLine->addStretch(1);
    thresholds->addRow(resetRow);
    thresholds->addFooter(caption(QString::fromUtf8(P::thresholdsFooter)));

    auto* automatic = new Section(QStringLiteral("Automatic"));
    struct Row {
        const char* name;
        std::string label;
        std::function<void(bool)> set;
    };
    auto& care = settings.care();
    // One entry per switch: the object name, the label and the setter. Each name must also appear
    // in refresh, or the new switch would never show its stored value.
    const Row rows[] = {
        {"settings-auto-prunes", "Run safe cache prunes automatically when the disk is almost full",
         [&care](bool on) { care.setAutoPrunes(on); }},
        {"settings-pins-free-space", P::pinsFreeSpaceTitle(),
         [&settings](bool on) { settings.setPinsFreeSpaceInMenuBar(on); }},
        {"settings-smart-scan", "Measure my whole computer in the background", [&care](bool on) { care.setSmartScan(on); }},
        {"settings-cleanup-reminders", "Tell me when there's a lot that's safe to clean",
         [&care](bool on) { care.setCleanupReminders(on); }},
        {"settings-cleanup-badge", "Show what's safe to clean on the launcher icon",
         [&care](bool on) { care.setShowsCleanupBadge(on); }},
    };
    for (const auto& row : rows) {
        auto* box = makeToggle(QString::fromLatin1(row.name), q(row.label), automatic);
        // connect stores its own copy of the function, so the handlers outlive this local table.
        connect(box, &QCheckBox::clicked, this, row.set);
        automatic->addRow(box);
    }
    automatic->addFooter(caption(QString::fromUtf8(P::automaticFooter)));
    // Starts empty; refreshLastAutoPrune fills it or hides it.
    lastAutoPrune_ = caption({});
    lastAutoPrune_->setObjectName(QStringLiteral("settings-last-auto-prune"));
    automatic->addFooter(lastAutoPrune_);
    return form({watch, thresholds, automatic});
}

// Plain text taken from the presentation, with no setting behind it, so nothing here is touched by
// refresh.
QWidget* SettingsWindow::buildSafety()
{
    auto* never = new Section(QStringLiteral("Never touched"));
    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);
    // The lines share one widget added as a single row, so no hairlines are drawn between them.
    for (const auto& line : P::neverTouched()) column->addWidget(text(q(line), KVType::body()));
    never->addRow(lines);

    auto* cleaned = new Section(QStringLiteral("Cleaned only when safe"));
    auto* names = new QWidget;
    auto* namesColumn = new QVBoxLayout(names);
    namesColumn->setContentsMargins(0, 6, 0, 6);
    namesColumn->setSpacing(6);
    // The rule names are asked for by tier and not written out here, so the text follows whatever
    // ruleNames reports for that tier.
    auto* tierA = text(q(P::ruleNames(safety::GeneratedDataTier::dependenciesAndFrameworkCaches)), KVType::body());
    tierA->setObjectName(QStringLiteral("settings-tier-a"));
    namesColumn->addWidget(tierA);
    namesColumn->addWidget(text(QString::fromUtf8(P::alsoCleanedLine), KVType::body()));
    auto* tierB = text(q(P::ruleNames(safety::GeneratedDataTier::buildOutputs)), KVType::body(), KVSystemColor::secondaryLabel);
    tierB->setObjectName(QStringLiteral("settings-tier-b"));
    namesColumn->addWidget(tierB);
    cleaned->addRow(names);

    auto* before = new Section(QStringLiteral("Before anything changes"));
    auto* promise = text(QString::fromUtf8(P::beforeAnythingChanges), KVType::body());
    promise->setContentsMargins(0, 6, 0, 6);
    before->addRow(promise);
    return form({never, cleaned, before});
}

QWidget* SettingsWindow::buildAbout()
{
    // An empty title leaves out the section header.
    auto* identity = new Section({});
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    column->addWidget(new KorvaneMark(64, block), 0, Qt::AlignHCenter);
    auto* name = text(QStringLiteral("Korvane"), KVType::title(), KVSystemColor::label, false);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    auto* version =
        text(q(P::versionString(KORVANE_VERSION, KORVANE_BUILD)), KVType::caption(), KVSystemColor::secondaryLabel, false);
    version->setObjectName(QStringLiteral("settings-version"));
    version->setAlignment(Qt::AlignHCenter);
    column->addWidget(version);
    identity->addRow(block);

    // The system's package manager brings new versions; there is nothing to check or switch here.
    auto* updates = new Section(QStringLiteral("Updates"));
    auto* updatesText = text(QString::fromUtf8(P::updatesText), KVType::body());
    updatesText->setObjectName(QStringLiteral("settings-updates"));
    updates->addRow(updatesText);

    auto* feedback = new Section({});
    auto* send = new KVButton(QStringLiteral("Send Feedback…"), KVButton::Style::bordered,
                              [this] { commands_.trigger(MenuCommand::sendFeedback); });
    send->setObjectName(QStringLiteral("settings-send-feedback"));
    feedback->addRow(labelledRow(QString::fromUtf8(P::feedbackLabel), send));
    feedback->addFooter(caption(QString::fromUtf8(P::feedbackFooter)));

    auto* privacy = new Section({});
    privacy->addRow(text(QString::fromUtf8(P::privacyText), KVType::body(), KVSystemColor::secondaryLabel));
    return form({identity, updates, feedback, privacy});
}

// Copies the stored state into the controls and writes nothing back, so it can follow any change
// signal. Every control is set on each call, which matters because one setting can affect others:
// turning off watching also disables login, automatic prunes, the pinned free space and the
// thresholds.
void SettingsWindow::refresh()
{
    const auto& settings = settings_;
    {
        // Selecting the stored entry is not a user's choice, so the combo box is kept from
        // signalling it.
        const QSignalBlocker blocker(appearance_);
        appearance_->setCurrentIndex(static_cast<int>(settings.appearance()));
    }
    refreshTerminals();
    const bool watching = settings.watchesDisk();
    // Checked and enabled are separate on purpose: with watching off and automatic prunes stored
    // as on, the box stays ticked but greyed out, showing that the choice is kept.
    auto set = [this](const char* name, bool checked, bool enabled) {
        auto* box = toggle(QString::fromLatin1(name));
        box->setChecked(checked);
        box->setEnabled(enabled);
    };
    set("settings-scan-on-launch", settings.scanOnLaunch(), true);
    set("settings-menu-bar", settings.showsMenuBarExtra(), true);
    set("settings-watches-disk", watching, true);
    set("settings-opens-at-login", settings.opensAtLogin(), watching);
    set("settings-auto-prunes", settings.care().autoPrunes(), watching);
    set("settings-pins-free-space", settings.pinsFreeSpaceInMenuBar(), watching);
    set("settings-smart-scan", settings.care().smartScan(), true);
    set("settings-cleanup-reminders", settings.care().cleanupReminders(), settings.care().smartScan());
    set("settings-cleanup-badge", settings.care().showsCleanupBadge(), true);
    const auto& problem = settings.loginItemProblem();
    loginProblem_->setText(q(problem.value_or("")));
    // Hidden and not just emptied, so the row takes up no space when there is no problem.
    loginProblem_->setVisible(problem.has_value());
    // A disabled parent keeps its children disabled, even when setValue below enables a step
    // button. Once watching is on again, each button returns to the state setValue gave it, so one
    // at the end of its range stays disabled.
    thresholds_->setEnabled(watching);
    low_->setValue(settings.lowThresholdGB());
    critical_->setValue(settings.criticalThresholdGB());
    reset_->setEnabled(P::canResetThresholds(settings.lowThresholdGB(), settings.criticalThresholdGB()));
    refreshLastAutoPrune();
}

// lastRun may be an empty function, which is treated like a run that never happened: the line is
// hidden. now is called only when there is a run to date, so it must be set whenever lastRun can
// return one.
void SettingsWindow::refreshLastAutoPrune()
{
    const auto last = autoPrune_.lastRun ? autoPrune_.lastRun() : std::nullopt;
    lastAutoPrune_->setText(last ? q(P::lastAutoPruneLine(last->freedBytes, last->at, autoPrune_.now())) : QString());
    lastAutoPrune_->setVisible(last.has_value());
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    // "5 minutes ago" moves on while the window is closed.
    refreshLastAutoPrune();
    QWidget::showEvent(event);
}

} // namespace korvane::desktop
