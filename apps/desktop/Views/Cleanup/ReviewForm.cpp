/*
 * Builds the body and footer of a review sheet from a CleanupTrustSummary and reports clicks as
 * signals without acting on them. ReviewForm keeps a copy of the summary in setSummary, and
 * setFooter reads that copy, so setFooter does nothing before the first summary and has to be
 * called again after a new one. Sections are deleted and rebuilt for a new summary, except the
 * list of changes, one lasting widget that is handed new groups. That list derives its rows from
 * its groups, the show-all flag and the remembered open states, and goes through showRows whenever
 * these change.
 */
#include "Views/Cleanup/ReviewForm.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/QtText.hpp"
#include "Presentation/SpokenText.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/EvidenceRow.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/TrustSection.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using Sheet = ReviewSheetPresentation;

// Used for folder rows under a worktree heading; where headings are left out, showRows passes 0
// instead.
constexpr int groupIndent = 38;

// One folder that will move: its name and reason, its size at the trailing edge.
KVRowItem itemRow(const CleanupTrustSummary::ChangeItem& item, int indent)
{
    KVRowItem row;
    // The prefix keeps folder ids apart from heading ids, so pressed finds no group for a folder
    // row and a click on it changes nothing: item "a" becomes "review-item-a", not
    // "review-group-a".
    row.id = WhatChangesRows::itemRowID(item.id);
    row.title = q(item.name);
    row.titleFont = kvPathFont();
    row.titleElide = Qt::ElideMiddle;
    row.detail = q(item.reason);
    row.detailFont = kvSystemFont(KVTextStyle::subheadline);
    row.size = SizeLabel::text(item.bytes, SizeLabel::Role::total);
    row.sizeFont = kvSystemFont(KVTextStyle::body);
    row.sizeWidth = 0;
    row.toolTip = plainToolTip(q(korvaneCompactPath(item.path)));
    // A screen reader hears the full path a pointer finds in the tooltip.
    row.accessibleDescription = q(korvaneCompactPath(item.path));
    // Reads row.size back, so it has to come after the size is set; the spoken size then matches
    // the painted one.
    row.accessibleName = q(spokenText({item.name, item.reason, row.size.toStdString()}));
    row.indent = indent;
    row.height = 46;
    return row;
}

// A label row: a symbol and a text.
QWidget* labelRow(const QString& symbol, const KVDynamicColor& symbolColor, QWidget* text)
{
    auto* icon = new KVSymbolView(symbol, symbolColor, 15);
    auto* line = row({icon, text}, 8);
    // Index 1 is the text, which takes the width the icon leaves. The casts hold only while row()
    // lays its widgets out in a QHBoxLayout.
    static_cast<QHBoxLayout*>(line->layout())->setStretch(1, 1);
    // Keeps the icon beside the first line when the text wraps onto several.
    static_cast<QHBoxLayout*>(line->layout())->setAlignment(icon, Qt::AlignTop);
    return line;
}

} // namespace

WhatChangesRows::WhatChangesRows(QWidget* parent) : KVRowList(KVRowListLook{.inset = 8, .spacing = 12, .dividers = false}, parent)
{
    setObjectName(QStringLiteral("review-what-changes"));
    setAccessibleName(headerText(TrustQuestion::whatChanges));
    // One slot takes the clicks of all row kinds and tells them apart by id.
    connect(this, &KVRowList::rowClicked, this, &WhatChangesRows::pressed);
}

// Within the same review, ids that drop out of the groups stay in expanded_, so a worktree that
// leaves and comes back is drawn as the user left it. For another review both the show-all flag
// and the remembered states start over.
void WhatChangesRows::setGroups(const std::vector<CleanupTrustSummary::ChangeGroup>& groups, bool sameReview)
{
    groups_ = groups;
    if (!sameReview) {
        showsAll_ = false;
        expanded_.clear();
    }
    showRows();
}

// Handles the "more" row first, then looks for a heading with this id. An id that matches neither
// falls out of the loop without a redraw.
void WhatChangesRows::pressed(std::string rowID)
{
    if (rowID == moreRowID) {
        // Counted with the cut list, before showsAll_ changes. If five of seven worktrees were
        // visible, before is 5 and all.visible[5] is the sixth, the first one newly shown. The
        // entries of visible are indexes into groups_, hence the double lookup.
        const auto before = Sheet::changeGroups(groups_, false).visible.size();
        showsAll_ = true;
        showRows();
        // The keyboard goes on from where the "more" row was: the first worktree it showed.
        const auto all = Sheet::changeGroups(groups_, true);
        // Comes after showRows, because the row to select is not in the list until then. The bound
        // covers a full list that is no longer than the cut one.
        if (before < all.visible.size()) setCurrentID(groupRowID(groups_[all.visible[before]].id));
        return;
    }
    for (const auto& group : groups_) {
        if (groupRowID(group.id) != rowID) continue;
        const auto remembered = expanded_.find(group.id);
        // Must use the same default that showRows drew with, which is why that default is kept in
        // startsExpanded_. A worktree never pressed and drawn open has no entry, so its first
        // press stores false and closes it.
        const bool open = remembered == expanded_.end() ? startsExpanded_ : remembered->second;
        expanded_[group.id] = !open;
        showRows();
        return;
    }
}

// Rebuilds the complete row list from the current state instead of editing single rows. Ids depend
// only on the group or folder, so the same row carries the same id from one call to the next.
void WhatChangesRows::showRows()
{
    std::vector<KVRowItem> rows;
    const auto layout = Sheet::changeGroups(groups_, showsAll_);
    // Kept for pressed, which needs to know how an untouched worktree was drawn.
    startsExpanded_ = layout.startsExpanded;
    for (const auto index : layout.visible) {
        const auto& group = groups_[index];
        // Without titles there is nothing to open or close: the folders are listed directly at
        // indent 0 and expanded_ is not consulted.
        if (!layout.showsTitles) {
            for (const auto& item : group.items) rows.push_back(itemRow(item, 0));
            continue;
        }
        const auto remembered = expanded_.find(group.id);
        // The user's own choice wins over the layout's default.
        const bool open = remembered == expanded_.end() ? layout.startsExpanded : remembered->second;
        KVRowItem head;
        head.id = groupRowID(group.id);
        head.symbol = QStringLiteral("folder");
        head.symbolColor = KVColor::accent;
        head.symbolSize = 26;
        head.symbolTile = true;
        head.title = q(group.title);
        head.titleFont = KVType::bodyMedium();
        head.titleElide = Qt::ElideMiddle;
        head.size = SizeLabel::text(Sheet::bytes(group), SizeLabel::Role::total);
        head.sizeFont = KVType::bodyMedium();
        head.sizeWidth = 0;
        head.expanded = open;
        head.accessibleName = q(spokenText({group.title, head.size.toStdString()}));
        // The hint names what a press would do next, so it is the opposite of the current state:
        // an open worktree gets the hint for hiding.
        head.accessibleDescription = QString::fromUtf8(open ? Sheet::groupHidesHint : Sheet::groupShowsHint);
        head.height = 42;
        rows.push_back(std::move(head));
        // A closed worktree adds its heading alone; its folders are left out of the list, not just
        // hidden.
        if (open)
            for (const auto& item : group.items) rows.push_back(itemRow(item, groupIndent));
    }
    // Added last, after the visible worktrees, and only when the layout supplies a title for it.
    // Its fixed id is what pressed compares against to show the rest.
    if (layout.moreTitle) {
        KVRowItem more;
        more.id = moreRowID;
        more.symbol = QStringLiteral("ellipsis.circle");
        more.symbolSize = 15;
        more.title = q(*layout.moreTitle);
        more.titleFont = kvSystemFont(KVTextStyle::body);
        more.titleColor = KVSystemColor::secondaryLabel;
        more.size = SizeLabel::text(layout.moreBytes, SizeLabel::Role::total);
        more.sizeFont = kvSystemFont(KVTextStyle::body);
        more.sizeColor = KVSystemColor::secondaryLabel;
        more.sizeWidth = 0;
        more.toolTip = QString::fromUtf8(Sheet::moreHelp);
        more.accessibleName = q(spokenText({*layout.moreTitle, more.size.toStdString()}));
        more.accessibleDescription = QString::fromUtf8(Sheet::moreHelp);
        more.height = 32;
        rows.push_back(std::move(more));
    }
    setRows(std::move(rows));
}

// Members are initialised in the order the class declares them, not the order written here, so
// whatChanges_ has to stay declared ahead of whatChangesSection_, which is given that pointer.
ReviewForm::ReviewForm(ActivityCalendar calendar, QWidget* parent)
    : QWidget(parent), calendar_(std::move(calendar)), whatChanges_(new WhatChangesRows()),
      whatChangesSection_(new TrustSection(TrustQuestion::whatChanges, whatChanges_)),
      cancel_(new KVButton(QString::fromUtf8(Sheet::cancelTitle), KVButton::Style::bordered)),
      confirm_(new KVButton(QString(), KVButton::Style::prominent)),
      progress_(new QWidget()), progressBar_(new QProgressBar()),
      progressText_(new KVText(QString(), kvSystemFont(KVTextStyle::callout), KVSystemColor::secondaryLabel))
{
    auto* form = new QWidget();
    sections_ = new QVBoxLayout(form);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(18);
    sections_->addWidget(whatChangesSection_);
    // Hidden until setSummary brings at least one candidate.
    whatChangesSection_->hide();

    cancel_->setObjectName(QStringLiteral("review-cancel"));
    confirm_->setObjectName(QStringLiteral("review-move-to-trash"));
    connect(cancel_, &QAbstractButton::clicked, this, &ReviewForm::cancelClicked);
    // renews_ is read at the moment of the click, so one button can serve both signals and
    // setFooter can switch between them without reconnecting.
    connect(confirm_, &QAbstractButton::clicked, this, [this] {
        if (renews_) emit renewClicked();
        else emit confirmClicked();
    });

    progressBar_->setFixedWidth(120);
    progressBar_->setTextVisible(false);
    progressBar_->setMaximumHeight(6);
    // Digits of equal width keep the text from shifting sideways as the count goes up.
    progressText_->setTabularDigits(true);
    auto* progressLayout = new QHBoxLayout(progress_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    progressLayout->addWidget(progressBar_, 0, Qt::AlignVCenter);
    progressLayout->addWidget(progressText_, 0, Qt::AlignVCenter);
    progress_->setObjectName(QStringLiteral("review-progress"));
    progress_->hide();

    auto* footer = new QWidget();
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 16, 24, 16);
    footerLayout->setSpacing(12);
    footerLayout->addWidget(cancel_);
    // The stretch leaves Cancel at one edge and pushes the progress and the confirm button to the
    // other.
    footerLayout->addStretch(1);
    footerLayout->addWidget(progress_);
    footerLayout->addWidget(confirm_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheetWithFooter(form, footer));
}

// Leaves the footer alone. The confirm title, its enabled state and the progress total follow the
// new summary only at the next setFooter call.
void ReviewForm::setSummary(const CleanupTrustSummary& summary, bool sameReview)
{
    summary_ = summary;
    // The worktree rows stay and take the new summary as changes; everything else is drawn anew.
    for (int at = sections_->count() - 1; at >= 0; --at) {
        // Runs from the end because takeAt shifts just the items after it, so indexes still to
        // visit stay valid. With the header at 0 and the kept section at 1, later items go first,
        // then the header, and the kept section ends at 0.
        if (sections_->itemAt(at)->widget() == whatChangesSection_) continue;
        auto* item = sections_->takeAt(at);
        // Deleting a layout item does not delete the widget it manages, so the widget goes first,
        // while the item can still name it.
        delete item->widget();
        delete item;
    }

    // Header: the figure and the sentence it begins.
    auto* figure = new SizeLabel(summary.bytes, SizeLabel::Role::total);
    figure->setFont(kvHeroNumeralFont());
    figure->setObjectName(QStringLiteral("review-total"));
    auto* subtitle = new KVText(q(Sheet::subtitle(summary)), kvSystemFont(KVTextStyle::callout),
                                KVSystemColor::secondaryLabel);
    subtitle->setObjectName(QStringLiteral("review-subtitle"));
    auto* header = row({new KVSymbolView(QStringLiteral("trash"), KVSystemColor::secondaryLabel, 34),
                        column({figure, subtitle}, 2)},
                       16);
    static_cast<QHBoxLayout*>(header->layout())->addStretch(1);
    header->layout()->setContentsMargins(0, 8, 0, 8);
    // Gives the header one name, so figure and sentence can be heard together as they read on
    // screen.
    header->setAccessibleName(figure->text() + QStringLiteral(" ") + subtitle->text());
    // Pushes the kept section to index 1, directly below the header.
    sections_->insertWidget(0, header);

    if (summary.candidateCount == 0) {
        auto* nothing = new KVEmptyState(QString::fromUtf8(Sheet::nothingTitle), QStringLiteral("checkmark.shield"),
                                         QString::fromUtf8(Sheet::nothingDetail), std::nullopt, {});
        nothing->setObjectName(QStringLiteral("review-nothing-to-clean"));
        whatChangesSection_->hide();
        // Empties the rows and, with false, also forgets which worktrees were open and whether all
        // were shown.
        whatChanges_->setGroups({}, false);
        // Index 1 puts the empty state after the header and ahead of the hidden section, which
        // moves to 2.
        sections_->insertWidget(1, new FormSection(nullptr, nothing));
    } else {
        whatChanges_->setGroups(summary.whatChanges, sameReview);
        whatChangesSection_->show();
    }

    auto* whySafe = new QWidget();
    auto* whySafeLayout = new QVBoxLayout(whySafe);
    whySafeLayout->setContentsMargins(0, 0, 0, 0);
    whySafeLayout->setSpacing(8);
    for (const auto& evidence : summary.whySafe) whySafeLayout->addWidget(new EvidenceRow(evidence));
    // No line is added when the presentation has no validity to tell.
    if (const auto validity = Sheet::validityLine(summary, calendar_)) {
        auto* text = new KVText(q(*validity), kvSystemFont(KVTextStyle::body), KVSystemColor::label);
        text->setWordWrap(true);
        auto* line = labelRow(QStringLiteral("clock"), KVSystemColor::secondaryLabel, text);
        line->setObjectName(QStringLiteral("review-valid-until"));
        whySafeLayout->addWidget(line);
    }
    // From here on sections are appended, so the order of these calls is the order on the sheet.
    sections_->addWidget(new TrustSection(TrustQuestion::whySafe, whySafe));

    auto* untouched = new QWidget();
    auto* untouchedLayout = new QVBoxLayout(untouched);
    untouchedLayout->setContentsMargins(0, 0, 0, 0);
    untouchedLayout->setSpacing(8);
    for (const auto& line : summary.untouched) {
        auto* text = new PlainLabel(q(line), kvSystemFont(KVTextStyle::body), KVSystemColor::label);
        text->setWordWrap(true);
        untouchedLayout->addWidget(labelRow(QStringLiteral("checkmark.circle.fill"), KVColor::active, text));
    }
    if (!summary.protectedPaths.empty()) {
        // Copied so that the closure owns its values: the summary parameter is a reference that
        // need not outlive this call, while the row may build its list later.
        const auto paths = summary.protectedPaths;
        const auto projects = summary.projectCount;
        auto* disclosure = new ExpandableRow(
            q(Sheet::protectedPathsTitle(paths.size())), std::nullopt, QString(), KVSystemColor::secondaryLabel,
            QStringLiteral("lock"),
            [paths, projects] {
                auto* list = new QWidget();
                auto* listLayout = new QVBoxLayout(list);
                listLayout->setContentsMargins(0, 4, 0, 4);
                listLayout->setSpacing(8);
                for (const auto& path : paths) {
                    auto* name = new PlainLabel(q(Sheet::protectedPathName(path, projects)), kvPathFont(),
                                                KVSystemColor::label);
                    auto* reason = new PlainLabel(q(path.reason), kvSystemFont(KVTextStyle::subheadline),
                                                  KVSystemColor::secondaryLabel);
                    reason->setWordWrap(true);
                    auto* entry = column({name, reason}, 2);
                    entry->setObjectName(q("review-protected-" + path.id));
                    listLayout->addWidget(entry);
                }
                return list;
            });
        disclosure->setObjectName(QStringLiteral("review-protected-paths"));
        untouchedLayout->addWidget(disclosure);
    }
    sections_->addWidget(new TrustSection(TrustQuestion::untouched, untouched));

    auto* restore = new QWidget();
    auto* restoreLayout = new QVBoxLayout(restore);
    restoreLayout->setContentsMargins(0, 0, 0, 0);
    restoreLayout->setSpacing(12);
    for (const auto& step : summary.restore) {
        auto* title = new KVText(q(step.title), kvSystemFont(KVTextStyle::body, QFont::Medium), KVSystemColor::label);
        auto* detail = new KVText(q(step.detail), kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel);
        detail->setWordWrap(true);
        auto* entry = column({title, detail}, 4);
        entry->layout()->setContentsMargins(0, 2, 0, 2);
        // Steps without a command show just title and detail.
        if (step.command) {
            auto* command = new SheetCommandField(q(*step.command));
            command->setObjectName(q("review-command-" + step.id));
            // Relies on column() using a QVBoxLayout; the gap is added before the field so that it
            // falls above it.
            static_cast<QVBoxLayout*>(entry->layout())->addSpacing(2);
            entry->layout()->addWidget(command);
        }
        entry->setObjectName(q("review-restore-" + step.id));
        restoreLayout->addWidget(entry);
    }
    sections_->addWidget(new TrustSection(TrustQuestion::restore, restore));
}

void ReviewForm::setFooter(bool isExecuting, std::optional<std::pair<int, int>> progress, bool isPuttingBack,
                           records::Date now)
{
    // Without a summary there is no confirm title or candidate count to show, so the footer keeps
    // its initial state.
    if (!summary_) return;
    cancel_->setEnabled(!isExecuting);
    const auto confirm = Sheet::confirm(*summary_, now, isExecuting, isPuttingBack, calendar_);
    // Set together with the title, since the click handler picks its signal from this flag: a
    // title from one state with a flag from another would send the wrong request.
    renews_ = confirm.renewsReview;
    confirm_->setText(q(confirm.title));
    confirm_->setAccessibleName(q(confirm.title));
    confirm_->setToolTip(confirm.help ? q(*confirm.help) : QString());
    confirm_->setEnabled(confirm.enabled);
    confirm_->updateGeometry();

    progress_->setVisible(isExecuting);
    const auto moving = Sheet::progress(progress, summary_->candidateCount);
    // The range goes first because QProgressBar ignores a value outside it: moving from 0–3 to 5
    // of 8, setting 5 first would have no effect. A total of 0 makes the bar show a busy state
    // instead.
    progressBar_->setRange(0, moving.total);
    progressBar_->setValue(moving.done);
    progressText_->setText(q(moving.text));
    progress_->setAccessibleName(q(moving.text));
}

} // namespace korvane::desktop
