/*
 * Serves worktree rows to Qt views, either as one flat table or as section items with rows below
 * them, and folds a new snapshot into the old one by id. setSections is the way in: a changed
 * grouping resets the model, otherwise gone entries are removed, kept ones updated in place and
 * new ones appended, with the matching Qt signals around the changes. Storage order is therefore
 * not the presentation's order, and order_ and the sort roles give a proxy what it needs. An index
 * carries zero in its internal id for a section item, or its section's key for a row. sections_
 * and keys_ run in parallel, so an insert or erase must touch both.
 */
#include "Views/Worktrees/WorktreesTableModel.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/ProjectStateDisplay.hpp"
#include "Models/QtText.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace korvane::desktop {

namespace {

// Must match the columns data() switches over. columnOf() casts without a check, so the bounds
// tests against this number in index() and headerData() keep the cast in range.
constexpr int columnTotal = 6;
// The internal id of a section item. Keys count up from 1, so zero never stands for a row's
// section.
constexpr quintptr sectionItem = 0;

WorktreeColumn columnOf(int column) { return static_cast<WorktreeColumn>(column); }

// Removes runs of rows missing from `keep`, bottom up, so every index stays valid while it goes.
template <class Entry, class Remove>
void removeMissing(std::vector<Entry>& entries, const std::unordered_set<std::string>& keep, Remove remove)
{
    // With ids a b c d and just a kept, last starts at 3, first walks down to 1, and remove(1, 3)
    // is called once for the whole run. `remove` must erase the range from `entries` itself, since
    // the loop goes on at first - 1.
    for (int last = static_cast<int>(entries.size()) - 1; last >= 0;) {
        if (keep.contains(entries[static_cast<std::size_t>(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keep.contains(entries[static_cast<std::size_t>(first - 1)].id)) --first;
        remove(first, last);
        last = first - 1;
    }
}

} // namespace

WorktreesTableModel::WorktreesTableModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The model starts out flat, and index() and rowCount() read sections_.front() unchecked while
    // flat, so this entry has to exist before the first setSections.
    sections_.push_back({});
    keys_.push_back(nextKey_++);
}

// Answers -1 for a key whose section is gone, which row() and parent() turn into null or an
// invalid index instead of reading a neighbour.
int WorktreesTableModel::positionOf(quintptr key) const
{
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    return found == keys_.end() ? -1 : static_cast<int>(found - keys_.begin());
}

void WorktreesTableModel::setSections(const std::vector<WorktreeSection>& sections, WorktreeGrouping grouping)
{
    if (grouping != grouping_) {
        // Going between flat and grouped moves rows to another depth, which row inserts and
        // removals can't express as an update, so views start over.
        beginResetModel();
        grouping_ = grouping;
        sections_.clear();
        keys_.clear();
        if (flat()) {
            // Pushed even when `sections` is empty, to keep the one entry the flat paths rely on.
            sections_.push_back({});
            for (const auto& section : sections)
                sections_.front().rows.insert(sections_.front().rows.end(), section.rows.begin(), section.rows.end());
        } else {
            sections_ = sections;
        }
        // nextKey_ is not wound back, so a key handed out before the reset matches no section
        // after it.
        for (std::size_t i = 0; i < sections_.size(); ++i) keys_.push_back(nextKey_++);
        order_.clear();
        for (std::size_t i = 0; i < sections_.size(); ++i) order_[sections_[i].id] = static_cast<int>(i);
        endResetModel();
        return;
    }
    if (flat()) {
        std::vector<WorktreeRow> rows;
        for (const auto& section : sections) rows.insert(rows.end(), section.rows.begin(), section.rows.end());
        // Section borders mean nothing while flat: the joined rows are compared with the single
        // entry, and the invalid parent makes the signals speak of top-level rows.
        diffRows(sections_.front().rows, rows, {});
        return;
    }
    // Removal comes first, so the positions found in the loop below no longer shift: from there on
    // sections are just appended.
    std::unordered_set<std::string> keep;
    for (const auto& section : sections) keep.insert(section.id);
    removeMissing(sections_, keep, [&](int first, int last) {
        beginRemoveRows({}, first, last);
        // Qt's range includes `last`, while erase stops before its end, hence the + 1: first 1 and
        // last 2 erase [1, 3).
        sections_.erase(sections_.begin() + first, sections_.begin() + last + 1);
        keys_.erase(keys_.begin() + first, keys_.begin() + last + 1);
        endRemoveRows();
    });
    for (const auto& next : sections) {
        auto found = std::find_if(sections_.begin(), sections_.end(), [&](const auto& s) { return s.id == next.id; });
        if (found == sections_.end()) {
            // A new section goes to the end whatever its place in `sections`, which leaves the
            // positions before it alone. It arrives with its rows in it, so one insert signal
            // covers them too.
            const int at = static_cast<int>(sections_.size());
            beginInsertRows({}, at, at);
            sections_.push_back(next);
            keys_.push_back(nextKey_++);
            endInsertRows();
            continue;
        }
        const int at = static_cast<int>(found - sections_.begin());
        // Stays valid through diffRows, which changes the rows below this section but not the
        // number or place of sections.
        const QModelIndex parent = index(at, 0);
        found->title = next.title;
        found->isLocal = next.isLocal;
        diffRows(found->rows, next.rows, parent);
        // Sent after diffRows, as the section item's row count and byte sum are computed from the
        // rows it has just updated.
        emit dataChanged(parent, index(at, columnTotal - 1));
    }
    // Sections keep the presentation's order through their order role, which the proxy sorts by.
    order_.clear();
    // If A, B are stored and the presentation now says B, A, then A gets 1 and B gets 0, and
    // SectionIndexRole answers these instead of the stored positions.
    for (const auto& section : sections_)
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i].id == section.id) order_[section.id] = static_cast<int>(i);
    // The signals in the loop above went out while order_ still held the previous ranks, so a
    // sorting proxy needs this one to read the new ones. With no sections there is no last index
    // to name.
    if (!sections_.empty()) emit dataChanged(index(0, 0), index(static_cast<int>(sections_.size()) - 1, 0));
}

// Turns `current` into `next` by removing, updating in place and appending, so kept rows hold
// their relative order whatever order `next` has. `current` must be the rows that `parent` stands
// for, because index() looks them up through sections_. Ids need to be unique, since the map below
// reaches one row per id.
void WorktreesTableModel::diffRows(std::vector<WorktreeRow>& current, const std::vector<WorktreeRow>& next,
                                   const QModelIndex& parent)
{
    std::unordered_set<std::string> keep;
    for (const auto& row : next) keep.insert(row.id);
    removeMissing(current, keep, [&](int first, int last) {
        beginRemoveRows(parent, first, last);
        current.erase(current.begin() + first, current.begin() + last + 1);
        endRemoveRows();
    });
    // Built after the removals and used before the append, so the stored positions hold throughout
    // the loop.
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < current.size(); ++i) at[current[i].id] = i;
    std::vector<WorktreeRow> added;
    std::vector<bool> changed(current.size(), false);
    for (const auto& row : next) {
        auto found = at.find(row.id);
        if (found == at.end()) {
            added.push_back(row);
            continue;
        }
        auto& kept = current[found->second];
        // An equal row is left unmarked and causes no signal, so an unchanged snapshot costs no
        // redraw here.
        if (kept == row) continue;
        kept = row;
        changed[found->second] = true;
    }
    // One signal per run of changed rows: the proxy sorts again once per signal, and a rescan
    // changes nearly every row.
    for (std::size_t first = 0; first < changed.size();) {
        if (!changed[first]) {
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1]) ++last;
        // Flags 0 1 1 0 1 give two signals, one for rows 1 to 2 and one for row 4.
        emit dataChanged(index(static_cast<int>(first), 0, parent), index(static_cast<int>(last), columnTotal - 1, parent));
        first = last + 1;
    }
    // Qt needs last >= first for an insert, so an empty batch must stop here. With 3 rows kept and
    // 2 added, the range is 3 to 4.
    if (added.empty()) return;
    const int first = static_cast<int>(current.size());
    beginInsertRows(parent, first, first + static_cast<int>(added.size()) - 1);
    current.insert(current.end(), added.begin(), added.end());
    endInsertRows();
}

// Every row draws differently but none moves: the warning lets a proxy keep its mapped
// (and selected) indexes, which it otherwise drops while views still hold them.
void WorktreesTableModel::changeLayout(const std::function<void()>& change)
{
    // Without top-level rows there is no mapped index to protect, so the change is made without
    // signals.
    if (rowCount() == 0) {
        change();
        return;
    }
    emit layoutAboutToBeChanged();
    change();
    emit layoutChanged();
}

void WorktreesTableModel::setDensity(WorktreesTableLayout::Density density)
{
    if (density == density_) return;
    changeLayout([&] { density_ = density; });
    // The header's titles depend on the density too, and the layout signals above speak for the
    // items, not for the header.
    emit headerDataChanged(Qt::Horizontal, 0, columnTotal - 1);
}

void WorktreesTableModel::setShowsRepositoryInBranch(bool shows)
{
    if (shows == showsRepository_) return;
    // data() doesn't read this flag, so no role changes its answer; the layout signals are what
    // tell views to draw again.
    changeLayout([&] { showsRepository_ = shows; });
}

// The pointer leads into sections_, so it must not be kept across a setSections. A stale key or a
// row past the end gives null.
const WorktreeRow* WorktreesTableModel::row(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == sectionItem) return nullptr;
    const int at = positionOf(index.internalId());
    if (at < 0) return nullptr;
    const auto& section = sections_[static_cast<std::size_t>(at)];
    if (index.row() < 0 || index.row() >= static_cast<int>(section.rows.size())) return nullptr;
    return &section.rows[static_cast<std::size_t>(index.row())];
}

// Null while flat, where rows are top level and no item stands for a section.
const WorktreeSection* WorktreesTableModel::section(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() != sectionItem || flat()) return nullptr;
    if (index.row() < 0 || index.row() >= static_cast<int>(sections_.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(index.row())];
}

// Searches the stored rows, not a proxy's filtered ones, and answers the index in column 0, or an
// invalid one for an unknown id.
QModelIndex WorktreesTableModel::indexOf(const std::string& id) const
{
    for (std::size_t s = 0; s < sections_.size(); ++s)
        for (std::size_t r = 0; r < sections_[s].rows.size(); ++r)
            if (sections_[s].rows[r].id == id)
                return createIndex(static_cast<int>(r), 0, keys_[s]);
    return {};
}

// Row 2 of the section at position 1 with key 7 becomes (2, column, 7), and parent() finds key 7
// at position 1 and answers (1, 0, sectionItem). A row as parent gives an invalid index, as rows
// have no children.
QModelIndex WorktreesTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnTotal) return {};
    if (flat()) {
        if (parent.isValid() || row >= static_cast<int>(sections_.front().rows.size())) return {};
        return createIndex(row, column, keys_.front());
    }
    if (!parent.isValid()) return row < static_cast<int>(sections_.size()) ? createIndex(row, column, sectionItem) : QModelIndex{};
    if (parent.internalId() != sectionItem) return {};
    const auto& section = sections_[static_cast<std::size_t>(parent.row())];
    if (row >= static_cast<int>(section.rows.size())) return {};
    return createIndex(row, column, keys_[static_cast<std::size_t>(parent.row())]);
}

QModelIndex WorktreesTableModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || flat() || child.internalId() == sectionItem) return {};
    const int at = positionOf(child.internalId());
    // The parent is given in column 0 whatever the child's column, in step with rowCount(), which
    // reports children for that column alone.
    return at < 0 ? QModelIndex{} : createIndex(at, 0, sectionItem);
}

int WorktreesTableModel::rowCount(const QModelIndex& parent) const
{
    if (flat()) return parent.isValid() ? 0 : static_cast<int>(sections_.front().rows.size());
    if (!parent.isValid()) return static_cast<int>(sections_.size());
    if (parent.column() != 0 || parent.internalId() != sectionItem) return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(parent.row())].rows.size());
}

int WorktreesTableModel::columnCount(const QModelIndex&) const { return columnTotal; }

QVariant WorktreesTableModel::data(const QModelIndex& index, int role) const
{
    if (const auto* section = this->section(index)) {
        // Only two roles need the sum, and sorting and filtering ask for the others all the time.
        const auto bytes = [section] {
            std::uint64_t sum = 0;
            for (const auto& row : section->rows) sum += row.reclaimableBytes;
            return sum;
        };
        switch (role) {
        case Qt::DisplayRole: return index.column() == 0 ? q(section->title) : QVariant{};
        case IsSectionRole: return true;
        // A section inserted during setSections has no rank until order_ is rebuilt at its end,
        // yet the insert signal may already bring a query, so its row stands in.
        case SectionIndexRole: return order_.contains(section->id) ? order_.at(section->id) : index.row();
        case IsLocalRole: return section->isLocal;
        case RowCountRole: return static_cast<int>(section->rows.size());
        case SectionBytesRole: return QVariant::fromValue<qulonglong>(bytes());
        case Qt::AccessibleTextRole: {
            QString text = q(section->title) + ", " + QString::number(section->rows.size());
            // A sum of zero is left out, so the text ends after the row count.
            if (const auto sum = bytes(); sum > 0) text += ", " + SizeLabel::text(sum, SizeLabel::Role::reclaimable);
            return text;
        }
        default: return {};
        }
    }
    const auto* row = this->row(index);
    if (!row) return {};
    const auto column = columnOf(index.column());
    switch (role) {
    case IDRole: return q(row->id);
    case IsSectionRole: return false;
    case Qt::AccessibleTextRole:
        if (column == WorktreeColumn::branch)
            return q(WorktreesTableLayout::branchSpokenText(row->branchName, row->repositoryName, density_, grouping_));
        // Columns other than branch speak the same text they display.
        [[fallthrough]];
    case Qt::DisplayRole:
        switch (column) {
        case WorktreeColumn::branch: return q(row->branchName);
        case WorktreeColumn::repository: return q(row->repositoryName);
        case WorktreeColumn::status: return q(title(row->state));
        case WorktreeColumn::lastActivity:
            // With no clock set through setNow, the overload without a current time is used.
            return q(now_ ? korvaneActivity(row->lastActivity, now_()) : korvaneActivity(row->lastActivity));
        case WorktreeColumn::size: return SizeLabel::text(row->totalBytes, SizeLabel::Role::total);
        case WorktreeColumn::recoverable: return SizeLabel::text(row->reclaimableBytes, SizeLabel::Role::reclaimable);
        }
        return {};
    // Raw values rather than display text, so sizes compare as numbers: 900 sorts before 10000,
    // which as text would come after it. Status sorts by its rank, not by its title.
    case SortRole:
        switch (column) {
        case WorktreeColumn::branch: return q(row->branchName);
        case WorktreeColumn::repository: return q(row->repositoryName);
        case WorktreeColumn::status: return QVariant::fromValue<qlonglong>(row->stateRank);
        case WorktreeColumn::lastActivity: return row->lastActivity.secondsSinceReferenceDate;
        case WorktreeColumn::size: return QVariant::fromValue<qulonglong>(row->totalBytes);
        case WorktreeColumn::recoverable: return QVariant::fromValue<qulonglong>(row->reclaimableBytes);
        }
        return {};
    case Qt::ToolTipRole:
        if (column == WorktreeColumn::branch) return q(row->compactPath);
        // At densities that show just a symbol, the tooltip is where the state's words can be
        // read.
        if (column == WorktreeColumn::status && WorktreesTableLayout::statusSymbolsOnly(density_)) return q(title(row->state));
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(WorktreesTableLayout::isTrailing(column) ? Qt::AlignRight | Qt::AlignVCenter
                                                                                            : Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
    }
}

QVariant WorktreesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal) return {};
    if (role == Qt::DisplayRole) return q(WorktreesTableLayout::title(columnOf(section), density_));
    if (role == Qt::AccessibleTextRole) return q(WorktreesTableLayout::spokenTitle(columnOf(section)));
    // A column whose title is empty at this density tells its name on hover instead.
    if (role == Qt::ToolTipRole && WorktreesTableLayout::title(columnOf(section), density_).empty())
        return q(WorktreesTableLayout::spokenTitle(columnOf(section)));
    if (role == Qt::TextAlignmentRole && WorktreesTableLayout::isTrailing(columnOf(section)))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags WorktreesTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Section items can't be selected, so a selection holds worktree rows alone.
    if (section(index)) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace korvane::desktop
