/*
 * Draws one page for the current cleaning state (review, running, finished or failed) and swaps it
 * whole when the state changes. setState() stores the state and calls rebuild(), which picks the
 * page builder, puts its page in the layout and focuses the footer's default button. The log view
 * is a single widget, moved into whichever page shows it, so setLog() can be called in any state.
 * The buttons do no cleaning work themselves: they emit signals for the owner to act on.
 */
#include "Views/DeveloperData/DevDataCleanSheet.hpp"

#include "Models/QtText.hpp"
#include "Presentation/DevDataTexts.hpp"
#include "Presentation/RoomTexts.hpp"
#include "Views/DesignSystem/EvidenceRow.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVLiveLog.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/TrustSection.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Models/DisplayFunctions.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::desktop {

using Texts = DevDataSheetTexts;

namespace {

// Returns a widget with a margin-free vertical layout and hands the layout out through the
// pointer. With a null parent the caller has to put the widget in a layout or scroll area, which
// then gives it an owner.
QWidget* column(QWidget* parent, int spacing, QVBoxLayout** layout)
{
    auto* widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

} // namespace

// The initialisers run in the order the header declares the members, so log_ exists by the time
// liveLog_ is built on it. The plan stays fixed for the sheet's life; another cleaning needs
// another sheet.
DevDataCleanSheet::DevDataCleanSheet(DevDataCleaningPlan plan, QWidget* parent)
    : QWidget(parent), plan_(std::move(plan)), layout_(new QVBoxLayout(this)), log_(new QPlainTextEdit(this)),
      liveLog_(new KVLiveLog(log_))
{
    setObjectName("devdata-clean-sheet");
    setAccessibleName(q(plan_.title));
    setFixedWidth(600);
    setMinimumHeight(420);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    // The tools' output is shown as it came: plain text, never markup.
    log_->setObjectName("devdata-clean-log");
    log_->setReadOnly(true);
    // setReadOnly() resets these flags, so they are set after it. The keyboard flag lets the
    // output be selected without a mouse.
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono = kvPathFont();
    mono.setPointSizeF(kvSystemFont(KVTextStyle::caption).pointSizeF());
    log_->setFont(mono);
    log_->setPlaceholderText(Texts::emptyLog);
    log_->setAccessibleName("Log");
    log_->setMinimumHeight(200);
    log_->document()->setDocumentMargin(12);
    log_->setFrameShape(QFrame::NoFrame);
    // The style sheet holds the colour as plain numbers, which would not change with the theme, so
    // the callback reads the colour and writes the sheet anew.
    kvFollowTheme(log_, [log = log_] {
        const QColor fill = kvColor(KVSystemColor::quaternaryFill);
        log->setStyleSheet(QString("QPlainTextEdit { background: rgba(%1, %2, %3, %4); }")
                               .arg(fill.red())
                               .arg(fill.green())
                               .arg(fill.blue())
                               .arg(fill.alpha()));
    });
    // Stays hidden until a page claims it through logBox(); otherwise it would float over the
    // sheet outside any layout.
    log_->hide();
    rebuild();
}

// A state equal to the current one is dropped, because a rebuild would throw away the page along
// with its focus, scroll position and opened log. The check on current_ still lets a first page be
// built.
void DevDataCleanSheet::setState(const DevDataCleaningState& state)
{
    if (state == state_ && current_) return;
    state_ = state;
    rebuild();
}

// Passes on at most the last devDataCleaningLogLimit characters, so the newest output survives. A
// log ten characters over the limit loses its first ten; one exactly at the limit goes through
// whole.
void DevDataCleanSheet::setLog(const QString& log)
{
    liveLog_->setText(log.size() > devDataCleaningLogLimit ? log.right(devDataCleaningLogLimit) : log);
}

bool DevDataCleanSheet::isLogShown() const { return liveLog_->isCaughtUp(); }

// Replaces the page with a new one for state_. Pages are built from scratch, so whatever must
// outlive a state change has to be a member of the sheet and not a part of the page.
void DevDataCleanSheet::rebuild()
{
    // The log lives across the state views; keep it out of the one being replaced.
    log_->hide();
    log_->setParent(this);
    // Both pointers lead into the page about to go. The builder of the next page sets the ones it
    // has, and null then means that the page has no such button.
    defaultButton_ = nullptr;
    cancelButton_ = nullptr;
    if (current_) {
        layout_->removeWidget(current_);
        retire(current_);
    }
    // The last branch takes what is left, which is Failed. A new state type in the variant that
    // does not convert to Failed stops the build here until it gets a branch of its own.
    std::visit(
        [this](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, DevDataCleaningState::Review>) current_ = review(s);
            else if constexpr (std::is_same_v<S, DevDataCleaningState::Running>) current_ = running();
            else if constexpr (std::is_same_v<S, DevDataCleaningState::Finished>)
                current_ = finished(s.freedBytes, s.problem);
            else current_ = failed(s);
        },
        state_.value);
    layout_->addWidget(current_);
    current_->show();
    // Qt ignores setFocus() on a disabled widget, so a review whose run button is off gives it no
    // focus.
    if (defaultButton_) defaultButton_->setFocus();
}

// Lays out the bar with `leading` on the left and `trailing` on the right, in the given order,
// with the stretch between them. The buttons come in without a parent; adding them to the row
// makes them children of `content`. A null `leading` is skipped.
QWidget* DevDataCleanSheet::footer(const std::vector<QWidget*>& trailing, QWidget* leading)
{
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    if (leading) row->addWidget(leading);
    row->addStretch(1);
    for (auto* widget : trailing) row->addWidget(widget);
    auto* bar = new KVBottomBar(content);
    bar->setObjectName("devdata-clean-footer");
    return bar;
}

// Puts the four trust sections, in the order of the questions, into a scroll area and the footer
// below it, so the buttons stay in view however long the plan is. What may be clicked depends on
// the checking flag and the blocking reason.
QWidget* DevDataCleanSheet::review(const DevDataCleaningState::Review& state)
{
    const auto& blockingReason = state.blockingReason;
    auto* page = new QWidget(this);
    page->setObjectName("devdata-clean-review");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QVBoxLayout* form = nullptr;
    auto* body = column(nullptr, 18, &form);
    form->setContentsMargins(20, 20, 20, 20);

    QVBoxLayout* header = nullptr;
    auto* headerBox = column(body, 4, &header);
    auto* title = new KVText(q(plan_.title), kvSystemFont(KVTextStyle::title2, QFont::DemiBold), KVSystemColor::label);
    title->setObjectName("devdata-clean-title");
    title->setWordWrap(true);
    header->addWidget(title);
    auto* estimate = new KVText(q(Texts::estimateLine(plan_)), KVType::body(), KVSystemColor::secondaryLabel);
    estimate->setObjectName("devdata-clean-estimate");
    estimate->setWordWrap(true);
    header->addWidget(estimate);
    form->addWidget(headerBox);

    // What changes.
    QVBoxLayout* changes = nullptr;
    auto* changesBox = column(nullptr, 6, &changes);
    // Both limits matter: a short list ends at its own size, a long one at listedTrashItems. If
    // that were 5, a plan with 8 items would get five rows here.
    for (std::size_t i = 0; i < plan_.trashItems.size() && i < Texts::listedTrashItems; ++i) {
        const auto& item = plan_.trashItems[i];
        changes->addWidget(valueRow(q(item.name), q(byteText(item.freeableBytes)), changesBox));
    }
    if (auto more = Texts::moreItemsLine(plan_)) {
        auto* line = new KVText(q(*more), KVType::caption(), KVSystemColor::secondaryLabel, changesBox);
        line->setObjectName("devdata-clean-more");
        changes->addWidget(line);
    }
    for (const auto& command : plan_.commands)
        changes->addWidget(new CommandRow(q(Texts::shortened(command)), q(Texts::copiedText(command)), changesBox));
    const auto consequence = Texts::consequence(plan_);
    changes->addWidget(symbolLine(q(consequence.symbol), q(consequence.text), KVSystemColor::secondaryLabel,
                                  kvSystemFont(KVTextStyle::subheadline), changesBox, "devdata-clean-consequence", true));
    form->addWidget(new TrustSection(TrustQuestion::whatChanges, changesBox));

    // Why it's safe.
    QVBoxLayout* safe = nullptr;
    auto* safeBox = column(nullptr, 6, &safe);
    auto* whySafe = new EvidenceRow({SafetyEvidence::Kind::good, plan_.whySafe}, safeBox);
    whySafe->setObjectName("devdata-clean-why-safe");
    whySafe->setMarksCommands(true);
    safe->addWidget(whySafe);
    // A check in progress comes first, even if an earlier blocking reason is still set: its result
    // is about to be replaced. Next comes the reason, and the good row appears when there is
    // neither. The footer below uses the same two values.
    auto* guardRow = new EvidenceRow(state.checking  ? SafetyEvidence{SafetyEvidence::Kind::neutral, Texts::checkingRunning}
                                     : blockingReason ? SafetyEvidence{SafetyEvidence::Kind::warning, *blockingReason}
                                                      : SafetyEvidence{SafetyEvidence::Kind::good, Texts::nothingRunning},
                                     safeBox);
    guardRow->setObjectName("devdata-clean-guard");
    safe->addWidget(guardRow);
    form->addWidget(new TrustSection(TrustQuestion::whySafe, safeBox));

    QVBoxLayout* untouched = nullptr;
    auto* untouchedBox = column(nullptr, 6, &untouched);
    for (const auto& line : plan_.untouched) untouched->addWidget(new EvidenceRow({SafetyEvidence::Kind::good, line}));
    form->addWidget(new TrustSection(TrustQuestion::untouched, untouchedBox));

    auto* restore = new KVText(q(plan_.restore), KVType::body(), KVSystemColor::label);
    restore->setObjectName("devdata-clean-restore");
    restore->setWordWrap(true);
    restore->setMarksCommands(true);
    form->addWidget(new TrustSection(TrustQuestion::restore, restore));
    form->addStretch(1);

    auto* scroll = kvScrollArea(page);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // No stop of its own: the keyboard scrolls it by moving among the controls it holds.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Has to follow setWidget(), which turns background filling on for the widget it is given.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    cancelButton_ = new KVButton("Cancel", KVButton::Style::bordered, [this] { emit dismissRequested(); });
    cancelButton_->setObjectName("devdata-clean-cancel");
    std::vector<QWidget*> trailing;
    // Offered once a check has ended with a reason. While one is running, a second request would
    // add nothing.
    if (blockingReason && !state.checking) {
        auto* again = new KVButton("Check Again", KVButton::Style::bordered, [this] {
            if (std::holds_alternative<DevDataCleaningState::Review>(state_.value)) emit checkAgainRequested();
        });
        again->setObjectName("devdata-clean-check-again");
        trailing.push_back(again);
    }
    // The handler reads state_ at the moment of the click, not the values this page was built
    // with, so a click that lands after the state has moved on starts no run.
    auto* run = new KVButton(q(Texts::runTitle(plan_)), KVButton::Style::prominent, [this] {
        const auto* review = std::get_if<DevDataCleaningState::Review>(&state_.value);
        if (review && !review->blockingReason && !review->checking) emit runRequested();
    });
    run->setObjectName("devdata-clean-run");
    // Same condition as in the handler: no blocking reason and no check in progress.
    run->setEnabled(!blockingReason && !state.checking);
    trailing.push_back(run);
    defaultButton_ = run;
    outer->addWidget(footer(trailing, cancelButton_));
    return page;
}

// The footer is empty on purpose: a run offers nothing to press. Both button pointers stay null,
// so the key handler swallows Return and Escape without effect, in line with isDismissable().
QWidget* DevDataCleanSheet::running()
{
    auto* page = new QWidget(this);
    page->setObjectName("devdata-clean-running");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* head = new QWidget(page);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto* progress = new QProgressBar(head);
    // An equal minimum and maximum of zero makes Qt show a busy indicator, as no share of the work
    // is known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 6);
    row->addWidget(progress);
    auto* line = new KVText(q(Texts::runningLine(plan_)), kvSystemFont(KVTextStyle::headline, QFont::DemiBold),
                            KVSystemColor::label, head);
    line->setObjectName("devdata-clean-running-line");
    row->addWidget(line, 1);
    outer->addWidget(head);
    outer->addWidget(logBox(page), 1);
    outer->addWidget(footer({}));
    return page;
}

// Shows the outcome with the log folded away below it. `problem` is set when the run ended with
// something to report; it then gets a line of its own under the headline and detail.
QWidget* DevDataCleanSheet::finished(std::uint64_t freed, const std::optional<std::string>& problem)
{
    auto* page = new QWidget(this);
    page->setObjectName("devdata-clean-finished");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* result = new QWidget(page);
    auto* stack = new QVBoxLayout(result);
    stack->setContentsMargins(32, 32, 32, 32);
    stack->setSpacing(12);
    // The texts learn whether there was a problem, not what it was; its wording is added
    // separately below. The mark follows texts.warning, so symbol and headline come from one
    // decision.
    const auto texts = Texts::finished(plan_, freed, problem.has_value());
    auto* mark = texts.warning ? new KVSymbolView("exclamationmark.triangle.fill", KVColor::warning, 44, result)
                               : new KVSymbolView("checkmark.circle.fill", KVColor::active, 44, result);
    mark->setObjectName("devdata-clean-mark");
    stack->addWidget(mark, 0, Qt::AlignHCenter);
    QFont headlineFont = kvSystemFont(KVTextStyle::largeTitle, QFont::DemiBold);
    auto* headline = new KVText(q(texts.headline), headlineFont, KVSystemColor::label, result);
    headline->setObjectName("devdata-clean-headline");
    headline->setTabularDigits(true);
    headline->setAlignment(Qt::AlignHCenter);
    headline->setWordWrap(true);
    stack->addWidget(headline);
    auto* detail = new KVText(q(texts.detail), KVType::body(), KVSystemColor::secondaryLabel, result);
    detail->setObjectName("devdata-clean-detail");
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    stack->addWidget(detail);
    if (problem) {
        auto* warning = symbolLine("exclamationmark.triangle.fill", q(*problem), KVColor::warning,
                                   kvSystemFont(KVTextStyle::callout), result, "devdata-clean-problem");
        warning->setMaximumWidth(480);
        stack->addWidget(warning, 0, Qt::AlignHCenter);
    }
    outer->addWidget(result);

    auto* disclosure = new QToolButton(page);
    disclosure->setObjectName("devdata-clean-show-log");
    disclosure->setText("Show log");
    disclosure->setAccessibleName("Show log");
    disclosure->setCheckable(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    disclosure->setAutoRaise(true);
    auto* logHolder = new QWidget(page);
    auto* holderLayout = new QVBoxLayout(logHolder);
    holderLayout->setContentsMargins(16, 0, 16, 0);
    auto* box = logBox(logHolder);
    box->setMinimumHeight(160);
    box->setMaximumHeight(160);
    holderLayout->addWidget(box);
    // Matches the unchecked disclosure. logBox() has already shown the log, but a child of a
    // hidden holder stays out of sight until the holder appears.
    logHolder->setVisible(false);
    // Naming logHolder as the context ends the connection when that widget is destroyed, so the
    // lambda never touches a dead pointer to it.
    connect(disclosure, &QToolButton::toggled, logHolder, [disclosure, logHolder](bool on) {
        disclosure->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        logHolder->setVisible(on);
    });
    auto* disclosureRow = new QHBoxLayout();
    disclosureRow->setContentsMargins(16, 0, 16, 0);
    disclosureRow->addWidget(disclosure);
    disclosureRow->addStretch(1);
    outer->addLayout(disclosureRow);
    outer->addWidget(logHolder);
    outer->addStretch(1);
    outer->addSpacing(16);

    auto* done = new KVButton("Done", KVButton::Style::prominent, [this] { emit dismissRequested(); });
    done->setObjectName("devdata-clean-done");
    defaultButton_ = done;
    outer->addWidget(footer({done}));
    return page;
}

// Shows the reason with the log open below it, as the output is the best lead to what went wrong.
// Close is the default button; Free Space Now joins it on the left when the state says there was
// no room.
QWidget* DevDataCleanSheet::failed(const DevDataCleaningState::Failed& state)
{
    const auto& reason = state.reason;
    auto* page = new QWidget(this);
    page->setObjectName("devdata-clean-failed");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* warning = symbolLine("exclamationmark.triangle.fill", q(reason), KVColor::warning, KVType::body(), page,
                               "devdata-clean-reason");
    warning->setContentsMargins(16, 16, 16, 16);
    outer->addWidget(warning);
    outer->addWidget(logBox(page), 1);
    auto* close = new KVButton("Close", KVButton::Style::bordered, [this] { emit dismissRequested(); });
    close->setObjectName("devdata-clean-close");
    defaultButton_ = close;
    // Stays null for other failures, and footer() leaves a null leading widget out.
    KVButton* freeSpace = nullptr;
    if (state.noRoom) {
        // Nothing was recorded, so nothing ran: Free Space Now frees room first without a receipt.
        freeSpace = new KVButton(RoomTexts::freeSpaceNow, KVButton::Style::bordered, [this] { emit freeSpaceRequested(); });
        freeSpace->setObjectName("devdata-clean-free-space");
    }
    outer->addWidget(footer({close}, freeSpace));
    return page;
}

// Moves the one log view into `parent` and returns it for the caller to add to a layout. The
// show() is needed because setParent() hides a widget, and rebuild() has hidden it before.
QWidget* DevDataCleanSheet::logBox(QWidget* parent)
{
    log_->setParent(parent);
    log_->show();
    return log_;
}

void DevDataCleanSheet::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad arrives with KeypadModifier, so that counts as plain too.
    // Shift+Return does not and goes on to the base class.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        if (cancelButton_) cancelButton_->click();
        event->accept();
        return;
    }
    // Accepted even when the default button is missing or disabled, so Return on a blocked review
    // ends here and does not travel up to the parent.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (defaultButton_ && defaultButton_->isEnabled()) defaultButton_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}


} // namespace korvane::desktop
