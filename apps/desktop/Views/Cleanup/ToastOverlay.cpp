/*
 * Shows one toast card at a time along the bottom of a column and offers its move to an undo
 * stack. setToast swaps the card, whose clicks and expired countdown come back as signals that the
 * overlay re-emits with the receipt or toast ids, so the actual work happens outside. Undo
 * commands outlast their card: replacing a toast leaves them on the stack until they are undone or
 * found spent. Placement needs attachTo first, and is then repeated when the column resizes, the
 * layout changes or the marked neighbours do.
 */
#include "Views/Cleanup/ToastOverlay.hpp"

#include "Models/QtText.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVToastClearance.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

QStringList idsOf(const std::vector<std::string>& ids)
{
    QStringList list;
    for (const auto& id : ids) list << q(id);
    return list;
}

QStringList receiptIDs(const CleanupToast& toast)
{
    QStringList list;
    for (const auto& receipt : toast.receipts) list << q(receipt.id);
    return list;
}

// Width of the visible card; the widget itself may reach 600 + 8 + 8 = 616, because the shadow is
// painted inside it.
constexpr int maximumCardWidth = 600;
// Caps the title's minimum width, not its width: a title measuring 200 gets a minimum of 201 and
// stays on one line, one measuring 500 gets 320 and may wrap.
constexpr int maximumTitleWidth = 320;
// Larger below than above, since the shadow is drawn shifted down by 2.
const QMargins shadowRoom(8, 6, 8, 10);

// Undoing hands the ids to the overlay once; the command then leaves the stack (no redo).
// A spent one is dropped quietly.
class PutBackCommand : public QUndoCommand {
public:
    // topMove recognises this class by the number before it casts, so no other command pushed on
    // the same stack may use it.
    static constexpr int commandID = 0x4b56;
    PutBackCommand(QPointer<ToastOverlay> overlay, QStringList ids, std::function<void(const QStringList&)> undo)
        : QUndoCommand(QString::fromUtf8(ToastCardPresentation::undoActionName)), overlay_(std::move(overlay)),
          ids_(std::move(ids)), undo_(std::move(undo))
    {
    }

    int id() const override { return commandID; }
    // Never merged: each move is undone on its own.
    bool mergeWith(const QUndoCommand*) override { return false; }
    // QUndoStack::push calls redo at once, and by then the move has already happened, so there is
    // nothing to do.
    void redo() override {}
    void undo() override
    {
        // Tells QUndoStack to delete the command once undo returns, instead of keeping it for
        // redo. The callback still runs inside QUndoStack::undo, with the command on the stack.
        setObsolete(true);
        if (overlay_ && !quiet_) undo_(ids_);
    }

    const QStringList& receiptIDs() const { return ids_; }
    void setQuiet() { quiet_ = true; }

private:
    // The stack can outlive the overlay, and undo_ holds a plain pointer to it; this guarded
    // pointer turns null with the overlay and stops the call.
    QPointer<ToastOverlay> overlay_;
    QStringList ids_;
    // Set when the command is only to leave the stack; undo then skips the callback but still
    // marks itself obsolete.
    bool quiet_ = false;
    std::function<void(const QStringList&)> undo_;
};

} // namespace

ToastDismissButton::ToastDismissButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    const QString title = QString::fromUtf8(ToastCardPresentation::dismissTitle);
    setToolTip(title);
    setAccessibleName(title);
    setObjectName(QStringLiteral("toast-dismiss"));
    kvFollowTheme(this);
}

void ToastDismissButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setBrush(kvColor(underMouse() ? KVSystemColor::fill : KVSystemColor::tertiaryFill));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    // Leaves 8 on each side, so the symbol gets 12 by 12 of the 28 by 28 button.
    kvDrawSymbol(painter, bounds.adjusted(8, 8, -8, -8), QStringLiteral("xmark"), kvColor(KVSystemColor::secondaryLabel));
    if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, bounds, bounds.width() / 2);
}

// Limits clicks to the painted circle. With a centre of (14, 14) and a radius of 14, a press at
// (0, 0) is about 19.8 away and does not count.
bool ToastDismissButton::hitButton(const QPoint& position) const
{
    const QPointF centre = QRectF(rect()).center();
    return std::hypot(position.x() - centre.x(), position.y() - centre.y()) <= width() / 2.0;
}

ToastCard::ToastCard(const CleanupToast& toast, TimerFactory& timers, QWidget* parent)
    : QWidget(parent), toast_(toast), presentation_(toast), dismiss_(new ToastDismissButton(this))
{
    setObjectName(QStringLiteral("toast-card"));
    setAttribute(Qt::WA_Hover);
    setMaximumWidth(maximumCardWidth + shadowRoom.left() + shadowRoom.right());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* title = new PlainLabel(q(toast.title), kvSystemFont(KVTextStyle::headline, QFont::DemiBold),
                                 KVSystemColor::label, this);
    title->setObjectName(QStringLiteral("toast-title"));
    title->setWordWrap(true);
    // The title on one line up to a limit; longer ones wrap.
    title->setMinimumWidth(std::min(title->fontMetrics().horizontalAdvance(title->text()) + 1, maximumTitleWidth));
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title);
    if (toast.subtitle) {
        auto* subtitle = new PlainLabel(q(*toast.subtitle), kvSystemFont(KVTextStyle::subheadline),
                                        KVSystemColor::secondaryLabel, this);
        subtitle->setObjectName(QStringLiteral("toast-subtitle"));
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
    }

    auto* layout = new QHBoxLayout(this);
    // The card's own padding plus the room its shadow takes.
    layout->setContentsMargins(16 + shadowRoom.left(), 12 + shadowRoom.top(), 16 + shadowRoom.right(),
                               12 + shadowRoom.bottom());
    layout->setSpacing(12);
    auto* icon = new KVSymbolView(q(presentation_.systemImage), KVColor::accent, 24, this);
    icon->setObjectName(QStringLiteral("toast-icon"));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    // The button exists only when offered, so putBack_ can stay null for the card's whole life.
    if (presentation_.offersPutBack) {
        putBack_ = new KVButton(QString::fromUtf8(ToastCardPresentation::putBackTitle), KVButton::Style::bordered, {},
                                this);
        putBack_->setObjectName(QStringLiteral("toast-put-back"));
        putBack_->setToolTip(QString::fromUtf8(ToastCardPresentation::putBackHelp));
        // The button never gets narrower than its label needs; in a tight space the wrapping texts
        // give way instead.
        putBack_->setMinimumWidth(putBack_->sizeHint().width());
        connect(putBack_, &QAbstractButton::clicked, this, &ToastCard::putBackClicked);
        layout->addWidget(putBack_, 0, Qt::AlignVCenter);
    }
    if (presentation_.offersShowInTrash) {
        showInTrash_ = new KVButton(QString::fromUtf8(ToastCardPresentation::showInTrashTitle),
                                    KVButton::Style::bordered, {}, this);
        showInTrash_->setObjectName(QStringLiteral("toast-show-in-trash"));
        showInTrash_->setToolTip(QString::fromUtf8(ToastCardPresentation::showInTrashHelp));
        showInTrash_->setMinimumWidth(showInTrash_->sizeHint().width());
        connect(showInTrash_, &QAbstractButton::clicked, this, &ToastCard::showInTrashClicked);
        layout->addWidget(showInTrash_, 0, Qt::AlignVCenter);
    }
    connect(dismiss_, &QAbstractButton::clicked, this, &ToastCard::dismissClicked);
    layout->addWidget(dismiss_, 0, Qt::AlignVCenter);

    setAccessibleName(q(toast.title));
    if (toast.subtitle) setAccessibleDescription(q(*toast.subtitle));
    kvFollowTheme(this);
    // Starts the countdown as soon as the card is built. The card holds the timer in countdown_
    // and ends it by resetting that member.
    countdown_ = timers.repeating(ToastLinger::tickSeconds, this, [this] { tick(); });
}

void ToastCard::setPutBackBlocked(bool blocked)
{
    if (putBack_) putBack_->setEnabled(!blocked);
}

QSize ToastCard::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return {std::min(hint.width(), maximumCardWidth + shadowRoom.left() + shadowRoom.right()), hint.height()};
}

// Lets the overlay end the countdown of a card that is replaced but not deleted yet.
void ToastCard::stop()
{
    countdown_.reset();
}

// The visible card without the shadow's margin.
QRect ToastCard::cardRect() const
{
    return rect().marginsRemoved(shadowRoom);
}

bool ToastCard::holdsFocus() const
{
    const QWidget* focused = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, hence the separate comparison.
    return focused && (focused == this || isAncestorOf(focused));
}

void ToastCard::tick()
{
    // After the time is up further ticks do nothing, so lingered is emitted at most once.
    if (linger_.isOver()) return;
    // Someone reading it, by pointer or by keyboard, keeps it up.
    if (linger_.tick(isHovering_ || holdsFocus())) {
        // Stopped before the signal, because a receiver may replace this card in response. The
        // card survives that, as the overlay deletes it through deleteLater.
        countdown_.reset();
        emit lingered();
    }
}

void ToastCard::enterEvent(QEnterEvent* event)
{
    // Qt sends no leave event to a parent when the pointer moves onto its child, so hovering over
    // the card's buttons still counts.
    isHovering_ = true;
    QWidget::enterEvent(event);
}

void ToastCard::leaveEvent(QEvent* event)
{
    isHovering_ = false;
    QWidget::leaveEvent(event);
}

void ToastCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(cardRect());
    const QPainterPath shape = kvRoundedRect(bounds, 18);
    if (!KVTheme::shared().reduceTransparency()) kvDrawShadow(painter, shape, QColor(0, 0, 0, 40), 5, {0, 2});
    painter.fillPath(shape, kvColor(KVSystemColor::barMaterial));
    painter.setPen(QPen(kvColor(KVSystemColor::separator), 1));
    // Inset by half the pen width so that the 1 wide line falls inside the shape; the radius
    // shrinks along with it, from 18 to 17.5.
    painter.drawPath(kvRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 17.5));
}

ToastOverlay::ToastOverlay(std::shared_ptr<TimerFactory> timers, QUndoStack* undoStack, QWidget* parent)
    : QWidget(parent), timers_(std::move(timers)), undoStack_(undoStack)
{
    setObjectName(QStringLiteral("toast-overlay"));
    auto* layout = new QHBoxLayout(this);
    // Subtracts the shadow's room so that the visible card, not its widget, sits 24 from the sides
    // and 16 from the bottom: the margins come out as 16 and 6.
    layout->setContentsMargins(24 - shadowRoom.left(), 0, 24 - shadowRoom.right(), 16 - shadowRoom.bottom());
    layout->setSpacing(0);
    // setToast inserts the card at index 1 and relies on exactly these two stretches being there.
    layout->addStretch(1);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Once the marked column has settled where it shows or hides.
    connect(&KVToastClearance::shared(), &KVToastClearance::changed, this, &ToastOverlay::place, Qt::QueuedConnection);
    hide();
}

void ToastOverlay::setToast(const std::optional<CleanupToast>& toast)
{
    // The same toast again keeps its card, so its countdown does not start over and no second undo
    // command is pushed.
    if (card_ && toast && card_->toast().id == toast->id) return;
    if (card_) {
        // Its countdown goes with it and dismisses nothing. The card may be inside its own
        // click or tick, so it goes once the event loop is back.
        ToastCard* leaving = card_;
        card_ = nullptr;
        // Cut before anything else can fire, so that a late signal from the old card cannot
        // dismiss the toast that follows.
        leaving->disconnect(this);
        leaving->stop();
        // Takes the card out of the layout immediately, while deletion waits; the new card then
        // lands between the stretches again.
        leaving->setParent(nullptr);
        leaving->deleteLater();
    }
    if (!toast) {
        hide();
        return;
    }
    auto* card = new ToastCard(*toast, *timers_, this);
    card_ = card;
    // A new card starts unblocked, so the last known state is applied to it.
    card->setPutBackBlocked(putBackBlocked_);
    // Copied for the handlers below, since the toast reference may be gone by the time of a click.
    const QString id = q(toast->id);
    const QStringList ids = receiptIDs(*toast);
    connect(card, &ToastCard::putBackClicked, this, [this, ids] { emit putBackRequested(ids); });
    connect(card, &ToastCard::showInTrashClicked, this, [this, ids] { emit showInTrashRequested(ids); });
    connect(card, &ToastCard::dismissClicked, this, [this, id] { emit dismissRequested(id); });
    connect(card, &ToastCard::lingered, this, [this, id] { emit dismissRequested(id); });
    // Between the two stretches: as wide as the column allows, up to its maximum, centred.
    static_cast<QHBoxLayout*>(layout())->insertWidget(1, card, 1000, Qt::AlignBottom);
    show();
    registerUndo(card->presentation());
}

void ToastOverlay::setPutBackBlocked(bool blocked)
{
    putBackBlocked_ = blocked;
    if (card_) card_->setPutBackBlocked(blocked);
}

void ToastOverlay::registerUndo(const ToastCardPresentation& presentation)
{
    // Nothing is pushed without a stack, without an offer to put back, or without ids to hand
    // over.
    if (!undoStack_ || !presentation.offersPutBack || presentation.undoReceiptIDs.empty()) return;
    undoStack_->push(new PutBackCommand(this, idsOf(presentation.undoReceiptIDs),
                                        [this](const QStringList& ids) { emit undoRequested(ids); }));
}

namespace {

PutBackCommand* topMove(QUndoStack& stack)
{
    // index() is the position after the last command in effect, so with an index of 3 the next to
    // undo is command 2. At 0 there is nothing to undo.
    if (stack.index() <= 0) return nullptr;
    // The stack hands out const commands, but setQuiet has to change this one.
    auto* command = const_cast<QUndoCommand*>(stack.command(stack.index() - 1));
    return command && command->id() == PutBackCommand::commandID ? static_cast<PutBackCommand*>(command) : nullptr;
}

} // namespace

// Each quiet undo removes the top command, so the loop ends at a move that is not spent, at
// another kind of command or at an empty stack. With a live move under two spent ones, both go and
// the live one stays; a spent move below a live one waits until it reaches the top.
void ToastOverlay::dropSpentMoves(const SpentCheck& isSpent)
{
    if (!undoStack_) return;
    while (auto* move = topMove(*undoStack_)) {
        if (!isSpent(move->receiptIDs())) return;
        move->setQuiet();
        undoStack_->undo();
    }
}

// Returns true only if a move was really undone. Another kind of command on top is left in place
// and gives false.
bool ToastOverlay::undoLatestMove(const SpentCheck& isSpent)
{
    dropSpentMoves(isSpent);
    if (!undoStack_ || !topMove(*undoStack_)) return false;
    undoStack_->undo();
    return true;
}

// The column must not be null. The filter leaves the old column first, so its resizes no longer
// move the toast.
void ToastOverlay::attachTo(QWidget* column)
{
    if (column_) column_->removeEventFilter(this);
    column_ = column;
    setParent(column);
    column->installEventFilter(this);
    place();
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event still goes on to the column.
    if (watched == column_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return QWidget::eventFilter(watched, event);
}

bool ToastOverlay::event(QEvent* event)
{
    // The base class handles the event first, so place measures a layout that has already taken it
    // in.
    const bool handled = QWidget::event(event);
    if (column_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) place();
    return handled;
}

void ToastOverlay::place()
{
    if (!column_ || parentWidget() != column_) return;
    // The free width at the bottom of the column, beside the columns the toast keeps clear of; and
    // the top of those that are bars along the bottom, for a toast to rise above them.
    int left = 0;
    int right = column_->width();
    int bottom = column_->height();
    for (auto* other : column_->findChildren<QWidget*>()) {
        if (!KVToastClearance::keepsClear(other) || !other->isVisible()) continue;
        // Brought into the column's coordinates, as a marked widget may be nested at any depth.
        const QRect area(other->mapTo(column_.data(), QPoint(0, 0)), other->size());
        // Whatever ends in the upper half is far from the toast and is ignored.
        if (area.isEmpty() || area.bottom() < column_->height() / 2) continue;
        if (area.top() >= column_->height() / 2) bottom = std::min(bottom, area.top());
        if (area.right() < left || area.left() >= right) continue;
        // The side depends on where the centre lies in the strip still free. In a column 1000
        // wide, a panel over 0–239 sets left to 240. A bar across all of it has its centre at 499,
        // so left becomes 1000 and the strip shrinks to nothing, which leads to the rise above the
        // bar below.
        if (area.center().x() >= (left + right) / 2) right = std::max(left, area.left());
        else left = std::min(right, area.right() + 1);
    }
    // Brings the size hints up to date before they are measured.
    layout()->activate();
    const auto heightFor = [this](int width) { return hasHeightForWidth() ? heightForWidth(width) : sizeHint().height(); };
    // Too narrow beside them the card would cut its texts: it keeps its width across the whole
    // column and sits above their bars instead, where it can.
    const QMargins margins = layout()->contentsMargins();
    // Without a card this is 0, and as left never passes right, the branch below is not taken.
    const int needed = card_ ? card_->minimumSizeHint().width() + margins.left() + margins.right() : 0;
    // The last test makes sure the toast fits above the bars. With a strip of 300, 500 needed,
    // bars starting at 640 of 700 and a height of 80, it spans the column and its top is at 560.
    if (right - left < needed && bottom < column_->height() && bottom - heightFor(column_->width()) >= 0) {
        left = 0;
        right = column_->width();
    } else {
        // Beside its neighbours, or where it cannot rise above them, the toast stands on the
        // column's bottom edge and the bars' top no longer matters.
        bottom = column_->height();
    }
    const int width = right - left;
    const int height = heightFor(width);
    setGeometry(left, bottom - height, width, height);
    // Lays the card out at the new width now, because the mask below is cut from its geometry.
    layout()->activate();
    raise();
    // The strip is wider than the card: the rest of it lets the pointer through to the page.
    if (card_) setMask(QRegion(card_->geometry()));
    else clearMask();
}

} // namespace korvane::desktop
