/*
 * Builds the Projects screen once and then redraws it from the state its setters push in. The
 * setters store a value and run rebuild, updateFolders or both, depending on which half of the
 * page reads that value. rebuild picks the main block, fills the tiles and the issues, lets
 * showBlock swap the state card and hands the data on to the map. User actions leave as signals,
 * while the map's explicit choice is kept here and given back to it on a later rebuild. The folder
 * list must exist before updateFolders first runs, which fixes the order at the end of the
 * constructor.
 */
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/Projects/ProjectsPage.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/KVColor.hpp"
#include "Models/QtText.hpp"
#include "Presentation/CommandMarks.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVPageHeader.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/Projects/ProjectsMap.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

// Makes a wrapping label that shows its text literally. Callers that need one line or rich text
// change that afterwards.
QLabel* label(const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Left to itself, QLabel guesses the format, and a folder name that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    kvSetColor(label, color);
    return label;
}

// Escaping comes first and the line breaks second; the other way round, the inserted break tags
// would be escaped too and show up as text.
QString escaped(const std::string& text) { return q(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); }

// A message with the commands it marks in the code font (see CommandMarks), as rich text.
QString withCommands(const std::string& message)
{
    QString out;
    for (const auto& run : commandRuns(message)) {
        if (!run.isCommand) {
            out += escaped(run.text);
            continue;
        }
        // The font family is filled in before the command is joined on, so a command that contains
        // a percent sign and a digit is not mistaken for a place marker.
        out += QStringLiteral("<span style=\"font-family: '%1'\">").arg(kvCodeFont(KVType::meta()).family().toHtmlEscaped()) +
               escaped(run.text) + QStringLiteral("</span>");
    }
    return out;
}

// One scanned folder: its symbol, name and path, and its menu (reveal, copy the path, add, remove).
class FolderRow final : public QWidget {
    Q_OBJECT

public:
    FolderRow(const QUrl& url, QWidget* parent) : QWidget(parent)
    {
        setObjectName("projects-folder-row");
        auto* rowLayout = new QHBoxLayout(this);
        rowLayout->setContentsMargins(0, 8, 0, 8);
        rowLayout->setSpacing(12);
        symbol_ = new QLabel(this);
        symbol_->setObjectName("projects-folder-symbol");
        symbol_->setFixedSize(18, 18);
        // The pixmap has its colour painted in, so a change of theme needs a fresh drawing and not
        // just an update of the label.
        kvFollowTheme(symbol_, [this] { paintSymbol(); });
        name_ = label(KVType::body(), KVSystemColor::label, this);
        // Undoes the wrapping that label() turns on, which keeps the name on one line.
        name_->setWordWrap(false);
        // Cut in the middle, keeping the folder's own name, so a deep folder never widens the page.
        path_ = kvPath({}, this);
        path_->setColor(KVSystemColor::tertiaryLabel);
        rowLayout->addWidget(symbol_);
        rowLayout->addWidget(name_);
        // The path alone has a stretch factor, so it takes the spare width and the actions button
        // stays at the right edge.
        rowLayout->addWidget(path_, 1);
        // One menu serves both the button and the right click, so its entries and their enabled
        // state cannot differ between the two. The actions copy the URL, because the constructor's
        // reference is gone by the time they fire.
        auto* menu = new QMenu(this);
        connect(menu->addAction(q(WorktreeScreenTexts::revealTitle())), &QAction::triggered, this, [this, url] { emit revealRequested(url); });
        connect(menu->addAction(q(WorktreeScreenTexts::copyPathTitle())), &QAction::triggered, this, [url] {
            QApplication::clipboard()->clear();
            QApplication::clipboard()->setText(url.toLocalFile());
        });
        menu->addSeparator();
        connect(menu->addAction(ProjectsPagePresentation::addFolderTitle), &QAction::triggered, this, &FolderRow::addFolderRequested);
        // Kept in a member because set() switches it on and off with the folder's canRemove.
        remove_ = menu->addAction(q(ProjectsPagePresentation::removeFolderTitle()));
        connect(remove_, &QAction::triggered, this, [this, url] { emit removeRequested(url); });
        actions_ = new KVSymbolButton(QStringLiteral("ellipsis.circle"), 20, false, this);
        actions_->setObjectName("projects-folder-actions");
        actions_->setMenu(menu);
        rowLayout->addWidget(actions_);
        // With this policy Qt emits a signal in place of calling contextMenuEvent. The position
        // arrives in the row's own coordinates and has to be mapped to the screen for popup().
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) { menu->popup(mapToGlobal(at)); });
    }

    // Refreshes what the row shows, but not the URL its actions use, which is fixed at
    // construction. A row may therefore be reused only for the same path, and updateFolders keeps
    // to this by using the path as the key.
    void set(const ProjectsPagePresentation::FolderLine& line)
    {
        setToolTip(q(line.compactPath));
        // The symbol is redrawn only when it changes. symbolName_ starts empty, so the first real
        // symbol is always painted.
        if (symbolName_ != q(line.symbol)) {
            symbolName_ = q(line.symbol);
            symbol_->setProperty("systemImage", symbolName_);
            paintSymbol();
        }
        name_->setText(q(line.name));
        path_->setText(q(line.compactPath));
        path_->setToolTip(q(line.compactPath));
        remove_->setEnabled(line.canRemove);
        // Built with the folder's name, so that assistive tools can tell the otherwise identical
        // buttons of the rows apart.
        actions_->setAccessibleName(q(ProjectsPagePresentation::actionsLabel(line.name)));
    }

signals:
    void revealRequested(const QUrl& url);
    void addFolderRequested();
    void removeRequested(const QUrl& url);

private:
    void paintSymbol()
    {
        // 36 pixels at a ratio of 2 give 18 logical units, the fixed size of the label. The ratio
        // is set only after painting, so the painter still counts in 36 pixels; set earlier, the
        // same rectangle would be twice as large as the pixmap.
        QPixmap pixmap(36, 36);
        // A new pixmap has undefined contents until it is filled.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and given to the
            // label.
            QPainter painter(&pixmap);
            kvDrawSymbol(painter, QRectF(0, 0, 36, 36), symbolName_, kvColor(KVSystemColor::secondaryLabel));
        }
        pixmap.setDevicePixelRatio(2);
        symbol_->setPixmap(pixmap);
    }

    QString symbolName_;
    QLabel* symbol_;
    QLabel* name_;
    KVText* path_;
    QAction* remove_;
    KVSymbolButton* actions_;
};

} // namespace

// The list may be null, in which case the stack holds the map page alone. The widgets not made in
// the initialiser list, such as header_, bar_ and folderList_, are set in the body before the
// first call that uses them.
ProjectsPage::ProjectsPage(WorktreesPage* list, QWidget* parent)
    : QWidget(parent), home_(homeFolderURL()), stack_(new QStackedWidget(this)),
      column_(new QWidget), columnLayout_(new QVBoxLayout(column_)), tiles_(new QWidget(column_)),
      idle_(new StatTile({}, {}, {}, KVColor::accent, std::nullopt, tiles_)),
      working_(new StatTile({}, {}, {}, KVSystemColor::label, std::nullopt, tiles_)),
      issues_(new QWidget(column_)), issuesToggle_(new QToolButton(issues_)),
      issuesContent_(label(KVType::meta(), KVSystemColor::secondaryLabel, issues_)), state_(new QWidget(column_)), stateLayout_(new QVBoxLayout(state_)),
      map_(new ProjectsMap(column_)), folders_(new QWidget(column_)), foldersLayout_(new QVBoxLayout(folders_))
{
    setObjectName("projects-page");
    // Without this Qt delivers no drag or drop events to the page.
    setAcceptDrops(true);
    auto* mapPage = new QWidget(stack_);
    auto* scroll = new QScrollArea(mapPage);
    // Lets the column follow the viewport's width instead of keeping its size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    columnLayout_->setContentsMargins(24, 16, 24, 48);
    columnLayout_->setSpacing(18);
    tiles_->setObjectName("projects-summary");
    auto* tileLayout = new QHBoxLayout(tiles_);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->setSpacing(12);
    tileLayout->addWidget(idle_, 1, Qt::AlignTop);
    tileLayout->addWidget(working_, 1, Qt::AlignTop);
    issues_->setObjectName("projects-issues");
    auto* issuesLayout = new QVBoxLayout(issues_);
    issuesLayout->setContentsMargins(0, 0, 0, 0);
    issuesLayout->setSpacing(8);
    issuesToggle_->setObjectName("projects-issues-toggle");
    issuesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    issuesToggle_->setAutoRaise(true);
    issuesToggle_->setFont(KVType::bodyMedium());
    issuesToggle_->setCheckable(true);
    issuesToggle_->setIcon(kvSymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), KVColor::warning));
    issuesContent_->setObjectName("projects-issues-content");
    // Rich text, written escaped: paths and messages come from the disk and from Git.
    issuesContent_->setTextFormat(Qt::RichText);
    issuesContent_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Matches the toggle, which starts unchecked. From here on only its toggled signal shows or
    // hides the text.
    issuesContent_->hide();
    connect(issuesToggle_, &QToolButton::toggled, issuesContent_, &QWidget::setVisible);
    issuesLayout->addWidget(issuesToggle_, 0, Qt::AlignLeft);
    issuesLayout->addWidget(issuesContent_);
    // rebuild hides this card and not issues_ itself, so the frame disappears together with its
    // contents.
    issuesCard_ = kvCard(issues_, 20, 16);
    state_->setObjectName("projects-state");
    stateLayout_->setContentsMargins(0, 0, 0, 0);
    folders_->setObjectName("projects-folders");
    columnLayout_->addWidget(tiles_);
    columnLayout_->addWidget(issuesCard_);
    columnLayout_->addWidget(state_);
    columnLayout_->addWidget(map_);
    columnLayout_->addWidget(folders_);
    // Takes up the height left over, which keeps the blocks at the top when the column is shorter
    // than the viewport.
    columnLayout_->addStretch(1);
    column_->setObjectName("projects-column");
    kvCentrePageColumn(scroll, column_);
    scroll->setWidget(column_);
    auto* mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(0);
    mapLayout->addWidget(scroll, 1);
    // The map's action bar sits below the scroll area, not in the column, and so stays in place
    // while the column scrolls.
    bar_ = new KVBottomBar(map_->actionBar(), mapPage);
    mapLayout->addWidget(bar_);
    // The order of the pages matters: the map is index 0 and the list index 1, and both isListMode
    // and setListMode rely on it.
    stack_->addWidget(mapPage);
    if (list) stack_->addWidget(list);
    // The page's own bar on both views: map or list, and Add Folder….
    auto* header = new KVPageHeader(this);
    header_ = header;
    header->setObjectName("projects-header");
    auto* headerLayout = header->row();
    picker_ = new KVViewModePicker(KVViewMode::map, header);
    picker_->setObjectName("projects-view-mode");
    headerAdd_ = new KVButton(ProjectsPagePresentation::addFolderTitle, KVButton::Style::bordered, {}, header);
    headerAdd_->setObjectName("projects-toolbar-add-folder");
    headerAdd_->setToolTip(q(ProjectsPagePresentation::addFolderHelp()));
    headerAdd_->setAccessibleName(ProjectsPagePresentation::addFolderTitle);
    headerLayout->addStretch(1);
    headerLayout->addWidget(picker_);
    headerLayout->addWidget(headerAdd_);
    followShownColumn();
    // The picker's choice is only passed on. The stack turns when setListMode or setViewMode is
    // called in answer.
    connect(picker_, &KVViewModePicker::modeChanged, this, &ProjectsPage::viewModeChosen);
    connect(headerAdd_, &QAbstractButton::clicked, this, &ProjectsPage::addFolderRequested);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(stack_, 1);
    // Stored without a rebuild. Even an empty set counts as an explicit choice here, unlike the
    // unset optional the page starts with.
    connect(map_, &ProjectsMap::pickedChanged, this, [this](const std::set<std::string>& picked) { picked_ = picked; });
    connect(map_, &ProjectsMap::cleanRequested, this, &ProjectsPage::cleanRequested);
    // buildFolders creates folderList_, which updateFolders dereferences, so it has to run first.
    buildFolders();
    rebuild();
    updateFolders();
}

// The folder lines are left alone, since they depend on the locations, the scanning flag and the
// home folder but not on the snapshot.
void ProjectsPage::setSnapshot(const WorkspaceSnapshot& snapshot)
{
    snapshot_ = snapshot;
    rebuild();
}

// Scanning affects both halves: the choice of main block and its texts, and the folder lines.
void ProjectsPage::setScanning(bool scanning)
{
    scanning_ = scanning;
    rebuild();
    updateFolders();
}

void ProjectsPage::setReviewBusy(bool building, bool executing)
{
    building_ = building;
    executing_ = executing;
    rebuild();
}

void ProjectsPage::setLocations(const std::vector<records::FileURL>& locations)
{
    locations_ = locations;
    updateFolders();
}

void ProjectsPage::setListMode(bool list)
{
    // Index 1 exists only if a list was given to the constructor; without one the map page stays
    // current.
    stack_->setCurrentIndex(list && stack_->count() > 1 ? 1 : 0);
    picker_->setMode(list ? KVViewMode::list : KVViewMode::map);
    // Has to come after the index is set, because it asks isListMode which page is shown.
    followShownColumn();
}

// The 24 used for the map equals the side margins given to columnLayout_ in the constructor, so
// the two must change together.
void ProjectsPage::followShownColumn()
{
    // On the map's column, as far in as its cards; on the list, as far in as its search field.
    if (isListMode())
        header_->followColumn(stack_->currentWidget(), {12, 8, 12, 0});
    else
        header_->followColumn(column_, {24, 8, 24, 0});
}

void ProjectsPage::setViewMode(KVViewMode mode) { setListMode(mode == KVViewMode::list); }

bool ProjectsPage::isListMode() const { return stack_->currentIndex() == 1; }

// Brings everything except the folders up to date with the stored state. block_ is set first
// because showBlock and the visibility of the map both read it. The setters may call this as often
// as they like, since showBlock skips work that would change nothing.
void ProjectsPage::rebuild()
{
    using B = ProjectsPagePresentation::MainBlock;
    block_ = ProjectsPagePresentation::mainBlock(snapshot_, scanning_);
    const auto summary = ProjectsMapPresentation::summary(snapshot_.totals);
    // Depends on the rows and not on block_, so the tiles can stand above any of the blocks.
    tiles_->setVisible(!snapshot_.rows.empty());
    idle_->setLabel(q(ProjectsPagePresentation::idleLabel(summary.dormantCount)));
    idle_->setValue(q(byteText(summary.dormantBytes)));
    idle_->setFootnote(q(ProjectsPagePresentation::idleFootnote()));
    working_->setLabel(q(ProjectsPagePresentation::workingLabel(summary.workingCount)));
    working_->setValue(q(byteText(summary.workingBytes)));
    working_->setFootnote(q(ProjectsPagePresentation::workingFootnote()));
    issuesCard_->setVisible(!snapshot_.issues.empty());
    // With no issues the old text stays in the hidden card. It is overwritten in the same call
    // that shows the card again.
    if (!snapshot_.issues.empty()) {
        issuesToggle_->setText(q(ProjectsPagePresentation::issuesTitle(snapshot_.issues)));
        // Rich text for the commands Git's messages mark; every path and message is escaped.
        QString text;
        // Stops at the end of the issues or at listedIssues, whichever comes first. The separator
        // goes before each entry but the first, so two issues read: path, message, blank line,
        // path, message.
        for (std::size_t i = 0; i < snapshot_.issues.size() && i < ProjectsPagePresentation::listedIssues; ++i)
            text += QString(i ? "<br><br>" : "") + escaped(korvaneCompactPath(snapshot_.issues[i].path())) + "<br>" +
                    withCommands(ProjectsPagePresentation::issueText(snapshot_.issues[i]));
        // Gets the full number of issues, not the number listed, and may return nothing, in which
        // case no closing line is added.
        if (auto more = ProjectsPagePresentation::moreIssues(snapshot_.issues.size())) text += "<br><br>" + escaped(*more);
        issuesContent_->setText(text);
    }
    showBlock();
    // The opposite of the test showBlock applies to state_, so exactly one of the two is set
    // visible.
    map_->setVisible(block_ == B::map);
    // The bar lies outside the column, so hiding the map does not hide it and it needs a condition
    // of its own.
    bar_->setVisible(!snapshot_.largestReclaimable.empty());
    if (block_ == B::map) map_->setContent(snapshot_, picked_, scanning_, building_, executing_);
}

// Replaces the contents of state_ when the block or its texts have changed. The early return
// matters because rebuild runs on every new snapshot: without it the progress bar or the button
// would be destroyed and made anew each time. shownBlock_ starts unset, so the first call always
// goes through.
void ProjectsPage::showBlock()
{
    using B = ProjectsPagePresentation::MainBlock;
    const auto texts = ProjectsPagePresentation::blockTexts(block_, scanning_);
    if (block_ == shownBlock_ && texts == shownTexts_) return;
    shownBlock_ = block_;
    shownTexts_ = texts;
    // takeAt only detaches the item and leaves the caller to delete it, and the layout item does
    // not own its widget, so both are deleted.
    while (auto* item = stateLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A hidden widget takes no room in the column, so no empty gap is left above the map.
    state_->setVisible(block_ != B::map);
    if (block_ == B::map) return;
    // The empty block brings its own layout and an action button that asks for a folder. The code
    // after this branch serves the waiting and the nothing-to-clean cards.
    if (block_ == B::empty) {
        auto* empty = new KVEmptyState(q(texts.title), q(texts.symbol), q(texts.detail), q(texts.actionTitle),
                                       [this] { emit addFolderRequested(); }, state_);
        empty->setObjectName("projects-empty-state");
        empty->setMinimumHeight(320);
        stateLayout_->addWidget(empty);
        return;
    }
    auto* content = new QWidget;
    content->setObjectName(block_ == B::waiting ? "projects-waiting" : "projects-nothing-to-clean");
    content->setMinimumHeight(block_ == B::waiting ? 280 : 220);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(block_ == B::waiting ? 12 : 8);
    // Together with the stretch at the end this centres the contents within the card's minimum
    // height.
    column->addStretch(1);
    if (block_ == B::waiting) {
        auto* spinner = new QProgressBar(content);
        // A range from 0 to 0 turns the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        auto* symbol = new KVSymbolView(q(texts.symbol), KVKindColor::free, 36, content);
        column->addWidget(symbol, 0, Qt::AlignHCenter);
    }
    auto* title = label(block_ == B::waiting ? KVType::title() : KVType::section(), KVSystemColor::label, content);
    title->setObjectName("projects-state-title");
    title->setText(q(texts.title));
    title->setAlignment(Qt::AlignHCenter);
    auto* detail = label(KVType::meta(), KVSystemColor::secondaryLabel, content);
    detail->setText(q(texts.detail));
    detail->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(detail);
    column->addStretch(1);
    stateLayout_->addWidget(kvCard(content, 24, 18));
}

// Builds the fixed part of the folders section: title, hint, button and an empty list. It runs
// once, from the constructor; a second call would add another header and another list.
void ProjectsPage::buildFolders()
{
    auto* header = new QWidget(folders_);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    auto* title = label(KVType::title(), KVSystemColor::label, header);
    title->setText(ProjectsPagePresentation::foldersTitle);
    auto* hint = label(KVType::meta(), KVSystemColor::secondaryLabel, header);
    hint->setText(q(ProjectsPagePresentation::foldersHint()));
    titles->addWidget(title);
    titles->addWidget(hint);
    headerLayout->addLayout(titles, 1);
    auto* add = new KVButton(ProjectsPagePresentation::addFolderTitle, KVButton::Style::bordered, {}, header);
    add->setObjectName("projects-add-folder");
    add->setToolTip(q(ProjectsPagePresentation::addFolderHelp()));
    connect(add, &QAbstractButton::clicked, this, &ProjectsPage::addFolderRequested);
    headerLayout->addWidget(add, 0, Qt::AlignBottom);
    foldersLayout_->setContentsMargins(0, 0, 0, 0);
    foldersLayout_->setSpacing(10);
    foldersLayout_->addWidget(header);
    folderList_ = new KVList({}, folders_);
    folderList_->setObjectName("projects-folder-list");
    foldersLayout_->addWidget(folderList_);
}

// lines and paths are matched by index, so folders() has to return one line per location, in the
// order of locations_.
void ProjectsPage::updateFolders()
{
    const auto lines = ProjectsPagePresentation::folders(locations_, scanning_, home_);
    std::vector<std::string> paths;
    for (const auto& location : locations_) paths.push_back(location.path());
    // Rows are keyed by path: the first callback makes a row for a path, the second refreshes the
    // row at an index. The second holds lines by reference and must not be kept beyond this call.
    folderList_->syncRows(
        paths,
        [this](const std::string& path) {
            // Every row is made here as a FolderRow, which is what makes the static_cast in the
            // refresh callback valid.
            auto* row = new FolderRow(QUrl::fromLocalFile(q(path)), folderList_);
            connect(row, &FolderRow::revealRequested, this, &ProjectsPage::revealRequested);
            connect(row, &FolderRow::addFolderRequested, this, &ProjectsPage::addFolderRequested);
            connect(row, &FolderRow::removeRequested, this, &ProjectsPage::removeLocationRequested);
            return row;
        },
        [&](QWidget* row, std::size_t i) { static_cast<FolderRow*>(row)->set(lines[i]); });
}

void ProjectsPage::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs is left unaccepted, so no drop follows and the outline stays off. Any
    // kind of URL passes this test, not just folders.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    dropTargeted_ = true;
    update();
}

void ProjectsPage::dragLeaveEvent(QDragLeaveEvent*)
{
    dropTargeted_ = false;
    update();
}

void ProjectsPage::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the outline has to be cleared here as well.
    dropTargeted_ = false;
    update();
    const auto urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Every item goes on: the model keeps the folders and explains a drop without one.
    emit foldersDropped(urls);
}

void ProjectsPage::paintEvent(QPaintEvent*)
{
    if (!dropTargeted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kvColor(KVColor::accent), 2);
    // Dash lengths count in pen widths: with a pen of 2, the pattern 3 and 2 gives dashes of 6 and
    // gaps of 4.
    pen.setDashPattern({3, 2});
    painter.setPen(pen);
    // The line is centred on the path, so an inset of 9 with a pen of 2 covers 8 to 10 units from
    // the edge and is not clipped.
    painter.drawPath(kvRoundedRect(QRectF(rect()).adjusted(9, 9, -9, -9), 20));
}

} // namespace korvane::desktop

#include "ProjectsPage.moc"
