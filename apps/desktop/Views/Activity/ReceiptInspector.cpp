/*
 * Draws one receipt as a scrolling column: its title and status, what changed, what was not
 * cleaned and the ways to restore it. setContent looks up the selected receipt, builds a whole new
 * page and swaps it into the scroll area, with a placeholder when there is nothing to show. What
 * appears and what is enabled is decided by the presentation object; the code here turns those
 * facts into widgets. The buttons change nothing themselves but emit signals with the receipt's or
 * the project's id.
 */
#include "Views/Activity/ReceiptInspector.hpp"

#include "Models/QtText.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVToastClearance.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

// A tool's message may carry a long id (Docker's 64-digit container ids) that has no place to
// break: a zero-width space after every 16 characters of a run lets it wrap in the narrow column,
// no piece of it longer than that (a first break only after 32 let a piece outgrow the column).
QString breakable(const QString& text)
{
    // A 64-digit id gets its breaks after characters 16, 32, 48 and 64. The count starts again at
    // each space, so a message of short words comes out unchanged.
    constexpr int piece = 16;
    QString out;
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        out += c;
        if (run > 0 && run % piece == 0) out += QChar(0x200B);
    }
    return out;
}

using Detail = ReceiptDetailPresentation;

class InspectorBackground : public QWidget {
public:
    InspectorBackground() { kvFollowTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kvColor(KVSystemColor::windowBackground));
        // A line one unit wide down the left edge, painted over the background, parts the column
        // from the list.
        painter.fillRect(QRectF(0, 0, 1, height()), kvColor(KVSystemColor::separator));
    }
};

// Installs the layout on the holder, so widgets added to it become the holder's children. The
// margins are cleared because Qt's style would otherwise add its own.
QVBoxLayout* vertical(QWidget* holder, int spacing)
{
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

KVText* secondaryText(const QString& text)
{
    auto* label = new KVText(text, kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel);
    label->setWordWrap(true);
    return label;
}

} // namespace

ReceiptInspector::ReceiptInspector(ActivityCalendar calendar, std::string home, QWidget* parent)
    : QWidget(parent), calendar_(std::move(calendar)), home_(std::move(home)), scroll_(kvScrollArea(this))
{
    setObjectName(QStringLiteral("activity-inspector"));
    // The frame around the receipt is no stop of its own: Tab goes to the controls inside it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // Limits for a holder that lets the column resize. The activity page sets a fixed width of 310
    // instead, which replaces both.
    setMinimumWidth(270);
    setMaximumWidth(400);
    // The scroll area is still empty at this first call, so the placeholder is built and not
    // skipped as unchanged.
    setContent({}, std::nullopt, {}, false);
}

// Called at every redraw, also when only the project or the busy state changed, so a receipt on
// show is rebuilt each time. Callers that care about the keyboard focus have to restore it
// themselves, as ActivityView does.
void ReceiptInspector::setContent(const std::vector<records::CleanupReceipt>& receipts,
                                  const std::optional<std::string>& selection,
                                  const std::map<std::string, records::ProjectRecord>& projects, bool busy)
{
    // Stays null both without a selection and when the selected id is not among the receipts; the
    // two look the same to the user.
    const records::CleanupReceipt* found = nullptr;
    if (selection)
        for (const auto& receipt : receipts)
            if (receipt.id == *selection) {
                found = &receipt;
                break;
            }
    // The placeholder never changes: kept, it keeps what a screen reader holds of it.
    if (!found && !shownID_ && scroll_->widget()) return;

    auto* page = new InspectorBackground();
    auto* layout = vertical(page, 0);
    layout->setContentsMargins(16, 16, 16, 16);
    if (found) {
        // Stays empty when the receipt's project is not known, and the detail is then drawn from
        // the receipt alone.
        std::optional<records::ProjectRecord> project;
        if (auto known = projects.find(found->projectID); known != projects.end()) project = known->second;
        layout->addWidget(detail(*found, project, busy));
        layout->addStretch(1);
        // Remembers that a receipt is on show, which makes the next call without one put the
        // placeholder back.
        shownID_ = found->id;
    } else {
        auto* placeholder = new KVEmptyState(QString::fromUtf8(Detail::noSelectionTitle),
                                             QString::fromUtf8(Detail::noSelectionSymbol),
                                             QString::fromUtf8(Detail::noSelectionDetail), std::nullopt, {});
        placeholder->setObjectName(QStringLiteral("activity-no-selection"));
        layout->addWidget(placeholder, 1);
        shownID_.reset();
    }
    // A new detail per selection, so nothing of the previous one carries over.
    // The old detail may be the one whose button is being pressed.
    if (auto* old = scroll_->takeWidget()) {
        // A page left in the scroll area would be deleted on the spot by setWidget. Taken out
        // first, it lives on until the event loop runs again.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The page goes in with its layout and contents complete, so the scroll area can size it from
    // them.
    scroll_->setWidget(page);
}

// Finds where the Tab key would first land inside the page. Null when the page holds no control
// that can take the focus.
QWidget* ReceiptInspector::firstControl() const
{
    QWidget* page = scroll_->widget();
    if (!page) return nullptr;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // page, and widgets outside the page are passed over.
    for (QWidget* next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (!page->isAncestorOf(next)) continue;
        // Visible to the page, not on the screen: a control counts even while the window or the
        // inspector is hidden, as long as nothing inside the page hides it.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(page)) return next;
    }
    return nullptr;
}

// Builds the form from top to bottom and returns it without a parent; setContent's layout takes it
// over.
QWidget* ReceiptInspector::detail(const records::CleanupReceipt& receipt,
                                  const std::optional<records::ProjectRecord>& project, bool busy)
{
    // Worked out once for this receipt, project and busy state. The form does not update itself,
    // so a change in any of them needs a new call to setContent.
    const Detail facts(receipt, project, home_, calendar_, busy);
    const QString id = q(receipt.id);
    auto* form = new QWidget();
    form->setObjectName(QStringLiteral("receipt-detail"));
    auto* sections = vertical(form, 18);

    // Header.
    auto* title = new KVText(q(facts.title), kvSystemFont(KVTextStyle::title3, QFont::DemiBold), KVSystemColor::label);
    title->setObjectName(QStringLiteral("receipt-title"));
    title->setWordWrap(true);
    auto* date = new KVText(q(facts.date), kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel);
    date->setObjectName(QStringLiteral("receipt-date"));
    auto* badge = new StatusBadge(q(facts.status.label), facts.status.color, q(facts.status.systemImage),
                                  q(facts.status.label), StatusBadge::Style::capsule);
    badge->setObjectName(QStringLiteral("receipt-status"));
    auto* size = new SizeLabel(facts.bytes, SizeLabel::Role::total);
    size->setFont(kvSystemFont(KVTextStyle::subheadline, QFont::Medium));
    auto* badges = row({badge, size}, 8);
    // The stretch takes the spare width, which keeps the badge and the size together at the left.
    static_cast<QHBoxLayout*>(badges->layout())->addStretch(1);
    auto* header = column({title, date, badges}, 8);
    header->layout()->setContentsMargins(0, 4, 0, 4);
    sections->addWidget(header);

    // What changed.
    auto* changes = new QWidget();
    auto* changesLayout = vertical(changes, 6);
    for (const auto& line : facts.changes) {
        QLabel* label = nullptr;
        // The lines of a step run are set as ordinary text. Other lines are set in the path font
        // and can be selected, so that a path can be copied.
        if (facts.isStepRun) {
            label = new PlainLabel(q(line), kvSystemFont(KVTextStyle::callout), KVSystemColor::label);
        } else {
            label = new PlainLabel(q(line), kvPathFont(), KVSystemColor::label);
            static_cast<PlainLabel*>(label)->setSelectable(true);
        }
        label->setWordWrap(true);
        changesLayout->addWidget(label);
    }
    if (facts.changesPlaceholder) {
        auto* none = new KVText(q(*facts.changesPlaceholder), kvSystemFont(KVTextStyle::body),
                                KVSystemColor::secondaryLabel);
        changesLayout->addWidget(none);
    }
    // The note is independent of the lines and of the placeholder and can stand below either.
    if (facts.changesNote) changesLayout->addWidget(secondaryText(q(*facts.changesNote)));
    auto* changesSection = new FormSection(formSectionTitle(q(facts.changesTitle)), changes);
    changesSection->setObjectName(QStringLiteral("receipt-changes"));
    sections->addWidget(changesSection);

    // Not cleaned.
    if (!facts.notCleaned.empty()) {
        auto* list = new QWidget();
        auto* listLayout = vertical(list, 10);
        for (const auto& entry : facts.notCleaned) {
            // Both the name and the reason can hold a long run without spaces, so both get break
            // points; word wrap alone would find no place to break such a run.
            auto* name = new PlainLabel(breakable(q(entry.name)), kvPathFont(), KVSystemColor::label);
            auto* reason = new PlainLabel(breakable(q(entry.reason)), kvSystemFont(KVTextStyle::subheadline),
                                          KVSystemColor::secondaryLabel);
            name->setWordWrap(true);
            reason->setWordWrap(true);
            listLayout->addWidget(column({name, reason}, 2));
        }
        auto* section = new FormSection(formSectionTitle(QString::fromUtf8(Detail::notCleanedTitle)), list);
        section->setObjectName(QStringLiteral("receipt-not-cleaned"));
        sections->addWidget(section);
    }

    // Restore.
    if (facts.showsRestore) {
        auto* restore = new QWidget();
        auto* restoreLayout = vertical(restore, 14);
        // Either the Put Back buttons or the line saying it was restored, never both. The
        // reinstall command and the folder button below do not depend on this choice.
        if (facts.offersPutBack) {
            auto* putBack = new KVButton(QString::fromUtf8(Detail::putBackTitle), KVButton::Style::prominent);
            // ActivityView uses this name to find the button again after a redraw and return the
            // keyboard to it, so it has to stay the same from one page to the next.
            putBack->setObjectName(QStringLiteral("receipt-put-back"));
            putBack->setEnabled(facts.putBackEnabled);
            // The id is captured by value. The receipt is a reference into the caller's list,
            // which may have been replaced by the time of the click.
            connect(putBack, &QAbstractButton::clicked, this, [this, id] { emit putBackRequested(id); });
            auto* reveal = new KVButton(QString::fromUtf8(Detail::showInTrashTitle), KVButton::Style::bordered);
            reveal->setObjectName(QStringLiteral("receipt-show-in-trash"));
            connect(reveal, &QAbstractButton::clicked, this, [this, id] { emit showInTrashRequested(id); });
            auto* buttons = row({putBack, reveal}, 8);
            static_cast<QHBoxLayout*>(buttons->layout())->addStretch(1);
            restoreLayout->addWidget(column({secondaryText(QString::fromUtf8(Detail::putBackText)), buttons}, 8));
        } else if (facts.restoredLabel) {
            auto* text = new KVText(q(*facts.restoredLabel), kvSystemFont(KVTextStyle::body),
                                    KVSystemColor::secondaryLabel);
            text->setWordWrap(true);
            auto* label = row({new KVSymbolView(QStringLiteral("checkmark.circle.fill"), KVSystemColor::secondaryLabel, 15),
                               text},
                              8);
            // Index 1 is the text, after the symbol. It gets all the remaining width, so it wraps
            // at the column's edge and the symbol keeps its size.
            static_cast<QHBoxLayout*>(label->layout())->setStretch(1, 1);
            label->setObjectName(QStringLiteral("receipt-restored"));
            restoreLayout->addWidget(label);
        }
        if (facts.wakeCommand) {
            auto* command = new SheetCommandField(q(*facts.wakeCommand));
            command->setObjectName(QStringLiteral("receipt-wake-command"));
            auto* block = column({secondaryText(QString::fromUtf8(Detail::reinstallText)), command}, 8);
            // The Wake button belongs to the command's block, so it appears only together with a
            // command.
            if (facts.showsWake) {
                auto* wake = new KVButton(QString::fromUtf8(Detail::wakeTitle), KVButton::Style::bordered);
                wake->setObjectName(QStringLiteral("receipt-wake"));
                wake->setToolTip(QString::fromUtf8(Detail::wakeHelp));
                const QString projectID = q(receipt.projectID);
                connect(wake, &QAbstractButton::clicked, this, [this, projectID] { emit wakeRequested(projectID); });
                block->layout()->addWidget(wake);
                // The alignment is set afterwards because the general QLayout::addWidget takes
                // none. Without it the button would stretch across the column.
                static_cast<QVBoxLayout*>(block->layout())->setAlignment(wake, Qt::AlignLeft);
            }
            restoreLayout->addWidget(block);
        }
        if (facts.showsOpenProjectFolder) {
            auto* open = new KVButton(QString::fromUtf8(Detail::openProjectFolderTitle), KVButton::Style::bordered);
            open->setObjectName(QStringLiteral("receipt-open-project-folder"));
            // Copied for the same reason as the receipt's id above.
            const QString projectID = q(receipt.projectID);
            connect(open, &QAbstractButton::clicked, this,
                    [this, projectID] { emit openProjectFolderRequested(projectID); });
            restoreLayout->addWidget(open, 0, Qt::AlignLeft);
        }
        // The section can be called for while none of its parts applies. The holder has no parent
        // yet, so it is deleted here, and the section is made with null in place of an empty
        // widget.
        if (restoreLayout->count() == 0) {
            delete restore;
            restore = nullptr;
        }
        auto* section = new FormSection(formSectionTitle(QString::fromUtf8(Detail::restoreTitle)), restore);
        section->setObjectName(QStringLiteral("receipt-restore"));
        // Put Back and the other ways back: the toast keeps clear of them when they sit low in
        // the window, and covers the rest of the column as it does any page.
        kvKeepClearOfToasts(section);
        sections->addWidget(section);
    }
    return form;
}

} // namespace korvane::desktop
