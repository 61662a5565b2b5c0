#include "Views/Cleanup/ReviewForm.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/QtText.hpp"
#include "Presentation/SpokenText.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/EvidenceRow.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/TrustSection.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using Sheet = ReviewSheetPresentation;

// One folder that will move: its name and reason, its size at the trailing edge.
QWidget* itemRow(const CleanupTrustSummary::ChangeItem& item)
{
    auto* name = new KVText(q(item.name), kvPathFont(), KVSystemColor::label);
    name->setElideMode(Qt::ElideMiddle);
    auto* reason = new KVText(q(item.reason), kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel);
    reason->setWordWrap(true);
    auto* texts = column({name, reason}, 2);
    auto* size = new SizeLabel(item.bytes, SizeLabel::Role::total);
    auto* line = row({texts, size}, 12);
    static_cast<QHBoxLayout*>(line->layout())->setStretch(0, 1);
    line->setObjectName(q("review-item-" + item.id));
    line->setToolTip(plainToolTip(q(korvaneCompactPath(item.path))));
    line->setAccessibleName(q(spokenText({item.name, item.reason, size->text().toStdString()})));
    return line;
}

QWidget* itemRows(const CleanupTrustSummary::ChangeGroup& group)
{
    auto* rows = new QWidget();
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    for (const auto& item : group.items) layout->addWidget(itemRow(item));
    return rows;
}

// A label row: a symbol and a text.
QWidget* labelRow(const QString& symbol, const KVDynamicColor& symbolColor, QWidget* text)
{
    auto* icon = new KVSymbolView(symbol, symbolColor, 15);
    auto* line = row({icon, text}, 8);
    static_cast<QHBoxLayout*>(line->layout())->setStretch(1, 1);
    static_cast<QHBoxLayout*>(line->layout())->setAlignment(icon, Qt::AlignTop);
    return line;
}

} // namespace

MoreGroupsButton::MoreGroupsButton(const QString& title, std::uint64_t bytes, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    auto* label = new KVText(title, kvSystemFont(KVTextStyle::body), KVSystemColor::secondaryLabel, this);
    auto* size = new SizeLabel(bytes, SizeLabel::Role::total, this);
    size->setForeground(KVSystemColor::secondaryLabel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(new KVSymbolView(QStringLiteral("ellipsis.circle"), KVSystemColor::secondaryLabel, 15, this));
    layout->addWidget(label, 1);
    layout->addWidget(size);
    for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QString::fromUtf8(Sheet::moreHelp));
    setAccessibleName(q(spokenText({title.toStdString(), size->text().toStdString()})));
    setObjectName(QStringLiteral("review-more-worktrees"));
}

void MoreGroupsButton::paintEvent(QPaintEvent*)
{
    if (!underMouse()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kvRoundedRect(QRectF(rect()), 6), kvColor(KVSystemColor::quaternaryFill));
}

WhatChangesRows::WhatChangesRows(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
}

void WhatChangesRows::setGroups(const std::vector<CleanupTrustSummary::ChangeGroup>& groups, bool sameReview)
{
    groups_ = groups;
    if (!sameReview) {
        showsAll_ = false;
        expanded_.clear();
    }
    rebuild();
}

void WhatChangesRows::rebuild()
{
    while (auto* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    more_ = nullptr;
    const auto layout = Sheet::changeGroups(groups_, showsAll_);
    for (const auto index : layout.visible) {
        const auto& group = groups_[index];
        if (!layout.showsTitles) {
            layout_->addWidget(itemRows(group));
            continue;
        }
        const QString size = SizeLabel::text(Sheet::bytes(group), SizeLabel::Role::total);
        auto* disclosure = new ExpandableRow(q(group.title), std::nullopt, size, KVColor::accent, QStringLiteral("folder"),
                                             [group] { return itemRows(group); }, this);
        disclosure->setObjectName(q("review-group-" + group.id));
        const auto remembered = expanded_.find(group.id);
        if (remembered == expanded_.end() ? layout.startsExpanded : remembered->second) disclosure->toggle();
        connect(disclosure->header(), &QAbstractButton::clicked, this,
                [this, disclosure, id = group.id] { expanded_[id] = disclosure->isExpanded(); });
        layout_->addWidget(disclosure);
    }
    if (layout.moreTitle) {
        more_ = new MoreGroupsButton(q(*layout.moreTitle), layout.moreBytes, this);
        connect(more_, &QAbstractButton::clicked, this, [this] {
            showsAll_ = true;
            // Leave the button's own click before it goes.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        layout_->addWidget(more_);
    }
}

ReviewForm::ReviewForm(ActivityCalendar calendar, QWidget* parent)
    : QWidget(parent), calendar_(std::move(calendar)), whatChanges_(new WhatChangesRows(this)),
      cancel_(new KVButton(QString::fromUtf8(Sheet::cancelTitle), KVButton::Style::bordered)),
      confirm_(new KVButton(QString(), KVButton::Style::prominent)),
      progress_(new QWidget()), progressBar_(new QProgressBar()),
      progressText_(new KVText(QString(), kvSystemFont(KVTextStyle::callout), KVSystemColor::secondaryLabel))
{
    whatChanges_->hide();
    auto* form = new QWidget();
    sections_ = new QVBoxLayout(form);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(18);

    cancel_->setObjectName(QStringLiteral("review-cancel"));
    confirm_->setObjectName(QStringLiteral("review-move-to-trash"));
    connect(cancel_, &QAbstractButton::clicked, this, &ReviewForm::cancelClicked);
    connect(confirm_, &QAbstractButton::clicked, this, [this] {
        if (renews_) emit renewClicked();
        else emit confirmClicked();
    });

    progressBar_->setFixedWidth(120);
    progressBar_->setTextVisible(false);
    progressBar_->setMaximumHeight(6);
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
    footerLayout->addStretch(1);
    footerLayout->addWidget(progress_);
    footerLayout->addWidget(confirm_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheetWithFooter(form, footer));
}

void ReviewForm::setSummary(const CleanupTrustSummary& summary, bool sameReview)
{
    summary_ = summary;
    // The worktree rows keep what the user opened; everything else is drawn anew.
    whatChanges_->setParent(this);
    whatChanges_->hide();
    while (auto* item = sections_->takeAt(0)) {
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
    header->setAccessibleName(figure->text() + QStringLiteral(" ") + subtitle->text());
    sections_->addWidget(header);

    if (summary.candidateCount == 0) {
        auto* nothing = new KVEmptyState(QString::fromUtf8(Sheet::nothingTitle), QStringLiteral("checkmark.shield"),
                                         QString::fromUtf8(Sheet::nothingDetail), std::nullopt, {});
        nothing->setObjectName(QStringLiteral("review-nothing-to-clean"));
        sections_->addWidget(new FormSection(nullptr, nothing));
    } else {
        whatChanges_->setGroups(summary.whatChanges, sameReview);
        whatChanges_->show();
        sections_->addWidget(new TrustSection(TrustQuestion::whatChanges, whatChanges_));
    }

    auto* whySafe = new QWidget();
    auto* whySafeLayout = new QVBoxLayout(whySafe);
    whySafeLayout->setContentsMargins(0, 0, 0, 0);
    whySafeLayout->setSpacing(8);
    for (const auto& evidence : summary.whySafe) whySafeLayout->addWidget(new EvidenceRow(evidence));
    if (const auto validity = Sheet::validityLine(summary, calendar_)) {
        auto* text = new KVText(q(*validity), kvSystemFont(KVTextStyle::body), KVSystemColor::label);
        text->setWordWrap(true);
        auto* line = labelRow(QStringLiteral("clock"), KVSystemColor::secondaryLabel, text);
        line->setObjectName(QStringLiteral("review-valid-until"));
        whySafeLayout->addWidget(line);
    }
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
        if (step.command) {
            auto* command = new SheetCommandField(q(*step.command));
            command->setObjectName(q("review-command-" + step.id));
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
    if (!summary_) return;
    cancel_->setEnabled(!isExecuting);
    const auto confirm = Sheet::confirm(*summary_, now, isExecuting, isPuttingBack, calendar_);
    renews_ = confirm.renewsReview;
    confirm_->setText(q(confirm.title));
    confirm_->setAccessibleName(q(confirm.title));
    confirm_->setToolTip(confirm.help ? q(*confirm.help) : QString());
    confirm_->setEnabled(confirm.enabled);
    confirm_->updateGeometry();

    progress_->setVisible(isExecuting);
    const auto moving = Sheet::progress(progress, summary_->candidateCount);
    progressBar_->setRange(0, moving.total);
    progressBar_->setValue(moving.done);
    progressText_->setText(q(moving.text));
    progress_->setAccessibleName(q(moving.text));
}

} // namespace korvane::desktop
