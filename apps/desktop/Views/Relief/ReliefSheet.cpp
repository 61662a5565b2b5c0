/*
 * Shows the disk relief flow in a window-modal sheet with three views: choosing what to free, the
 * running steps and the finished result. The owner hands in a whole new state through setState and
 * rebuild turns it into widgets; clicks do not change the state but leave as signals, and the
 * answer comes back as the next state. While choosing, widgets are kept and updated in place,
 * whereas the running and finished views are built anew for each state. The busy flag blocks
 * closing, freeing and running a step again.
 */
#include "Views/Relief/ReliefSheet.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVLayout.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVDivider.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVKeyedRows.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVSheetFit.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/Relief/ReliefRows.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using P = ReliefSheetPresentation;
using Phase = ReliefSheetPhase;

// For the presentation's constants, which are UTF-8 char pointers; its std::string texts go
// through q instead.
QString us(const char* text) { return QString::fromUtf8(text); }

// The scroll area takes ownership of the content through setWidget, so the caller has just the
// returned widget to place.
QWidget* scrolling(QWidget* content)
{
    auto* scroll = kvScrollArea();
    scroll->viewport()->setAutoFillBackground(false);
    // No stop of its own: the keyboard scrolls it by moving among the controls it holds.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    // The page background shows through; setWidget would fill it.
    content->setAutoFillBackground(false);
    return scroll;
}

// Page content with the footer bar pinned below it, the footer's row inset 16 on every side.
QWidget* withFooter(QWidget* page, std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right)
{
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("relief-footer"));
    auto* layout = hbox(bar, 8, {16, 16, 16, 16});
    // Null entries are skipped, so a caller can pass an optional button as it is. A PlainLabel
    // gets the stretch, which gives a long note room to wrap. The test goes by the class name in
    // Qt's meta-object, so the string has to follow a renaming of the class or its namespace.
    for (auto* widget : left)
        if (widget) layout->addWidget(widget, widget->inherits("korvane::desktop::PlainLabel") ? 1 : 0);
    layout->addStretch(1);
    for (auto* widget : right)
        if (widget) layout->addWidget(widget);
    return kvBottomBar(page, bar);
}

// Takes no action, unlike the buttons in the rows: the caller connects clicked itself or leaves
// the button disabled.
KVButton* button(const char* title, KVButton::Style style, const QString& name)
{
    auto* result = new KVButton(us(title), style);
    result->setObjectName(name);
    result->setAccessibleName(us(title));
    return result;
}

// A filled circle with a drawn check or minus: the outcome mark of a finished run.
class OutcomeMark : public QWidget {
public:
    enum class Look { positive, warning, none };

    explicit OutcomeMark(Look look) : look_(look)
    {
        setFixedSize(64, 64);
        // The look is part of the object name, so the outcome on show can be told by a lookup
        // without reading the drawing.
        setObjectName(look == Look::positive  ? QStringLiteral("relief-outcome-checkmark")
                      : look == Look::warning ? QStringLiteral("relief-outcome-warning")
                                              : QStringLiteral("relief-outcome-minus"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = look_ == Look::positive  ? kvColor(KVKindColor::free)
                             : look_ == Look::warning ? kvColor(KVColor::warning)
                                                      : kvColor(KVSystemColor::secondaryLabel);
        QColor fill = color;
        // Scaled from the colour's own alpha: an opaque colour gives a fill at 0.18 and one at
        // half alpha a fill at 0.09, so the sign drawn in the full colour stands out on it.
        fill.setAlphaF(color.alphaF() * 0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (look_ == Look::positive) {
            QPolygonF check({QPointF(21, 33), QPointF(28.5, 40.5), QPointF(43, 25)});
            painter.drawPolyline(check);
        } else if (look_ == Look::warning) {
            painter.drawLine(QPointF(32, 20), QPointF(32, 36));
            painter.drawPoint(QPointF(32, 44));
        } else {
            painter.drawLine(QPointF(22, 32), QPointF(42, 32));
        }
    }

private:
    Look look_;
};

} // namespace

// Builds a first view from the default state, so content_ is set before the owner calls setState.
// layout_ has to exist before rebuild, which adds the view to it.
ReliefSheet::ReliefSheet(QWidget* parent) : KVReadingOrderDialog(parent)
{
    setObjectName(QStringLiteral("relief-sheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(us(P::title));
    setFixedWidth(640);
    setMinimumHeight(560);
    resize(640, 720);
    kvFitSheetToWindow(this, 720);
    auto* outer = vbox(this, 0);
    auto* holder = new QWidget();
    layout_ = vbox(holder, 0);
    outer->addWidget(new KVPageBackground(holder));
    rebuild();
}

// Replaces the state as a whole. Handlers read state_ when they run, so a click acts on the newest
// state and not on the one its button was built from.
void ReliefSheet::setState(ReliefSheetState state)
{
    state_ = std::move(state);
    rebuild();
}

// Escape, Not now, Done and the receipt link come through here. While busy the call does nothing,
// so the sheet stays until the work has ended; otherwise closeRequested goes out before the dialog
// is hidden.
void ReliefSheet::reject()
{
    if (state_.isBusy) return;
    emit closeRequested();
    QDialog::reject();
}

// A close of the window arrives as an event of its own and needs the same guard as reject:
// ignoring the event keeps the sheet open while busy.
void ReliefSheet::closeEvent(QCloseEvent* event)
{
    if (state_.isBusy) {
        event->ignore();
        return;
    }
    emit closeRequested();
    QDialog::closeEvent(event);
}

// Return without a modifier is handled here and kept from QDialog, which would look for a default
// among its push buttons. It clicks default_ when that is set and enabled. The event is accepted
// in either case, so with a disabled button, or in the running view, which sets none, nothing
// happens.
void ReliefSheet::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (default_ && default_->isEnabled()) default_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReliefSheet::rebuild()
{
    // A question left open is withdrawn when the new state no longer allows the deletion. The
    // rejection leads to the finished handler in askToDeleteFromTrash, which clears confirm_ and
    // sends nothing, because the permission is already gone from state_.
    if (confirm_ && !P::canDeleteFromTrash(state_)) confirm_->reject();
    // While choosing, the sheet keeps its widgets: a tick keeps the focus on its box.
    if (content_ && state_.phase == Phase::choosing && shownPhase_ == Phase::choosing) {
        // shownPhase_ tells what content_ was built for. The update in place is right only for a
        // choosing view that is on screen, since header_, page_, suggestions_ and free_ point into
        // it.
        updateChoosing();
        return;
    }
    shownPhase_ = state_.phase;
    // Cleared before the old view goes, because it points at a button in that view. choosingView
    // and finishedView set their own, and the running view leaves it empty.
    default_ = nullptr;
    if (content_) {
        // The old view may hold the button whose click got here: it goes once that returns.
        layout_->removeWidget(content_);
        content_->hide();
        // Taken out of the sheet at once, so a lookup by object name finds the new view's widgets
        // while the old ones wait to be deleted.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    switch (state_.phase) {
    case Phase::choosing: content_ = choosingView(); break;
    case Phase::running: content_ = runningView(); break;
    case Phase::finished: content_ = finishedView(); break;
    }
    layout_->addWidget(content_);
    // choosingView leaves the header and the page empty, so the first fill runs through the same
    // code as the later updates.
    if (state_.phase == Phase::choosing) updateChoosing();
}

// Builds the lasting frame of the choosing phase: two keyed parts that updateChoosing fills, and
// the footer. suggestions_ is cleared because an earlier list belonged to a view that is gone;
// choosingPage sets it again when there is something to list.
QWidget* ReliefSheet::choosingView()
{
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("relief-choosing"));
    auto* layout = vbox(view, 0);
    header_ = new KVKeyedPart();
    layout->addWidget(header_);
    layout->addWidget(new KVDivider());
    page_ = new KVKeyedPart();
    suggestions_ = nullptr;

    auto* notNow = button(P::notNowTitle, KVButton::Style::bordered, QStringLiteral("relief-not-now"));
    connect(notNow, &QAbstractButton::clicked, this, &ReliefSheet::reject);
    free_ = new KVButton({}, KVButton::Style::prominent);
    free_->setObjectName(QStringLiteral("relief-free"));
    connect(free_, &QAbstractButton::clicked, this, [this] {
        if (state_.isBusy) return;
        QStringList ids;
        // The choice is worked out at click time from the current state, so the request holds the
        // ticks as they are now and not as they were when the button was made.
        for (const auto& id : P::selection(state_.suggestions, state_.chosen)) ids << q(id);
        emit freeRequested(ids);
    });
    default_ = free_;
    layout->addWidget(withFooter(page_, {notNow}, {free_}), 1);
    return view;
}

QWidget* ReliefSheet::choosingHeader()
{
    // The drive, the disk's figures and, when it fills fast, when it is full.
    auto* header = new QWidget();
    auto* headerLayout = hbox(header, 12, {16, 16, 16, 16});
    const bool danger = P::driveIsDanger(state_.level);
    auto* drive = new KVSymbolView(q(P::driveSymbol(state_.level)), danger ? KVColor::danger : KVColor::warning, 30);
    drive->setObjectName(q("relief-drive-" + P::driveSymbol(state_.level)));
    headerLayout->addWidget(drive, 0, Qt::AlignTop);
    auto* texts = new QWidget();
    auto* textLayout = vbox(texts, 4);
    textLayout->addWidget(new KVText(us(P::title), KVFont::lexend(20, QFont::DemiBold), KVSystemColor::label));
    // Storage figures are optional: without them the header shows the title, and the fill warning
    // if there is one, and leaves no blank line.
    if (state_.storage) {
        auto* line = new KVText(q(P::storageLine(*state_.storage)), KVType::body(), KVSystemColor::secondaryLabel);
        line->setTabularDigits(true);
        line->setObjectName(QStringLiteral("relief-storage"));
        textLayout->addWidget(line);
    }
    if (const auto fullIn = P::fullInLine(state_.burnRate)) {
        auto* line = new QWidget();
        line->setObjectName(QStringLiteral("relief-full-in"));
        auto* lineLayout = hbox(line, 6);
        lineLayout->addWidget(new KVSymbolView(QStringLiteral("hourglass"), KVColor::danger, 12));
        lineLayout->addWidget(new KVText(q(*fullIn), KVType::meta(), KVColor::danger));
        lineLayout->addStretch(1);
        textLayout->addWidget(line);
    }
    headerLayout->addWidget(texts, 1);
    return header;
}

// Makes one of three pages: the list, a spinner while measuring goes on, or the empty text. The
// list is placed without rows, which updateChoosing adds right after. suggestions_ is reset first,
// because the former list goes away with the former page.
QWidget* ReliefSheet::choosingPage()
{
    suggestions_ = nullptr;
    // Suggestions win over measuring: with two found and more to come, the list is shown and
    // updateChoosing adds the waiting row at its end.
    if (!state_.suggestions.empty()) {
        suggestions_ = new KVList();
        suggestions_->setObjectName(QStringLiteral("relief-suggestions"));
        auto* holder = new QWidget();
        auto* holderLayout = vbox(holder, 0, {16, 12, 16, 12});
        holderLayout->addWidget(suggestions_);
        holderLayout->addStretch(1);
        return scrolling(holder);
    }
    auto* page = new QWidget();
    auto* pageLayout = vbox(page, 12);
    pageLayout->addStretch(1);
    if (state_.stillMeasuring) {
        auto* spinner = new ScanProgressRing(std::nullopt, 24, 3);
        pageLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* text = new KVText(us(P::lookingText), KVType::body(), KVSystemColor::secondaryLabel);
        text->setObjectName(QStringLiteral("relief-looking"));
        pageLayout->addWidget(text, 0, Qt::AlignHCenter);
    } else {
        auto* empty = new KVEmptyState(us(P::emptyTitle), QStringLiteral("checkmark.circle"), us(P::emptyDetail), std::nullopt, {});
        empty->setObjectName(QStringLiteral("relief-empty"));
        pageLayout->addWidget(empty, 0, Qt::AlignHCenter);
    }
    pageLayout->addStretch(1);
    return page;
}

// Brings the choosing view in line with state_ and keeps what has not changed. The order matters:
// page_->show can set or clear suggestions_ through choosingPage, so the rows are filled after it.
void ReliefSheet::updateChoosing()
{
    // The key holds what the header draws: the level, the storage line and the fill warning. A
    // value newly shown in choosingHeader has to join the key, or a change in it would leave the
    // old header standing. Missing storage counts as an empty line.
    header_->show(std::tuple{state_.level, state_.storage ? P::storageLine(*state_.storage) : std::string(), P::fullInLine(state_.burnRate)},
                  [this] { return choosingHeader(); });
    // The key is the kind of page and not its content: going from two suggestions to three keeps
    // kind 0, so the list and the focus in it stay and just the rows are synced. Losing the last
    // suggestion gives 1 or 2 and with it another page.
    const int pageKind = !state_.suggestions.empty() ? 0 : state_.stillMeasuring ? 1 : 2;
    page_->show(pageKind, [this] { return choosingPage(); });

    const auto selection = P::selection(state_.suggestions, state_.chosen);
    if (suggestions_) {
        // The row that says more is coming sits last, under an id no suggestion has.
        const std::string stillMeasuring(1, '\0');
        std::vector<std::string> ids;
        for (const auto& suggestion : state_.suggestions) ids.push_back(suggestion.id);
        if (state_.stillMeasuring) ids.push_back(stillMeasuring);
        // The rows copy these callbacks and keep them beyond this call, so they capture this and
        // nothing local. The toggle reads the busy flag at the time of the click, as a kept row
        // can outlast several states.
        const SuggestionActions actions{
            [this](const std::string& id) {
                if (!state_.isBusy) emit toggleRequested(q(id));
            },
            [this](const std::vector<std::string>& ids) {
                QStringList list;
                for (const auto& id : ids) list << q(id);
                emit reviewFoldersRequested(list);
            },
            [this](const std::string& id) { emit showTargetRequested(q(id)); },
        };
        // The list gets the ids in display order, a maker for a new row and an updater for the row
        // at an index. A suggestion starts as an empty KVKeyedPart that the updater fills, while
        // the waiting row is complete when made. Both lambdas refer to locals, so they must run
        // within this call.
        suggestions_->syncRows(
            ids,
            [&](const std::string& id) -> QWidget* {
                if (id != stillMeasuring) return new KVKeyedPart();
                auto* more = new QWidget();
                more->setObjectName(QStringLiteral("relief-still-measuring"));
                auto* moreLayout = hbox(more, 8, {0, 8, 0, 8});
                moreLayout->addWidget(new ScanProgressRing(std::nullopt, 14, 2));
                moreLayout->addWidget(new KVText(us(P::stillMeasuringText), KVType::meta(), KVSystemColor::secondaryLabel));
                moreLayout->addStretch(1);
                return more;
            },
            [&](QWidget* row, std::size_t i) {
                // The waiting row sits behind the last suggestion: with three suggestions it has
                // index 3 and stops here. It is not a KVKeyedPart, so it must not reach the cast
                // below.
                if (i >= state_.suggestions.size()) return;
                const auto& suggestion = state_.suggestions[i];
                const bool ticked = selection.contains(suggestion.id);
                // A suggestion that changed is drawn again; its tick follows the controller's in place.
                static_cast<KVKeyedPart*>(row)->show(suggestion, [&] { return suggestionRow(suggestion, ticked, actions); });
                // The tick is not part of the key, so a change of the choice alone leaves the row
                // standing and is applied here. A suggestion that cannot be ticked has no box, and
                // findChild then returns null.
                if (auto* tick = row->findChild<QCheckBox*>(q("relief-tick-" + suggestion.id))) tick->setChecked(ticked);
            });
    }

    const auto selected = ReliefPlanner::selectedBytes(state_.suggestions, selection);
    free_->setText(q(P::freeTitle(selected)));
    free_->setAccessibleName(free_->text());
    // The size decides and not the number of ticks: a choice that adds up to 0 bytes leaves the
    // button off. Return follows suit, since keyPressEvent checks isEnabled.
    free_->setEnabled(selected > 0 && !state_.isBusy);
}

// Built anew for each state of the run, so the figures are read once here and need no update code.
// It leaves default_ empty, so Return has nothing to click.
QWidget* ReliefSheet::runningView()
{
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("relief-running"));
    auto* layout = vbox(view, 0);

    auto* progress = new QWidget();
    auto* progressLayout = vbox(progress, 14, {32, 32, 32, 24});
    auto* ring = new ReliefProgressRing(P::fraction(state_.rows), q(byteText(state_.freedBytes)));
    ring->setObjectName(QStringLiteral("relief-progress"));
    ring->setAccessibleName(q(P::progressAccessibleLabel(state_.rows, state_.freedBytes)));
    progressLayout->addWidget(ring, 0, Qt::AlignHCenter);
    progressLayout->addWidget(new KVText(us(P::cleaningTitle), KVFont::lexend(20, QFont::DemiBold), KVSystemColor::label),
                              0, Qt::AlignHCenter);
    auto* step = new PlainLabel(q(P::stepLine(state_.rows)), KVType::body(), KVSystemColor::secondaryLabel);
    step->setObjectName(QStringLiteral("relief-step-line"));
    step->setWordWrap(true);
    step->setAlignment(Qt::AlignHCenter);
    step->setFixedWidth(440);
    // The text wraps at the fixed width of 440, so the height it needs at just that width is
    // reserved. Both numbers have to change together, or a long step line could be cut.
    step->setMinimumHeight(step->heightForWidth(440));
    progressLayout->addWidget(step, 0, Qt::AlignHCenter);
    layout->addWidget(progress);

    auto* list = new KVList();
    list->setObjectName(QStringLiteral("relief-steps"));
    for (const auto& row : state_.rows) list->addRow(stepRow(row));
    // Comes after the steps without being one of them: it is not in state_.rows and so has no
    // share in the ring's fraction or the step line.
    if (state_.opensLast) list->addRow(opensLastRow(q(*state_.opensLast), us(P::opensLastRunning)));
    auto* holder = new QWidget();
    auto* holderLayout = vbox(holder, 0, {24, 0, 24, 12});
    holderLayout->addWidget(list);
    holderLayout->addStretch(1);

    auto* note = new PlainLabel(us(P::runningFooter), KVType::meta(), KVSystemColor::secondaryLabel);
    note->setWordWrap(true);
    auto* done = button(P::doneTitle, KVButton::Style::bordered, QStringLiteral("relief-running-done"));
    // Disabled and left without a connection; finishedView makes its own Done button.
    done->setEnabled(false);
    layout->addWidget(withFooter(scrolling(holder), {note}, {done}), 1);
    return view;
}

// Puts the result together from top to bottom: outcome and headline, the disk before and after,
// the rows, the notes and the footer. The presentation sorts the steps into covered rows, problem
// rows and a line for the others, and hands the first two back as indices into state_.rows. Parts
// without data are left out.
QWidget* ReliefSheet::finishedView()
{
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("relief-finished"));
    auto* layout = vbox(view, 0);
    const auto& rows = state_.rows;

    auto* header = new QWidget();
    auto* headerLayout = hbox(header, 18, {28, 28, 28, 18});
    const int failed = P::failedSteps(rows);
    // A failure outranks the bytes: one failed step with 5 GB freed still shows the warning.
    // Without a failure, the freed and moved bytes decide between the check and the minus.
    headerLayout->addWidget(new OutcomeMark(failed > 0 ? OutcomeMark::Look::warning
                                            : P::outcomeIsPositive(state_.freedBytes, state_.movedBytes)
                                                ? OutcomeMark::Look::positive
                                                : OutcomeMark::Look::none));
    auto* texts = new QWidget();
    auto* textLayout = vbox(texts, 3);
    auto* headline = new KVText(q(P::headline(state_.freedBytes, state_.movedBytes, failed)),
                                KVFont::lexend(28, QFont::Bold), KVSystemColor::label);
    headline->setWordWrap(true);
    headline->setTabularDigits(true);
    headline->setObjectName(QStringLiteral("relief-headline"));
    textLayout->addWidget(headline);
    if (const auto detail = P::detail(state_.scannedVolume, state_.duration); !detail.empty()) {
        auto* line = new KVText(q(detail), KVType::body(), KVSystemColor::secondaryLabel);
        line->setTabularDigits(true);
        line->setObjectName(QStringLiteral("relief-detail"));
        textLayout->addWidget(line);
    }
    headerLayout->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addWidget(header);

    // The block reads scannedVolume and availableBefore as present, so showsBeforeAfter must be
    // false when either is missing. The free bytes of the scanned volume serve as the after
    // figure.
    if (P::showsBeforeAfter(state_)) {
        auto* holder = new QWidget();
        vbox(holder, 0, {24, 0, 24, 0})
            ->addWidget(beforeAfter(state_.scannedVolume->totalBytes, *state_.availableBefore,
                                    state_.scannedVolume->availableBytes, state_.freedBytes));
        layout->addWidget(holder);
    }

    auto* scrolled = new QWidget();
    auto* scrolledLayout = vbox(scrolled, 8, {24, 14, 24, 14});
    auto* list = new KVList();
    list->setObjectName(QStringLiteral("relief-outcome"));
    for (const auto index : P::coveredRows(rows)) {
        const auto& row = rows[index];
        const auto look = P::coveredLook(row);
        std::optional<QString> subtitle;
        // The outcome of the run comes first as the subtitle, the row's how text stands in for it,
        // and with neither the entry has no subtitle.
        if (const auto line = P::outcomeLine(row.status)) subtitle = q(*line);
        else if (row.how) subtitle = q(*row.how);
        // The last argument copies the row, although row is a reference into state_, so it can
        // build the covered items later without relying on state_.rows.
        auto* expandable = new ExpandableRow(q(row.title), subtitle, q(byteText(P::bytes(row.status))), look.color,
                                             q(look.symbol), [row] { return coveredItems(row); });
        expandable->setObjectName(q("relief-covered-" + row.id));
        list->addRow(expandable);
    }
    for (const auto index : P::problemRows(rows))
        list->addRow(problemRow(rows[index], state_.isBusy, [this](const std::string& id) {
            // The button is disabled while busy when the row is built; this test repeats the check
            // against the state at click time.
            if (!state_.isBusy) emit rerunRequested(q(id));
        }));
    if (state_.opensLast) list->addRow(opensLastRow(q(*state_.opensLast), us(P::opensLastFinished)));
    // An empty list is not shown. It never got a parent that would delete it, so it has to be
    // released by hand.
    if (list->rowCount() > 0) scrolledLayout->addWidget(list);
    else list->deleteLater();
    if (const auto other = P::otherStepsLine(rows)) {
        auto* line = new KVText(q(*other), KVType::meta(), KVSystemColor::secondaryLabel);
        line->setObjectName(QStringLiteral("relief-other-steps"));
        line->setContentsMargins(14, 0, 14, 0);
        scrolledLayout->addWidget(line);
    }
    scrolledLayout->addStretch(1);

    auto* notes = new QWidget();
    notes->setObjectName(QStringLiteral("relief-notes"));
    auto* notesLayout = vbox(notes, 8, {28, 0, 28, 12});
    // The line needs moved bytes, but the button beside it asks canDeleteFromTrash, which is
    // handed the whole state, so the line can stand with the button switched off.
    if (state_.movedBytes > 0) {
        auto* trash = new QWidget();
        auto* trashLayout = hbox(trash, 8);
        auto* line = new PlainLabel(q(P::trashLine(state_.movedBytes)), KVType::meta(), KVSystemColor::secondaryLabel);
        line->setObjectName(QStringLiteral("relief-trash-line"));
        line->setWordWrap(true);
        trashLayout->addWidget(line, 1);
        auto* remove = button(P::deleteFromTrashTitle, KVButton::Style::bordered, QStringLiteral("relief-delete-from-trash"));
        remove->setEnabled(P::canDeleteFromTrash(state_));
        connect(remove, &QAbstractButton::clicked, this, &ReliefSheet::askToDeleteFromTrash);
        trashLayout->addWidget(remove);
        notesLayout->addWidget(trash);
    }
    if (const auto note = P::runNote(rows)) {
        auto* line = new PlainLabel(q(*note), KVType::meta(), KVSystemColor::secondaryLabel);
        line->setObjectName(QStringLiteral("relief-run-note"));
        line->setWordWrap(true);
        notesLayout->addWidget(line);
    }
    if (P::showsDockerNote(rows, state_.dockerEngine)) {
        auto* line = new PlainLabel(us(P::dockerNote), KVType::meta(), KVSystemColor::secondaryLabel);
        line->setObjectName(QStringLiteral("relief-docker-note"));
        line->setWordWrap(true);
        notesLayout->addWidget(line);
    }

    auto* page = new QWidget();
    auto* pageLayout = vbox(page, 0);
    pageLayout->addWidget(scrolling(scrolled), 1);
    pageLayout->addWidget(notes);

    // Stays null without a receipt, and withFooter then skips it. The autopilot button works the
    // same way and is left out when autoPrunes is set.
    KVButton* receipt = nullptr;
    if (state_.receiptID) {
        receipt = button(P::receiptLinkTitle, KVButton::Style::borderless, QStringLiteral("relief-receipt"));
        receipt->setEnabled(!state_.isBusy);
        connect(receipt, &QAbstractButton::clicked, this, [this] {
            if (state_.isBusy || !state_.receiptID) return;
            // The id is copied before reject, because closeRequested could lead the owner to
            // change state_. The sheet closes first, and the receipt is asked for after that.
            const auto id = q(*state_.receiptID);
            reject();
            emit openReceiptRequested(id);
        });
    }
    KVButton* autopilot = nullptr;
    if (!state_.autoPrunes) {
        autopilot = button(P::turnOnAutopilotTitle, KVButton::Style::bordered, QStringLiteral("relief-turn-on-autopilot"));
        autopilot->setToolTip(us(P::turnOnAutopilotHelp));
        connect(autopilot, &QAbstractButton::clicked, this, &ReliefSheet::turnOnAutopilotRequested);
    }
    auto* done = button(P::doneTitle, KVButton::Style::prominent, QStringLiteral("relief-done"));
    done->setEnabled(!state_.isBusy);
    connect(done, &QAbstractButton::clicked, this, &ReliefSheet::reject);
    // Return closes the sheet from here on, unless Done is disabled because the state is busy.
    default_ = done;
    layout->addWidget(withFooter(page, {receipt}, {autopilot, done}), 1);
    return view;
}

void ReliefSheet::askToDeleteFromTrash()
{
    // A second click while the question is open is ignored, so there is at most one alert and
    // confirm_ points at it.
    if (!P::canDeleteFromTrash(state_) || confirm_) return;
    // Deleting from the Trash cannot be undone: it is asked first, and nothing is sent on Cancel.
    confirm_ = new KVAlert(us(P::deleteConfirmTitle), this);
    confirm_->setObjectName(QStringLiteral("relief-delete-confirm"));
    confirm_->setInformativeText(q(P::deleteConfirmMessage(state_.movedBytes)) + QStringLiteral("\n\n") +
                                 us(P::deleteConfirmDetail));
    // Cancel is the default: Return alone never deletes.
    auto* cancel = confirm_->addButton(us(P::cancelTitle), KVAlert::Role::cancel, true);
    cancel->setObjectName(QStringLiteral("relief-delete-confirm-cancel"));
    auto* remove = confirm_->addButton(us(P::deleteConfirmAction), KVAlert::Role::destructive);
    remove->setObjectName(QStringLiteral("relief-delete-confirm-delete"));
    // The alert is opened without blocking, so the answer arrives here. confirm_ is cleared before
    // the signal goes out: a state set in response then does not reject a box that is already
    // done, and a later click can ask again. The local pointer keeps the box within reach for
    // clickedButton, and its deletion is deferred because it is still sending this signal.
    connect(confirm_, &QDialog::finished, this, [this, remove] {
        auto* box = confirm_;
        confirm_ = nullptr;
        const bool confirmed = box->clickedButton() == remove;
        box->deleteLater();
        // The state may have changed while the question was open, so the permission is checked a
        // second time. A state that lost it sends nothing, even after a click on the delete
        // button.
        if (confirmed && P::canDeleteFromTrash(state_)) emit deleteFromTrashConfirmed();
    });
    // Opened after the handler is connected, and it returns at once, so the sheet can still
    // receive new states while the question stands.
    confirm_->open();
}

} // namespace korvane::desktop
