/*
 * Builds the window's sidebar: a list of pages with count badges, over a footer with the disk's
 * free space and the Trash. Choosing a row writes the page to the navigation feature, and a change
 * there comes back through refreshSelection, so list and navigation follow each other. Guards
 * against setting what is already set end that circle. The badges and the footer hold no counts of
 * their own; they read the features again on each signal. Both parts also listen to the theme,
 * because their style sheets contain fixed colours.
 */
#include "Views/Shell/Sidebar.hpp"

#include "App/CleanupFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Models/QtText.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::desktop {

namespace {

QString bytes(std::uint64_t value) { return QString::fromStdString(byteText(value)); }

// The name includes the alpha, so a translucent colour stays translucent in a style sheet.
QString colorName(const KVDynamicColor& color) { return kvColor(color).name(QColor::HexArgb); }

// The style sheet keeps the list's own focus frame off; the current row gets the design's ring
// instead, while the keyboard is in the list.
class SidebarRowDelegate final : public QStyledItemDelegate {
public:
    // The list is also the parent and so deletes the delegate, which keeps list_ valid for as long
    // as the delegate paints.
    explicit SidebarRowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row is painted first so that the ring lies on top of its selection fill.
        QStyledItemDelegate::paint(painter, option, index);
        if (index != list_->currentIndex() || !kvShowsFocusRing(list_)) return;
        // Inside the rows' side margins, as their selection fill is.
        kvDrawFocusRing(*painter, QRectF(option.rect).adjusted(8, 1, -8, -1), 6);
    }

private:
    QListWidget* list_;
};

} // namespace

// With 500 bytes in total and 125 available the result is 0.75. A total of zero counts as nothing
// used, which avoids a division by zero.
double VolumeFooter::usedFraction(const VolumeStorage& storage)
{
    if (storage.totalBytes == 0) return 0;
    // The sizes are unsigned, so subtracting a larger available size would wrap to a huge number;
    // such a reading counts as zero used.
    const auto used = storage.availableBytes < storage.totalBytes ? storage.totalBytes - storage.availableBytes : 0;
    return std::clamp(static_cast<double>(used) / static_cast<double>(storage.totalBytes), 0.0, 1.0);
}

// The limit itself is still normal: 0.9 gives the accent colour, 0.91 the danger colour.
const KVDynamicColor& VolumeFooter::barColor(double fraction)
{
    return fraction > 0.9 ? KVKindColor::danger : KVColor::accent;
}

// Everything about the disk sits inside storage_, so refresh can hide it in one step while the
// note below it stays. The signals are connected after the widgets are made, and the closing
// refresh fills them in.
VolumeFooter::VolumeFooter(ScanFeature& scan, CleanupFeature& cleanup, QWidget* parent)
    : QWidget(parent), scan_(scan), cleanup_(cleanup)
{
    setObjectName(QStringLiteral("volume-footer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    storage_ = new QWidget(this);
    auto* storageLayout = new QVBoxLayout(storage_);
    storageLayout->setContentsMargins(0, 0, 0, 0);
    storageLayout->setSpacing(6);
    auto* freeLine = new QWidget(storage_);
    auto* freeLayout = new QHBoxLayout(freeLine);
    freeLayout->setContentsMargins(0, 0, 0, 0);
    freeLayout->setSpacing(4);
    auto bold = KVType::bodyMedium();
    bold.setWeight(QFont::DemiBold);
    available_ = new PlainLabel(QString(), bold, KVSystemColor::label, freeLine);
    freeLayout->addWidget(available_, 0, Qt::AlignBaseline);
    freeLayout->addWidget(new PlainLabel(QStringLiteral("free"), KVType::body(), KVSystemColor::secondaryLabel, freeLine), 0,
                          Qt::AlignBaseline);
    freeLayout->addStretch();
    storageLayout->addWidget(freeLine);
    bar_ = new QProgressBar(storage_);
    // Steps of a thousandth let the bar move by less than one percent: a fraction of 0.756 becomes
    // 756.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    storageLayout->addWidget(bar_);
    used_ = new PlainLabel(QString(), KVType::caption(), KVSystemColor::secondaryLabel, storage_);
    storageLayout->addWidget(used_);
    trash_ = new QPushButton(storage_);
    trash_->setObjectName(QStringLiteral("footer-trash"));
    trash_->setFlat(true);
    trash_->setCursor(Qt::PointingHandCursor);
    trash_->setIcon(symbolIcon(QStringLiteral("trash"), 12));
    trash_->setFont(KVType::caption());
    trash_->setToolTip(QStringLiteral("Disk space from cleanups returns when you empty the Trash. Click to open it in your %1.")
                           .arg(q(platform_words::fileManager)));
    connect(trash_, &QPushButton::clicked, &cleanup_, &CleanupFeature::openTrash);
    storageLayout->addWidget(trash_, 0, Qt::AlignLeft);
    layout->addWidget(storage_);

    auto* note = new QWidget(this);
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(4);
    noteLayout->addWidget(new KVSymbolView(QStringLiteral("lock"), KVSystemColor::secondaryLabel, 12, note));
    auto* noteText = new PlainLabel(QStringLiteral("Local only \u2014 nothing leaves %1").arg(q(platform_words::thisComputer)),
                                    KVType::caption(), KVSystemColor::secondaryLabel, note);
    noteText->setWordWrap(true);
    noteLayout->addWidget(noteText, 1);
    note->setToolTip(QStringLiteral("Korvane works entirely on %1. Nothing is uploaded.").arg(q(platform_words::thisComputer)));
    layout->addWidget(note);

    connect(&scan, &ScanFeature::volumeStorageChanged, this, &VolumeFooter::refresh);
    connect(&cleanup, &CleanupFeature::trashedBytesChanged, this, &VolumeFooter::refresh);
    connect(&KVTheme::shared(), &KVTheme::changed, this, &VolumeFooter::refresh);
    // Back from another application: the Trash may have been emptied there, or an agent made
    // a worktrees folder.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The signal also comes when the application loses focus or is hidden, and nothing needs
        // reading then.
        if (state != Qt::ApplicationActive) return;
        scan_.refreshDiskState();
        scan_.refreshAgentLocations();
        scan_.addAgentLocationsIfNeeded();
    });
    refresh();
}

// The disk state is read again each time the footer is shown. New figures arrive through
// volumeStorageChanged, which runs refresh.
void VolumeFooter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scan_.refreshDiskState();
}

// Without a storage reading the whole block is hidden and its old texts are left alone. Otherwise
// the texts, bar and Trash button are all set from the same reading.
void VolumeFooter::refresh()
{
    const auto& storage = scan_.volumeStorage();
    storage_->setVisible(storage.has_value());
    if (!storage) return;
    const auto used = storage->availableBytes < storage->totalBytes ? storage->totalBytes - storage->availableBytes : 0;
    const double fraction = usedFraction(*storage);
    available_->setText(bytes(storage->availableBytes));
    used_->setText(QStringLiteral("%1 of %2 used").arg(bytes(used), bytes(storage->totalBytes)));
    // The cast drops the remainder, so the bar reaches its end only at a fraction of 1: 0.9996
    // gives 999.
    bar_->setValue(static_cast<int>(fraction * 1000));
    // The property carries the same colour as the chunk in the style sheet below, so it can be
    // read without parsing the sheet.
    bar_->setProperty("tint", colorName(barColor(fraction)));
    // The colours are written into the text, so the sheet has to be rebuilt when the fraction
    // passes the limit or the theme changes.
    bar_->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                       "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                            .arg(colorName(KVSystemColor::secondaryFill), colorName(barColor(fraction))));
    const auto trashed = cleanup_.trashedBytes();
    trash_->setVisible(trashed != 0);
    trash_->setText(QStringLiteral("%1 in the Trash").arg(bytes(trashed)));
    // Put together from the labels, so it has to come after both texts are set.
    storage_->setAccessibleName(QStringLiteral("%1 free, %2").arg(available_->text(), used_->text()));
}

// Zero and negative counts give an empty text, which refreshBadges takes as the sign to hide the
// badge.
QString SidebarView::countBadge(long long count) { return count >= 1 ? QString::number(count) : QString(); }

// The switch names the items without a count one by one instead of using a default, so a compiler
// that warns about unhandled enumerators can point out a new one.
QString SidebarView::badgeText(NavigationItem item) const
{
    switch (item) {
    case NavigationItem::overview: return countBadge(workspace_.sidebarBadge());
    // The callback may be empty, and calling an empty std::function throws, so it is tested first
    // and counts as zero.
    case NavigationItem::apps: return countBadge(appsLeftovers_ ? appsLeftovers_() : 0);
    case NavigationItem::activity: return countBadge(ReceiptPresentation::attentionCount(cleanup_.receipts()));
    // The amount ready to clean on the computer and the care insights are not in the model yet.
    case NavigationItem::myComputer:
    case NavigationItem::smartCare:
    case NavigationItem::worktrees:
    case NavigationItem::developerData:
    case NavigationItem::docker: return {};
    }
    return {};
}

// The order matters: the list exists before refreshStyle uses it, the rows are in the maps before
// the badges and selection are refreshed, and the signals are connected before the first
// selection. That first selection therefore passes through the handlers like a later one.
SidebarView::SidebarView(NavigationFeature& navigation, ScanFeature& scan, WorkspaceFeature& workspace,
                         CleanupFeature& cleanup, AppsLeftoverCount appsLeftovers, QWidget* parent)
    : QWidget(parent), navigation_(navigation), workspace_(workspace), cleanup_(cleanup),
      appsLeftovers_(std::move(appsLeftovers))
{
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sidebar-list"));
    list_->setAccessibleName(QStringLiteral("Sidebar"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new SidebarRowDelegate(list_));
    refreshStyle();
    connect(&KVTheme::shared(), &KVTheme::changed, this, &SidebarView::refreshStyle);
    for (const auto& group : navigation::groups()) {
        // A group without a title gets no header, and its rows follow the previous group directly.
        if (!group.title.empty()) {
            auto* header = new QListWidgetItem(QString::fromStdString(group.title), list_);
            // Without flags a header can't be selected or enabled. The handlers below test
            // ItemIsSelectable to tell it from a page row, as it has no page stored.
            header->setFlags(Qt::NoItemFlags);
            header->setFont(KVType::captionBold());
            header->setSizeHint(QSize(0, 30));
        }
        for (const auto item : group.items) {
            auto* entry = new QListWidgetItem(list_);
            // The page is kept as an int and cast back when the row becomes current, so this role
            // must stay the same in both places.
            entry->setData(Qt::UserRole, static_cast<int>(item));
            entry->setSizeHint(QSize(0, 32));
            auto* rowWidget = new QWidget(list_);
            rowWidget->setObjectName(QString::fromStdString(navigation::accessibilityIdentifier(item)));
            auto* rowLayout = new QHBoxLayout(rowWidget);
            rowLayout->setContentsMargins(10, 0, 10, 0);
            rowLayout->setSpacing(8);
            rowLayout->addWidget(new KVSymbolView(q(navigation::systemImage(item)), KVColor::accent, 16, rowWidget));
            const QString title = q(navigation::title(item));
            rowLayout->addWidget(new PlainLabel(title, KVType::body(), KVSystemColor::label, rowWidget));
            rowLayout->addStretch();
            auto* badge = new PlainLabel(QString(), KVType::caption(), KVSystemColor::secondaryLabel, rowWidget);
            badge->setObjectName(QStringLiteral("badge"));
            rowLayout->addWidget(badge);
            rowWidget->setAccessibleName(title);
            // The visible title belongs to the row widget and the item has no text, so the list's
            // accessible row needs the title given here.
            entry->setData(Qt::AccessibleTextRole, title);
            // The list takes ownership of the row widget and deletes it with the item, so the
            // label pointers kept in badges_ are valid only while the rows exist.
            list_->setItemWidget(entry, rowWidget);
            items_[item] = entry;
            badges_[item] = badge;
        }
    }
    layout->addWidget(list_, 1);
    footer_ = new VolumeFooter(scan, cleanup, this);
    layout->addWidget(footer_);

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        // The current item is null when the list has none, and a header stands for no page. In
        // both cases navigation keeps its selection.
        if (!current || !(current->flags() & Qt::ItemIsSelectable)) return;
        navigation_.setSidebarSelection(static_cast<NavigationItem>(current->data(Qt::UserRole).toInt()));
    });
    // A screen reader selects a row without making it current, clearing the old one first; a page
    // is always on show, so a row it unselects stays lit. Judged once the whole change is in.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // One change can emit this signal several times, such as a clear followed by a select. The
        // flag turns them into a single check.
        if (selectionQueued_) return;
        selectionQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the work, because the calls below can change the selection again and
            // that change must be able to queue its own check. The follow-up finds the current row
            // selected, changes nothing, and the chain ends.
            selectionQueued_ = false;
            // A selected page row that isn't current is made current, which sends it to navigation
            // through currentItemChanged. If there is none, refreshSelection lights the row of the
            // page on show again.
            for (auto* item : list_->selectedItems())
                if (item != list_->currentItem() && (item->flags() & Qt::ItemIsSelectable)) return list_->setCurrentItem(item);
            refreshSelection();
        }, Qt::QueuedConnection);
    });
    connect(&navigation, &NavigationFeature::sidebarSelectionChanged, this, &SidebarView::refreshSelection);
    connect(&workspace, &WorkspaceFeature::sidebarBadgeChanged, this, &SidebarView::refreshBadges);
    connect(&cleanup, &CleanupFeature::receiptsChanged, this, &SidebarView::refreshBadges);
    refreshBadges();
    refreshSelection();
}

// Null for an item that has no row, so callers have to test the result.
QLabel* SidebarView::badge(NavigationItem item) const
{
    const auto found = badges_.find(item);
    return found == badges_.end() ? nullptr : found->second;
}

void SidebarView::refreshBadges()
{
    for (const auto& [item, label] : badges_) {
        label->setText(badgeText(item));
        // An empty text hides the label, so a count that drops from 1 to 0 removes the badge
        // instead of showing a zero.
        label->setVisible(!label->text().isEmpty());
    }
}

void SidebarView::refreshStyle()
{
    // The rows are widgets over the item, and a style sheet on the items drops the style's own
    // selection: the page on show needs its own fill, focused or not. A tint of the accent keeps
    // the row's label and symbol readable in both schemes.
    QColor fill = kvColor(KVColor::accent);
    // The dark scheme gets a stronger tint, 0x52 of 255 or about 32 percent, and the light one
    // 0x2E or about 18 percent.
    fill.setAlpha(KVTheme::shared().colorScheme() == KVColorScheme::dark ? 0x52 : 0x2E);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: none; }"
                                        "QListWidget::item { border-radius: 6px; margin: 1px 8px; }"
                                        "QListWidget::item:selected, QListWidget::item:selected:!active { background: %1; }")
                             .arg(fill.name(QColor::HexArgb)));
}

// Brings the list in line with navigation, and with no selection there it falls back to the My
// Computer row. It can run again at any time, since it touches the list only where it differs.
void SidebarView::refreshSelection()
{
    // Worktrees has no row of its own: it is the Projects page.
    auto item = navigation_.sidebarSelection().value_or(NavigationItem::myComputer);
    if (item == NavigationItem::worktrees) item = NavigationItem::overview;
    const auto found = items_.find(item);
    // An item without a row leaves the current row as it is.
    if (found == items_.end()) return;
    // Setting the current item emits currentItemChanged, which writes to navigation and can lead
    // back here. On that second pass the row is already current and the circle stops.
    if (list_->currentItem() != found->second) list_->setCurrentItem(found->second);
    // A current item is not always a selected one (a click on a header can clear the selection).
    if (!found->second->isSelected()) found->second->setSelected(true);
}

} // namespace korvane::desktop
