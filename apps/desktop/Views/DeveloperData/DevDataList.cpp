/*
 * Turns developer data measurements into rows of a KVRowList and turns the view's signals back
 * into requests by location id. show() groups the measurements into sections and rebuilds the rows
 * together with two lookups: the clean level per id and the set of shown-only ids. The action
 * handler reads those lookups later, so they must describe the same measurements as the rows on
 * screen. Ticks and the inspected row are not stored in this class: they come in with each show(),
 * and a click only asks for a change.
 */
#include "Views/DeveloperData/DevDataList.hpp"

#include "Models/PlatformWords.hpp"
#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include "Models/DisplayFunctions.hpp"

#include <QVBoxLayout>

namespace korvane::desktop {

using devdata::DevDataMeasurement;
using List = DevDataListTexts;

namespace {

constexpr int rowHeight = 56;
constexpr int headerHeight = 30;
// Sections stand 18 points apart.
constexpr int sectionGap = 18;

// Builds the complete view item for one location from values passed in, so the same input gives
// the same row. The cell kind decides twice: only a cleanable location gets a tick box, and only a
// shown-only one swaps the clean button for the file manager.
KVRowItem locationRow(const DevDataMeasurement& m, bool isTicked, bool isInspected, const DevDataGrowthMap& growth,
                      records::Date now)
{
    const auto kind = DevDataMapTexts::cellKind(m);
    KVRowItem row;
    row.id = m.id();
    row.height = rowHeight;
    // Stays empty for a row without a tick box, so the accessible name can tell "cannot be ticked"
    // from "not ticked".
    std::optional<bool> ticked;
    if (kind == DevDataCellKind::cleanable) {
        row.tick = isTicked ? KVRowItem::Tick::on : KVRowItem::Tick::off;
        row.tickName = q(List::tickName(m));
        row.tickHelp = q(List::tickHelp(isTicked));
        ticked = isTicked;
    } else {
        row.tick = KVRowItem::Tick::blank;
        // The reason goes into both the hover help and the accessible description, so it does not
        // depend on a pointer.
        if (const auto why = List::untickableHelp(m)) {
            row.tickHelp = q(*why);
            row.accessibleDescription = q(*why);
        }
    }
    row.title = q(m.target.name);
    row.titleFont = KVType::bodyMedium();
    row.detail = q(m.target.summary);
    row.detailMarksCommands = true;
    row.detailFont = kvSystemFont(KVTextStyle::subheadline);
    row.size = q(List::sizeText(m));
    row.sizeFont = kvSystemFont(KVTextStyle::body, QFont::DemiBold);
    row.sizeColor = kind == DevDataCellKind::shownOnly ? KVSystemColor::secondaryLabel : KVColor::accent;
    row.sizeWidth = 0;
    row.caption = q(List::caption(m, growth));
    row.captionMarksCommands = true;
    row.actionWidth = 70;
    if (kind == DevDataCellKind::shownOnly) {
        row.action = "Show";
        row.actionHelp = q(std::string(platform_words::showInFileManager));
        row.actionName = row.actionHelp;
    } else {
        row.action = "Clean…";
        row.actionHelp = List::cleanHelp;
        row.actionEnabled = List::cleanEnabled(m, now);
    }
    row.accessibleName = q(List::rowAccessibleName(m, growth, ticked));
    row.highlighted = isInspected;
    return row;
}

} // namespace

DevDataList::DevDataList(QWidget* parent) : QWidget(parent)
{
    setObjectName("devdata-list");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    KVRowListLook look;
    look.inset = 20;
    look.spacing = 12;
    look.groupFill = true;
    view_ = new KVRowList(look, this);
    view_->setObjectName("devdata-rows");
    view_->setAccessibleName("Developer data");
    layout->addWidget(view_);
    connect(view_, &KVRowList::tickRequested, this, [this](const std::string& id, bool) { emit toggleRequested(id); });
    connect(view_, &KVRowList::rowClicked, this, &DevDataList::selectRequested);
    connect(view_, &KVRowList::currentRowChanged, this, &DevDataList::selectRequested);
    // One button signal serves both kinds of row, so the id decides what it means. The shown-only
    // test has to come first: levels_ holds an entry for those rows too, and looking there first
    // would ask for a clean review. An id in neither lookup does nothing.
    connect(view_, &KVRowList::actionRequested, this, [this](const std::string& id) {
        if (shownOnly_.contains(id)) {
            emit showInFileManagerRequested(id);
            return;
        }
        if (auto level = levels_.find(id); level != levels_.end()) emit reviewRequested(id, level->second);
    });
}

// Replaces the whole content; nothing from an earlier call is kept. An empty inspected highlights
// no row, since an empty optional never equals an id.
void DevDataList::show(const std::vector<DevDataMeasurement>& measurements, const std::set<std::string>& ticked,
                       const std::optional<std::string>& inspected, const DevDataGrowthMap& growth, records::Date now)
{
    std::vector<KVRowItem> rows;
    levels_.clear();
    shownOnly_.clear();
    sectionTitles_.clear();
    for (const auto& section : List::sections(measurements)) {
        KVRowItem header;
        header.kind = KVRowItem::Kind::header;
        // Headers and locations share one id space in the view, and the prefix sets header ids
        // apart.
        header.id = "section-" + std::string(devdata::symbol(section.category));
        header.title = q(DevDataPageTexts::sectionHeader(section.category));
        header.symbol = q(std::string(devdata::symbol(section.category)));
        // The gap is part of the header's own height and is left out at the top: the first header
        // is 30 high, each later one 30 + 18 = 48.
        header.height = headerHeight + (rows.empty() ? 0 : sectionGap);
        sectionTitles_ << header.title;
        rows.push_back(std::move(header));
        for (const auto& m : section.rows) {
            levels_[m.id()] = List::rowCleanLevel(m);
            if (DevDataMapTexts::cellKind(m) == DevDataCellKind::shownOnly) shownOnly_.insert(m.id());
            rows.push_back(locationRow(m, ticked.contains(m.id()), inspected == m.id(), growth, now));
        }
    }
    view_->setRows(std::move(rows));
    // The keyboard stands on the row the inspector shows.
    if (inspected && row(*inspected)) view_->setCurrentID(inspected);
}

// The pointers refer to the view's items rather than copies, so do not keep them past the next
// show(), which replaces the rows.
std::vector<const KVRowItem*> DevDataList::rows() const
{
    std::vector<const KVRowItem*> out;
    for (const auto& row : view_->rows())
        if (row.kind == KVRowItem::Kind::row) out.push_back(&row);
    return out;
}

// Gives null for an unknown id and also for a section header's id, so callers only ever get a
// location.
const KVRowItem* DevDataList::row(const std::string& id) const
{
    const auto* found = view_->item(id);
    return found && found->kind == KVRowItem::Kind::row ? found : nullptr;
}

} // namespace korvane::desktop
