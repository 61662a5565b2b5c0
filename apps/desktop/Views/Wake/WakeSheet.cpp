/*
 * Builds the whole dialog once from the session's plan and afterwards only updates it. The
 * constructor makes the footer buttons and wires them to the feature's start() and cancel() or to
 * the dialog's own closing. From then on the feature's stateChanged and logChanged signals make
 * the sheet read the feature again. The sheet stores no copy of the state, so running(), which
 * blocks closing, asks the feature each time. Title, command and folder are read only at
 * construction, which ties a sheet to one session.
 */
#include "Views/Wake/WakeSheet.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVSheetFit.hpp"
#include "Views/DesignSystem/KVButton.hpp"

#include "App/WakeFeature.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/ShellQuoting.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVLiveLog.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/Inspector/CommandField.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using Button = WakeSheetPresentation::Button;


void tint(QWidget* widget, const KVDynamicColor& color)
{
    kvSetColor(widget, color);
}

} // namespace

// The log pointers start as null and are filled in the body, since the order in which child
// widgets are created matters here. The labels and the spinner are created early but get their
// place when they are added to the footer layout.
WakeSheet::WakeSheet(WakeFeature& wake, QWidget* parent)
    : KVReadingOrderDialog(parent), wake_(wake), log_(nullptr), liveLog_(nullptr), status_(new QLabel(this)),
      statusSymbol_(new KVSymbolView({}, KVSystemColor::secondaryLabel, 16, this)), spinner_(new QProgressBar(this))
{
    setObjectName("wake-sheet");
    setWindowModality(Qt::WindowModal);
    setFixedSize(620, 560);
    kvFitSheetToWindow(this, 560);
    setWindowTitle(q(WakeSheetPresentation::title(wake.projectName(), wake.isExact())));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 24, 24, 24);
    headerLayout->setSpacing(8);
    QFont titleFont = KVType::section();
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new QLabel(q(WakeSheetPresentation::title(wake.projectName(), wake.isExact())), header);
    title->setObjectName("wake-title");
    title->setTextFormat(Qt::PlainText);
    title->setFont(titleFont);
    auto* explanation = new QLabel(q(WakeSheetPresentation::explanation(wake.isExact())), header);
    explanation->setObjectName("wake-explanation");
    explanation->setWordWrap(true);
    explanation->setFont(KVType::meta());
    tint(explanation, KVSystemColor::secondaryLabel);
    const auto plan = wake.plan();
    // The field gets two forms of the command: the plan's display text and a POSIX-quoted one made
    // from the separate words. An executable "tool" with arguments "a b" and "c" becomes three
    // words, so the space inside "a b" is not taken for a separator.
    std::vector<std::string> words{plan.executable};
    words.insert(words.end(), plan.arguments.begin(), plan.arguments.end());
    auto* command = new CommandField(q(plan.displayCommand()), q(posixCommand(words)), {}, {}, header);
    auto* folder = new QLabel(q(korvaneCompactPath(plan.workingDirectory)), header);
    folder->setObjectName("wake-folder");
    folder->setTextFormat(Qt::PlainText);
    folder->setFont(kvPathFont());
    tint(folder, KVSystemColor::secondaryLabel);
    headerLayout->addWidget(title);
    headerLayout->addWidget(explanation);
    headerLayout->addWidget(command);
    headerLayout->addWidget(folder);
    column->addWidget(header);

    // Made after the header, so a screen reader walks the sheet, and the focus opens on it, top down.
    log_ = new QPlainTextEdit(this);
    liveLog_ = new KVLiveLog(log_);
    log_->setObjectName("wake-log");
    log_->setAccessibleName(q(WakeSheetPresentation::logName(plan.displayCommand())));
    log_->setReadOnly(true);
    log_->setMinimumHeight(220);
    log_->setFont(kvPathFont());
    log_->setPlaceholderText(q(WakeSheetPresentation::logPlaceholder()));
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->document()->setDocumentMargin(12);
    // The log lines up with the header's text above it, not with the sheet's edges.
    auto* logLayout = new QHBoxLayout;
    logLayout->setContentsMargins(24, 0, 24, 0);
    logLayout->addWidget(log_);
    column->addLayout(logLayout, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName("wake-footer");
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    footerLayout->setSpacing(8);
    // An equal minimum and maximum puts a QProgressBar into its busy mode, which shows activity
    // without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(16, 16);
    spinner_->setTextVisible(false);
    status_->setObjectName("wake-status");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    // Caps the wrapped status at two lines plus 2 pixels: with a line spacing of 16 that is 34. A
    // long failure text therefore can't squeeze the log above it.
    status_->setMaximumHeight(QFontMetrics(status_->font()).lineSpacing() * 2 + 2);
    footerLayout->addWidget(spinner_);
    footerLayout->addWidget(statusSymbol_);
    footerLayout->addWidget(status_);
    footerLayout->addStretch(1);
    // Every kind of button is created here, and stateChanged() only shows or hides them. The order
    // of this list is the order in the footer; buttons() repeats it, so the two lists must change
    // together. The map can't supply it, because it sorts by enum value.
    for (auto kind : {Button::cancel, Button::close, Button::tryAgain, Button::stop, Button::wake, Button::done}) {
        // The confirming buttons are the accent-filled ones; the others are plain bordered buttons.
        const bool confirms = kind == Button::wake || kind == Button::done;
        auto* button = new KVButton(q(WakeSheetPresentation::buttonTitle(kind, wake.isExact())),
                                    confirms ? KVButton::Style::prominent : KVButton::Style::bordered, {}, footer);
        buttons_[kind] = button;
        footerLayout->addWidget(button);
    }
    buttons_[Button::cancel]->setObjectName("wake-cancel");
    buttons_[Button::wake]->setObjectName("wake-start");
    buttons_[Button::stop]->setObjectName("wake-stop");
    buttons_[Button::done]->setObjectName("wake-done");
    buttons_[Button::close]->setObjectName("wake-close");
    buttons_[Button::tryAgain]->setObjectName("wake-try-again");
    connect(buttons_[Button::cancel], &QAbstractButton::clicked, this, &QDialog::reject);
    connect(buttons_[Button::close], &QAbstractButton::clicked, this, &QDialog::reject);
    connect(buttons_[Button::done], &QAbstractButton::clicked, this, &QDialog::accept);
    connect(buttons_[Button::wake], &QAbstractButton::clicked, this, [this] { wake_.start(); });
    connect(buttons_[Button::tryAgain], &QAbstractButton::clicked, this, [this] { wake_.start(); });
    // Stop only asks the feature to cancel. The sheet stays open and changes its buttons when the
    // feature reports a new state.
    connect(buttons_[Button::stop], &QAbstractButton::clicked, this, [this] { wake_.cancel(); });
    column->addWidget(footer);

    connect(&wake_, &WakeFeature::stateChanged, this, &WakeSheet::stateChanged);
    connect(&wake_, &WakeFeature::logChanged, this, &WakeSheet::logChanged);
    // The signals report later changes only, so the first state and log are pulled by hand. This
    // must come after the button loop, because stateChanged() walks buttons_, and after liveLog_
    // is made.
    stateChanged();
    liveLog_->setText(wake_.log());
}

// Waiting counts as running, so the sheet stays locked in both states. reject() and closeEvent()
// both rely on this answer.
bool WakeSheet::running() const
{
    const auto state = wake_.state();
    return state == WakeSheetPresentation::State::running || state == WakeSheetPresentation::State::waiting;
}

// Redraws the footer from the feature's state and failure. WakeSheetPresentation::footer() decides
// the text, the symbol, the spinner and the set of buttons; only the colour is chosen here, with
// states other than succeeded and failed sharing the secondary one.
void WakeSheet::stateChanged()
{
    const auto footer = WakeSheetPresentation::footer(wake_.state(), wake_.failure());
    spinner_->setVisible(footer.showsProgress);
    status_->setText(q(footer.status));
    status_->setVisible(!footer.status.empty());
    const auto state = wake_.state();
    const auto& color = state == WakeSheetPresentation::State::succeeded ? KVColor::active
                        : state == WakeSheetPresentation::State::failed  ? KVColor::warning
                                                                         : KVSystemColor::secondaryLabel;
    // Drawn from the theme when painted, so a switch of appearance reaches it too.
    statusSymbol_->setSymbol(q(footer.symbol), color);
    statusSymbol_->setVisible(!footer.symbol.empty());
    tint(status_, color);
    for (auto& [kind, button] : buttons_) {
        // A button missing from the footer's list is hidden, so one left over from the previous
        // state can't be clicked.
        const bool shown = std::find(footer.buttons.begin(), footer.buttons.end(), kind) != footer.buttons.end();
        button->setVisible(shown);
    }
}

void WakeSheet::logChanged() { liveLog_->setText(wake_.log()); }

std::vector<QAbstractButton*> WakeSheet::buttons() const
{
    std::vector<QAbstractButton*> shown;
    // isHidden() reads the button's own flag. isVisible() would be false for all of them while the
    // sheet itself is not yet on screen.
    for (auto kind : {Button::cancel, Button::close, Button::tryAgain, Button::stop, Button::wake, Button::done})
        if (!buttons_.at(kind)->isHidden()) shown.push_back(buttons_.at(kind));
    return shown;
}

// Returns the button whether it is shown or not; at() throws for a kind that the constructor
// didn't create.
KVButton* WakeSheet::button(Button button) const { return buttons_.at(button); }

// Handles both Return keys itself and leaves the rest to QDialog, where Escape ends in reject().
void WakeSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return is the default action of the state: Wake when ready, Done after success.
        for (const auto kind : {Button::wake, Button::done}) {
            KVButton* button = buttons_.at(kind);
            if (!button->isHidden() && button->isEnabled()) {
                button->click();
                // Stops after one click. Starting a wake can change the buttons during the click,
                // and the loop must not go on to press Done with the same key press.
                break;
            }
        }
        // Accepted even when neither button could be clicked, so that Return does nothing while
        // the command runs instead of reaching QDialog's default button handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Cancel, Close and Escape all arrive here. Returning without calling the base keeps the dialog
// open and finished unsent, so the session isn't closed under a running command.
void WakeSheet::reject()
{
    if (running()) return;
    QDialog::reject();
}

void WakeSheet::closeEvent(QCloseEvent* event)
{
    if (running()) {
        // Ignoring the event tells Qt to keep the window open. Otherwise the base class handles
        // the close by way of reject().
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace korvane::desktop
