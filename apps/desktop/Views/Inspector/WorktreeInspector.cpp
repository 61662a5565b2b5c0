/*
 * Shows details of the selected worktrees in a side panel, with a review bar under them.
 * setContent stores the snapshot and selection, picks one of three bodies (placeholder, one
 * project, several) and rebuilds when the content key differs from the last one. The form builders
 * also fill projects_ and bytes_, from which updateReview sets the bar, so it has to run after
 * them. What the user asks for leaves as signals carrying ids or paths; the panel carries out none
 * of it itself.
 */
#include "Views/Inspector/WorktreeInspector.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/KVColor.hpp"
#include "Models/QtText.hpp"
#include "Presentation/ShellQuoting.hpp"
#include "Views/DesignSystem/EvidenceRow.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVFlowLayout.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVToastClearance.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"
#include "Views/DesignSystem/StorageBar.hpp"
#include "Views/Inspector/CommandField.hpp"
#include "Views/Wake/WakeButton.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

namespace korvane::desktop {

namespace {

// Names and paths pass through here, so the text is set as plain and markup characters in them
// stay visible. Wrapping is on unless the caller turns it off.
QLabel* label(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    kvSetColor(label, color);
    return label;
}

InspectorSection* section(const QString& title, QWidget* parent) { return new InspectorSection(title, parent); }

// The label side has the stretch and takes the spare width, while the value keeps its own size at
// the right edge. Both become children of the row, so a caller may pass a widget made without a
// parent, as the size labels here are.
QWidget* valueRow(QWidget* labelSide, QWidget* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labelSide, 1);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    value->setParent(row);
    labelSide->setParent(row);
    return row;
}

} // namespace

// A heading over a card. Callers add their rows to the layout inside the card, not to the
// section's own layout, which holds just those two. The object name set here is what sectionTitles
// searches for.
InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    setObjectName("inspector-section");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new KVText(title, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, this);
    heading->setObjectName("inspector-section-title");
    layout->addWidget(heading);
    auto* body = new QWidget;
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(6);
    layout->addWidget(kvCard(body, 12, 12));
}

// bar_ is the parent given to review_ and help_, so the class has to declare it before them:
// members are initialised in order of declaration, whatever the order written here.
WorktreeInspector::WorktreeInspector(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), bar_(new QWidget(this)), review_(new KVButton(QString(), KVButton::Style::prominent, {}, bar_)),
      help_(label({}, KVType::meta(), KVSystemColor::secondaryLabel, bar_)),
      home_(homeFolderURL())
{
    setObjectName("inspector");
    // Its review bar sits where the toast comes up.
    kvKeepClearOfToasts(bar_);
    setMinimumWidth(270);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    review_->setObjectName("inspector-review");
    review_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    help_->setAlignment(Qt::AlignHCenter);
    auto* barLayout = new QVBoxLayout(bar_);
    barLayout->setContentsMargins(16, 16, 16, 16);
    barLayout->setSpacing(6);
    barLayout->addWidget(review_);
    barLayout->addWidget(help_);
    // The ids are read from projects_ at the moment of the click, so this one connection stays
    // right through later rebuilds.
    connect(review_, &QAbstractButton::clicked, this, [this] {
        QStringList ids;
        for (const auto& project : projects_) ids << q(project.id);
        emit reviewRequested(ids);
    });
    // Puts a body in place at once, so the panel is complete before the first setContent.
    rebuild();
}

// The stored snapshot, selection and content kind are replaced on each call, even when the widgets
// stay as they are.
void WorktreeInspector::setContent(const WorkspaceSnapshot& snapshot, const std::set<std::string>& selection)
{
    snapshot_ = snapshot;
    selection_ = selection;
    content_ = InspectorPresentation::content(snapshot, selection);
    const auto from = InspectorPresentation::contentKey(snapshot, selection);
    // An equal key keeps the built form, and with it the scroll position and any selected text.
    // projects_ and bytes_ then also stay from the last build, so whatever a form reads from the
    // snapshot must count in contentKey, or a change to it would not show.
    if (from == builtFrom_) return;
    builtFrom_ = from;
    rebuild();
}

// Touches the review bar alone; the form does not depend on these two flags, so nothing is
// rebuilt.
void WorktreeInspector::setReviewBusy(bool building, bool executing)
{
    building_ = building;
    executing_ = executing;
    updateReview();
}

// Reads the titles back from the built widgets, so the answer follows the form in place, not the
// snapshot. Without a body the list is empty.
QStringList WorktreeInspector::sectionTitles() const
{
    QStringList titles;
    if (!body_) return titles;
    for (auto* box : body_->findChildren<InspectorSection*>("inspector-section")) titles << box->title();
    return titles;
}

void WorktreeInspector::rebuild()
{
    // Later, since a click inside the old form may be what asked for the new one.
    if (body_) {
        // The old form leaves the screen and the layout now, though the object lives on until the
        // event loop deletes it.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    // The bar is taken out and added again after the new body, which keeps it at the bottom. The
    // body has the stretch and fills the height above.
    layout_->removeWidget(bar_);
    // Cleared first because the placeholder sets neither: without this, the review state of the
    // previous selection would remain behind it.
    projects_.clear();
    bytes_ = 0;
    switch (content_) {
    case InspectorPresentation::Content::placeholder: body_ = placeholder(); break;
    case InspectorPresentation::Content::project: body_ = projectForm(); break;
    case InspectorPresentation::Content::multiple: body_ = multipleForm(); break;
    }
    layout_->addWidget(body_, 1);
    layout_->addWidget(bar_);
    bar_->setVisible(content_ != InspectorPresentation::Content::placeholder);
    updateReview();
}

// The title follows the number of projects, the help text follows the bytes, and the enabled state
// depends on the bytes and both busy flags. Call it after any of these change.
void WorktreeInspector::updateReview()
{
    review_->setText(q(InspectorPresentation::reviewButtonTitle(projects_.size())));
    review_->setEnabled(InspectorPresentation::reviewEnabled(bytes_, building_, executing_));
    help_->setText(q(InspectorPresentation::reviewHelp(bytes_)));
}

QWidget* WorktreeInspector::placeholder()
{
    return new KVEmptyState(q(InspectorPresentation::placeholderTitle()), "sidebar.trailing",
                            q(InspectorPresentation::placeholderDetail()), std::nullopt, {}, this);
}

// Needs a non-empty selection whose first id is in both projectsByID and rowsByID. Reading begin()
// of an empty set is undefined, and at() throws std::out_of_range for an unknown id.
QWidget* WorktreeInspector::projectForm()
{
    // id, project and row refer into selection_ and snapshot_, which setContent replaces even when
    // this form stays up. Handlers that run later must therefore capture copies, as the ones below
    // do.
    const auto& id = *selection_.begin();
    const auto& project = snapshot_.projectsByID.at(id);
    const auto& row = snapshot_.rowsByID.at(id);
    std::optional<safety::ProjectUsage> usage;
    // Usage may be missing for a project, so it is looked up with find and passed on as an empty
    // optional, where at() would throw.
    if (auto found = snapshot_.usageByID.find(id); found != snapshot_.usageByID.end()) usage = found->second;
    // One project and its bytes go to the review bar, so a review started from this form asks for
    // a single id.
    projects_ = {project};
    bytes_ = project.reclaimableBytes;

    auto* scroll = kvScrollArea(this);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(14);

    // Header.
    auto* header = new QWidget(form);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 4, 0, 4);
    headerLayout->setSpacing(8);
    QFont titleFont = KVType::section();
    titleFont.setWeight(QFont::DemiBold);
    auto* title = label(q(InspectorPresentation::title(project, home_)), titleFont, KVSystemColor::label, header);
    title->setObjectName("inspector-title");
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headerLayout->addWidget(title);
    headerLayout->addWidget(label(q(InspectorPresentation::subtitle(project)), KVType::meta(), KVSystemColor::secondaryLabel, header));
    auto* badges = new QWidget(header);
    auto* badgeLayout = new QHBoxLayout(badges);
    badgeLayout->setContentsMargins(0, 2, 0, 0);
    badgeLayout->setSpacing(6);
    badgeLayout->addWidget(new StatusBadge(project.state, StatusBadge::Style::capsule, badges));
    // The project's state comes first, then the row's further badges in the order the row gives
    // them.
    for (const auto& badge : row.badges()) badgeLayout->addWidget(new StatusBadge(badge, StatusBadge::Style::capsule, badges));
    badgeLayout->addStretch(1);
    headerLayout->addWidget(badges);
    // A time source set on the panel decides what counts as now; without one the system time is
    // used. The text is worked out once per build, so it does not advance while the form stands.
    const auto now = now_ ? now_() : records::Date::now();
    headerLayout->addWidget(label(q(InspectorPresentation::lastChange(project, now)), KVType::meta(), KVSystemColor::secondaryLabel, header));
    column->addWidget(header);

    // Storage.
    const auto storage = InspectorPresentation::storage(project);
    // The bar splits the storage into recoverable and kept. The lines under it give recoverable,
    // on disk and logical, so the kept amount has no line of its own.
    auto* storageBox = section(InspectorPresentation::storageTitle, form);
    storageBox->content()->addWidget(new StorageBar({{"recoverable", InspectorPresentation::recoverableLabel, storage.recoverable, KVColor::accent, true},
                                                    {"kept", InspectorPresentation::keptLabel, storage.kept, KVColor::kept, true}},
                                                   8, false, {}, storageBox));
    const std::vector<std::tuple<QString, std::uint64_t, SizeLabel::Role>> figures{
        {InspectorPresentation::recoverableLabel, storage.recoverable, SizeLabel::Role::reclaimable},
        {InspectorPresentation::onDiskLabel, storage.onDisk, SizeLabel::Role::total},
        {InspectorPresentation::logicalLabel, storage.logical, SizeLabel::Role::total}};
    for (const auto& [name, bytes, role] : figures)
        storageBox->content()->addWidget(valueRow(label(name, KVType::body(), KVSystemColor::label, storageBox),
                                                 new SizeLabel(bytes, role), storageBox));
    if (storage.recoveryNote)
        storageBox->content()->addWidget(label(q(*storage.recoveryNote), KVType::meta(), KVSystemColor::secondaryLabel, storageBox));
    column->addWidget(storageBox);

    // What was found.
    auto* found = section(InspectorPresentation::foundTitle, form);
    const auto items = InspectorPresentation::eligibleItems(project);
    // The note stands in for the item lines only. Excluded lines are added further down in either
    // case, so a project with nothing to rebuild can still list what was left out.
    if (items.empty()) {
        auto* nothing = label(q(InspectorPresentation::nothingRebuildable()), KVType::body(), KVSystemColor::secondaryLabel, found);
        nothing->setObjectName("inspector-nothing-rebuildable");
        found->content()->addWidget(nothing);
    }
    for (const auto& item : items) {
        auto* names = new QWidget(found);
        auto* namesLayout = new QVBoxLayout(names);
        namesLayout->setContentsMargins(0, 0, 0, 0);
        namesLayout->setSpacing(0);
        // The one label here that does not wrap, so a relative path stays on a single line.
        auto* path = label(q(item.relativePath), kvPathFont(), KVSystemColor::label, names, false);
        namesLayout->addWidget(path);
        namesLayout->addWidget(label(q(item.kind), KVType::meta(), KVSystemColor::secondaryLabel, names));
        auto* line = valueRow(names, new SizeLabel(item.bytes, SizeLabel::Role::total), found);
        line->setObjectName("inspector-item");
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        // The full path is the project folder plus the item's relative path, built now and held by
        // value for a menu that may open much later.
        const QString itemPath = q(project.path.appending(item.relativePath).path());
        connect(line, &QWidget::customContextMenuRequested, line, [this, line, itemPath](const QPoint& at) {
            QMenu menu(line);
            connect(menu.addAction(q(WorktreeScreenTexts::revealTitle())), &QAction::triggered, this,
                    [this, itemPath] { emit revealRequested(itemPath); });
            // The point arrives in the row's own coordinates, while a menu opens at a screen
            // position. exec blocks until the menu closes, so a menu on the stack lives long
            // enough.
            menu.exec(line->mapToGlobal(at));
        });
        found->content()->addWidget(line);
    }
    for (const auto& excluded : InspectorPresentation::excludedLines(project)) {
        auto* line = label(q(excluded), KVType::meta(), KVSystemColor::secondaryLabel, found);
        line->setObjectName("inspector-excluded");
        found->content()->addWidget(line);
    }
    column->addWidget(found);

    // Safety.
    auto* safety = section(InspectorPresentation::safetyTitle, form);
    // The three evidence rows are added whatever was found; a missing usage or command is passed
    // on for the row to put into words.
    safety->content()->addWidget(new EvidenceRow(SafetyEvidence::git(project.isGitWorktree, project.gitState), safety));
    safety->content()->addWidget(new EvidenceRow(InspectorPresentation::usageEvidence(usage), safety));
    safety->content()->addWidget(new EvidenceRow(
        InspectorPresentation::wakeEvidence(row.wakeCommand.has_value(), row.plainInstallCommand.has_value()), safety));
    // The wake command wins and the plain install command is the fallback. With only the install
    // command present, the field shows that one and the button is given false. With neither, both
    // the field and the button are left out.
    if (const auto& command = row.wakeCommand ? row.wakeCommand : row.plainInstallCommand) {
        const auto copyText = InspectorPresentation::wakeCopyText(project);
        // The text shown and the text copied may differ: the field shows the command itself and
        // copies the prepared text, or the command again if there is none. The empty callback
        // leaves the copying to the field.
        safety->content()->addWidget(new CommandField(q(*command), q(copyText.value_or(*command)), {}, timers_, safety));
        auto* wake = new WakeButton(row.wakeCommand.has_value(), safety);
        // id is a reference in this method, but the capture copies the string, so the handler
        // still has it after selection_ is replaced.
        connect(wake, &WakeButton::clicked, this, [this, id] { emit wakeRequested(q(id)); });
        safety->content()->addWidget(wake);
    }
    column->addWidget(safety);

    // Location.
    auto* location = section(InspectorPresentation::locationTitle, form);
    auto* path = label(q(row.compactPath), kvPathFont(), KVSystemColor::label, location);
    path->setObjectName("inspector-path");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location->content()->addWidget(path);
    auto* buttons = new QWidget(location);
    // Side by side where the column has the room, else one under the other.
    auto* buttonLayout = new KVFlowLayout(buttons, 8);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    const QString folder = q(project.path.path());
    auto* reveal = new KVButton(q(WorktreeScreenTexts::revealTitle()), KVButton::Style::bordered,
                                [this, folder] { emit openFolderRequested(folder); }, buttons);
    reveal->setObjectName("inspector-reveal");
    auto* terminal = new KVButton(q(WorktreeScreenTexts::openTerminalTitle()), KVButton::Style::bordered,
                                  [this, folder] { emit openTerminalRequested(folder); }, buttons);
    terminal->setObjectName("inspector-open-terminal");
    buttonLayout->addWidget(reveal);
    buttonLayout->addWidget(terminal);
    location->content()->addWidget(buttons);
    column->addWidget(location);
    // Takes up the height left over, so a short form keeps its sections together at the top.
    column->addStretch(1);
    // QScrollArea expects a widget to have its layout before it is handed over, so this comes
    // last. The area owns the form from here on.
    scroll->setWidget(form);
    return scroll;
}

// Rows follow the snapshot's order, not the set's: with rows c, a, b and a and c selected, the
// list reads c, a and the title is given 2. A selected id without a row is passed over.
QWidget* WorktreeInspector::multipleForm()
{
    std::vector<WorktreeRow> rows;
    for (const auto& row : snapshot_.rows)
        if (selection_.contains(row.id)) rows.push_back(row);
    // The projects for the review come from a lookup of their own, while the title counts rows and
    // the bytes are taken from those same rows.
    projects_ = WorktreeScreenTexts::projects(snapshot_, selection_);
    bytes_ = InspectorPresentation::bytes(rows);

    auto* scroll = kvScrollArea(this);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(14);
    QFont titleFont = KVType::section();
    titleFont.setWeight(QFont::DemiBold);
    auto* title = label(q(InspectorPresentation::multipleTitle(rows.size())), titleFont, KVSystemColor::label, form);
    title->setObjectName("inspector-title");
    column->addWidget(title);
    auto* total = new QWidget(form);
    auto* totalLayout = new QHBoxLayout(total);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    totalLayout->setSpacing(4);
    // The figure at the top is the same bytes_ that the review bar works from, so the two agree.
    totalLayout->addWidget(new SizeLabel(bytes_, SizeLabel::Role::reclaimable, total));
    totalLayout->addWidget(label(q(InspectorPresentation::multipleWord()), KVType::meta(), KVSystemColor::secondaryLabel, total));
    totalLayout->addStretch(1);
    column->addWidget(total);
    auto* list = section(InspectorPresentation::selectionTitle, form);
    for (const auto& row : rows) {
        auto* names = new QWidget(list);
        auto* namesLayout = new QVBoxLayout(names);
        namesLayout->setContentsMargins(0, 0, 0, 0);
        namesLayout->setSpacing(0);
        // Long names keep both ends, where branches differ, and leave the column its width.
        for (const auto& [text, font, color] : {std::tuple{row.branchName, KVType::body(), KVDynamicColor(KVSystemColor::label)},
                                                std::tuple{row.repositoryName, KVType::meta(), KVDynamicColor(KVSystemColor::secondaryLabel)}}) {
            auto* name = new KVText(q(text), font, color, names);
            name->setObjectName("inspector-selection-name");
            name->setElideMode(Qt::ElideMiddle);
            // A shortened name can still be read in full by hovering.
            name->setToolTip(q(text));
            namesLayout->addWidget(name);
        }
        // Each line shows what that worktree can give back, in the same role as the total above,
        // where the item lines of the single form use the role for totals.
        auto* line = valueRow(names, new SizeLabel(row.reclaimableBytes, SizeLabel::Role::reclaimable), list);
        line->setObjectName("inspector-selection-row");
        list->content()->addWidget(line);
    }
    column->addWidget(list);
    column->addStretch(1);
    scroll->setWidget(form);
    return scroll;
}

} // namespace korvane::desktop
