/*
 * Lays out the developer-data page: figures, the map or the list, the notes, the clean bar and the
 * inspector. The setters store what they are given and refresh the parts that depend on it, mostly
 * through rebuild, which picks the visible blocks and passes the state down to them. User actions
 * do not change the ticks, the selection or the mode here; they leave as request signals, and the
 * page changes when the matching setter is called. Cleaning and emptying the trash are also only
 * requested, with a confirmation first where one is needed.
 */
#include "Views/DeveloperData/DeveloperDataPage.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPageHeader.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/DeveloperData/DevDataInspector.hpp"
#include "Views/DeveloperData/DevDataList.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Models/DisplayFunctions.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::desktop {

using devdata::DevDataMeasurement;
using Page = DevDataPageTexts;
using Notes = DevDataNotesTexts;

namespace {

// A note's rounded rectangle on the quaternary fill.
class NoteCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The fill is looked up on every paint, not stored, so a repaint picks up the colour in
        // force.
        painter.setBrush(kvColor(KVSystemColor::quaternaryFill));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// A note with a button: beside its texts where the card is wide, under them where the texts
// would be left a word or two to a line.
class ButtonNoteCard : public NoteCard {
public:
    explicit ButtonNoteCard(QWidget* parent) : NoteCard(parent), grid_(new QGridLayout(this))
    {
        grid_->setContentsMargins(16, 16, 16, 16);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(10);
        // Column 0 is for the symbol, column 1 for the texts and column 2 for the button when it
        // sits beside them; the texts get the spare width.
        grid_->setColumnStretch(1, 1);
    }

    QGridLayout* grid() const { return grid_; }

    // Clearing placed_ makes place run even when the side has not changed, since a new button is
    // not in the grid yet. The width used here may be from before the first layout; resizeEvent
    // corrects the side later.
    void setButton(QWidget* button)
    {
        button_ = button;
        placed_ = false;
        place(width() < narrowBelow);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        NoteCard::resizeEvent(event);
        place(width() < narrowBelow);
    }

private:
    static constexpr int narrowBelow = 560;

    // Moves the button only when its side changes, so an ordinary resize leaves the grid alone.
    // Going from 700 to 600 wide returns early, as both are at least 560; going on to 500 takes
    // the button out of column 2 and puts it in row 1, under the texts.
    void place(bool under)
    {
        if (!button_ || (placed_ && under_ == under)) return;
        placed_ = true;
        under_ = under;
        grid_->removeWidget(button_);
        if (under) grid_->addWidget(button_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
        else grid_->addWidget(button_, 0, 2, 2, 1, Qt::AlignVCenter);
    }

    QGridLayout* grid_;
    QWidget* button_ = nullptr;
    bool placed_ = false;
    bool under_ = false;
};

constexpr int inspectorIdealWidth = 320;
constexpr int inspectorNarrowWidth = 240;
// What the cards and rows beside the inspector need to read whole.
constexpr int pageColumnRoom = 460;

KVText* wrapped(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = new KVText(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

DeveloperDataPage::DeveloperDataPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("developer-data-page");
    setAccessibleName("Developer Data");

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Has no parent yet; the page background that wraps it at the end of the layout work takes it
    // in.
    auto* main = new QWidget();
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // The toolbar items: the mode and Measure Again.
    auto* toolbar = new KVPageHeader(main);
    toolbar->setObjectName("devdata-header");
    auto* tools = toolbar->row();
    tools->addStretch(1);
    picker_ = new KVViewModePicker(mode_, toolbar);
    picker_->setObjectName("devdata-view-mode");
    connect(picker_, &KVViewModePicker::modeChanged, this, [this](KVViewMode mode) {
        // Puts the picker back on the mode in force, because a click is only a request. It moves
        // to the new mode when setViewMode is called, so picker and page cannot disagree if the
        // request is not followed.
        picker_->setMode(mode_);
        emit viewModeRequested(mode);
    });
    tools->addWidget(picker_);
    measureAgain_ = new KVButton("Measure Again", KVButton::Style::bordered, [this] { emit refreshRequested(); }, toolbar);
    measureAgain_->setObjectName("devdata-measure-again");
    measureAgain_->setToolTip("Measure developer data again");
    tools->addWidget(measureAgain_);
    mainLayout->addWidget(toolbar);

    scroll_ = kvScrollArea(main);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* centre = new QWidget();
    auto* centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(centre);
    column_->setObjectName("devdata-column");
    column_->setMaximumWidth(980);
    toolbar->followColumn(column_, {24, 12, 24, 0});
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(24, 24, 24, 24);
    columnLayout_->setSpacing(18);
    // The zero-stretch spacers get width only after the column has reached its maximum of 980. In
    // an area 1200 wide the remaining 220 is split into 110 on each side, which centres the
    // column; below 980 the column takes everything.
    centreLayout->addStretch(0);
    centreLayout->addWidget(column_, 1);
    centreLayout->addStretch(0);
    scroll_->setWidget(centre);
    // Set after setWidget, which turns it on: the page background shows through.
    centre->setAutoFillBackground(false);

    // Figures.
    auto* figures = new QWidget(column_);
    auto* figureRow = new QHBoxLayout(figures);
    figureRow->setContentsMargins(0, 0, 0, 0);
    figureRow->setSpacing(12);
    // The values given here are placeholders; the rebuild at the end of the constructor replaces
    // them through updateFigures and hides the growth tile if there is no growth to show.
    onDisk_ = new StatTile("On disk", "0 KB", q(Page::onDiskFootnote(false)), KVSystemColor::label);
    onDisk_->setObjectName("devdata-stat-ondisk");
    cleanable_ = new StatTile("Can be cleaned", "0 KB", QString("Keeps what's in use"), KVColor::accent);
    cleanable_->setObjectName("devdata-stat-cleanable");
    growthTile_ = new StatTile("Grew this week", "+0 KB", QString("Against a week ago"), KVSystemColor::secondaryLabel);
    growthTile_->setObjectName("devdata-stat-growth");
    figureRow->addWidget(onDisk_, 1);
    figureRow->addWidget(cleanable_, 1);
    figureRow->addWidget(growthTile_, 1);

    // Measuring and nothing-found blocks.
    auto* measuringContent = new QWidget();
    auto* measuringLayout = new QVBoxLayout(measuringContent);
    measuringLayout->setSpacing(8);
    measuringLayout->addStretch(1);
    auto* spinner = new QProgressBar(measuringContent);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(80, 6);
    measuringLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    measuringLayout->addWidget(new KVText("Measuring developer data…", KVType::meta(), KVSystemColor::secondaryLabel),
                               0, Qt::AlignHCenter);
    measuringLayout->addStretch(1);
    measuringContent->setMinimumHeight(280);
    measuring_ = kvCard(measuringContent, 20, 18, false);
    // The block is in the column's layout only while it is shown, so it needs the column as its
    // parent from the start to have an owner at other times.
    measuring_->setParent(column_);
    measuring_->setObjectName("devdata-measuring");
    empty_ = new KVEmptyState("No developer data found", "internaldrive",
                              QString("No package caches, Xcode data, containers, toolchains or AI tool data are taking "
                                      "space outside your projects."),
                              QString("Measure Again"), [this] { emit refreshRequested(); }, column_);
    empty_->setObjectName("devdata-empty");
    empty_->setMinimumHeight(280);

    map_ = new DevDataMap(column_);
    // The map and the list share the same toggle and reveal handlers, so a click in either view
    // leads to the same request.
    connect(map_, &DevDataMap::toggleRequested, this, &DeveloperDataPage::toggle);
    connect(map_, &DevDataMap::showDetailsRequested, this, &DeveloperDataPage::showDetails);
    connect(map_, &DevDataMap::showInFileManagerRequested, this, &DeveloperDataPage::revealTarget);
    legend_ = new DevDataLegend(column_);
    list_ = new DevDataList(column_);
    connect(list_, &DevDataList::toggleRequested, this, &DeveloperDataPage::toggle);
    // Choosing a row only asks for the selection; unlike showDetails it does not ask for the
    // inspector to open.
    connect(list_, &DevDataList::selectRequested, this, [this](const std::string& id) { emit selectionRequested(id); });
    connect(list_, &DevDataList::reviewRequested, this, &DeveloperDataPage::reviewRequested);
    connect(list_, &DevDataList::showInFileManagerRequested, this, &DeveloperDataPage::revealTarget);

    notes_ = new QWidget(column_);
    notes_->setObjectName("devdata-notes");
    notesLayout_ = new QVBoxLayout(notes_);
    notesLayout_->setContentsMargins(0, 0, 0, 0);
    notesLayout_->setSpacing(18);

    // The figures must stay the first item of this layout: rebuild keeps index 0 and clears
    // everything after it.
    columnLayout_->addWidget(figures);

    // The bar: present only while there are measurements.
    bar_ = new KVActionBar("0 selected", QString(), "Clean", false, QKeySequence(Qt::CTRL | Qt::Key_Return),
                           [this] {
                               // The bar's state is worked out again from the current fields when
                               // the action fires, with the same inputs as updateBar, so nothing
                               // is asked for when the rules say the action is disabled.
                               const auto ticked = cleanSelection();
                               if (!Page::bar(ticked, measurements_, mode_ == KVViewMode::list, isScanning_,
                                              reliefRunning_)
                                        .isEnabled)
                                   return;
                               askBeforeCleaning(ticked);
                           });
    bar_->setObjectName("devdata-clean-bar");
    bar_->button()->setObjectName("devdata-clean-button");
    barHolder_ = new KVBottomBar(bar_, main);
    // The bar is placed below the scroll area, not in it, so it stays in view while the column
    // scrolls.
    mainLayout->addWidget(scroll_, 1);
    mainLayout->addWidget(barHolder_);
    outer->addWidget(new KVPageBackground(main), 1);

    inspector_ = new DevDataInspector(this);
    // Nothing resizes the column from its text: it keeps the design's ideal width, and gives the
    // page's column its room in a small window (resizeEvent).
    inspector_->setFixedWidth(inspectorIdealWidth);
    connect(inspector_, &DevDataInspector::reviewRequested, this, &DeveloperDataPage::reviewRequested);
    connect(inspector_, &DevDataInspector::showInFileManagerRequested, this,
            [this](const QString& path) { emit showInFileManagerRequested({path}); });
    outer->addWidget(inspector_);

    // The notes have to exist before the first rebuild, which calls updateNotes and uses the cards
    // and labels made there.
    buildNotes();
    rebuild();
}

void DeveloperDataPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The inspector gives way first when the window shrinks. At 780 or wider it has its full 320;
    // at 750 it gets 750 - 460 = 290; at 700 and below it stops at 240, and from there on the
    // page's column is what narrows.
    inspector_->setFixedWidth(std::clamp(width() - pageColumnRoom, inspectorNarrowWidth, inspectorIdealWidth));
}

// Asks for the cleaning directly when the plan for these ticks has no permanent removal to
// announce; otherwise the request waits for the destructive button of a dialog.
void DeveloperDataPage::askBeforeCleaning(const std::set<std::string>& ticked)
{
    const auto removal = Page::permanentRemoval(DevDataCleaningPlan::selected(ticked, measurements_, now_));
    if (!removal) {
        emit cleanRequested(ticked);
        return;
    }
    // A new question replaces the dialog of an earlier one, so an old set of ticks cannot be
    // confirmed by mistake.
    delete cleanConfirm_;
    // Tool names are the catalog's, shown as plain text; the default, Cancel, removes nothing.
    cleanConfirm_ = new KVAlert(q(removal->title), this);
    cleanConfirm_->setObjectName("devdata-clean-confirmation");
    cleanConfirm_->setInformativeText(q(removal->message));
    cleanConfirm_->addButton(QString::fromUtf8(Page::permanentCancel), KVAlert::Role::cancel, true)
        ->setObjectName("devdata-clean-cancel");
    auto* remove = cleanConfirm_->addButton(q(removal->confirm), KVAlert::Role::destructive);
    remove->setObjectName("devdata-clean-remove");
    // The ticks are captured by value: the set that is cleaned is the one the dialog described,
    // even if the choice changes while it is open.
    connect(remove, &QAbstractButton::clicked, this, [this, ticked] { emit cleanRequested(ticked); });
    cleanConfirm_->open();
}

// The ticked set is never stored. It is derived from the choice and the current measurements at
// each use, so new measurements cannot leave an outdated set behind.
std::set<std::string> DeveloperDataPage::cleanSelection() const
{
    return Page::cleanSelection(choice_, measurements_);
}

std::vector<StatTile*> DeveloperDataPage::tiles() const
{
    std::vector<StatTile*> out{onDisk_, cleanable_};
    // isHidden tells whether updateFigures hid the tile itself, not whether the page is on screen,
    // so the answer is the same while another page is showing.
    if (!growthTile_->isHidden()) out.push_back(growthTile_);
    return out;
}

void DeveloperDataPage::setMeasurements(std::vector<DevDataMeasurement> measurements)
{
    measurements_ = std::move(measurements);
    rebuild();
}

void DeveloperDataPage::setScanning(bool isScanning, std::optional<records::Date> lastScannedAt)
{
    isScanning_ = isScanning;
    lastScannedAt_ = lastScannedAt;
    rebuild();
}

void DeveloperDataPage::setGrowth(DevDataGrowthMap growth)
{
    growth_ = std::move(growth);
    rebuild();
}

// A full rebuild is not needed, since ticks affect only the map, the list and the bar. The list is
// skipped in map mode because rebuild fills it when the mode changes.
void DeveloperDataPage::setCleanChoice(OptionalTargetIDSet choice)
{
    choice_ = std::move(choice);
    map_->setSelection(cleanSelection());
    if (mode_ == KVViewMode::list) list_->show(measurements_, cleanSelection(), selection_, growth_, now_);
    updateBar();
}

// An id that matches no measurement is accepted; the inspector is then given nothing to show.
void DeveloperDataPage::setSelection(OptionalTarget id)
{
    selection_ = std::move(id);
    rebuild();
}

void DeveloperDataPage::setViewMode(KVViewMode mode)
{
    mode_ = mode;
    picker_->setMode(mode);
    rebuild();
}

// Only the visibility changes. rebuild keeps the inspector's content current even while it is
// hidden, so it can be shown without a refresh.
void DeveloperDataPage::setInspectorPresented(bool presented)
{
    inspector_->setVisible(presented);
}

// The memory reading appears only in the notes, so the map, the list and the figures are left as
// they are.
void DeveloperDataPage::setMemory(std::optional<devdata::SystemMemorySnapshot> memory)
{
    memory_ = std::move(memory);
    updateNotes();
}

void DeveloperDataPage::setTrash(std::uint64_t trashedBytes, bool isEmptying)
{
    trashedBytes_ = trashedBytes;
    isEmptying_ = isEmptying;
    updateNotes();
}

// The flag matters only to the bar's state, so only the bar is refreshed.
void DeveloperDataPage::setReliefRunning(bool running)
{
    reliefRunning_ = running;
    updateBar();
}

// The list is drawn against this time, and the cleaning plan in askBeforeCleaning is made with it,
// so both use the same moment.
void DeveloperDataPage::setNow(records::Date now)
{
    now_ = now;
    rebuild();
}

// Returns null for an unknown id. The pointer leads into measurements_ and is valid only until the
// next setMeasurements, so callers use it at once and do not keep it.
const DevDataMeasurement* DeveloperDataPage::find(const std::string& id) const
{
    for (const auto& m : measurements_)
        if (m.id() == id) return &m;
    return nullptr;
}

void DeveloperDataPage::toggle(const std::string& id)
{
    // Sends the whole new set, not just the flipped id. The ticks on screen change when
    // setCleanChoice is called with the answer.
    emit cleanChoiceRequested(DevDataSelection::toggled(id, cleanSelection(), measurements_));
}

// The selection is requested first, so an inspector that opens in response can already have its
// subject. The second request is left out when the inspector is present, because asking again is
// pointless.
void DeveloperDataPage::showDetails(const std::string& id)
{
    emit selectionRequested(id);
    if (inspector_->isHidden()) emit inspectorRequested();
}

void DeveloperDataPage::revealTarget(const std::string& id)
{
    const auto* m = find(id);
    // The id may belong to a location that newer measurements no longer contain; nothing is opened
    // then.
    if (!m) return;
    QStringList paths;
    // One measurement can cover several locations, and they go out together in a single request.
    for (const auto& url : m->locations) paths << q(url.path());
    emit showInFileManagerRequested(paths);
}

// Chooses the blocks for the current mode and fills them, then refreshes the inspector, figures,
// notes and bar. Map mode shows the map, its legend and then the notes; list mode puts the notes
// first. Without measurements, one block for measuring or nothing found stands in for the map or
// the list. It can be called at any time after the constructor's set-up and repeats without harm.
void DeveloperDataPage::rebuild()
{
    const bool hasMeasurements = !measurements_.empty();
    // Used only when there are no measurements; during a new scan over existing results the old
    // map or list stays up.
    QWidget* emptyBlock = Page::showsMeasuring(isScanning_, lastScannedAt_) ? measuring_ : empty_;
    const auto ticked = cleanSelection();
    std::vector<QWidget*> blocks;
    if (mode_ == KVViewMode::map) {
        if (hasMeasurements) {
            // Content is set before the block comparison below, so the visible view is refreshed
            // even when the layout is left untouched.
            map_->setMeasurements(measurements_);
            map_->setSelection(ticked);
            legend_->setMeasurements(measurements_);
            blocks = {map_, legend_};
        } else {
            blocks = {emptyBlock};
        }
        blocks.push_back(notes_);
    } else {
        blocks.push_back(notes_);
        if (hasMeasurements) {
            list_->show(measurements_, ticked, selection_, growth_, now_);
            blocks.push_back(list_);
        } else {
            blocks.push_back(emptyBlock);
        }
    }
    // The column is laid out again only when its blocks change: a block taken out and put back
    // would lose the keyboard focus it holds.
    if (blocks != shownBlocks_) {
        // Every possible block is taken out, and those not wanted are hidden, because removeWidget
        // neither hides nor deletes a widget. Switching from map to list, for example, takes out
        // the map, legend and notes, hides the first two, and puts back the notes followed by the
        // list.
        for (QWidget* widget : {static_cast<QWidget*>(map_), static_cast<QWidget*>(legend_), static_cast<QWidget*>(list_),
                                measuring_, empty_, notes_}) {
            columnLayout_->removeWidget(widget);
            if (std::find(blocks.begin(), blocks.end(), widget) == blocks.end()) widget->hide();
        }
        while (columnLayout_->count() > 1) delete columnLayout_->takeAt(1);
        // Only the figures are left in the layout here: the widgets were removed, and the old
        // trailing stretch was deleted because takeAt hands its item to the caller. Without that,
        // a stretch would pile up with each change of blocks.
        for (auto* block : blocks) {
            columnLayout_->addWidget(block);
            block->show();
        }
        // The stretch takes the spare height, which keeps short content at the top.
        columnLayout_->addStretch(1);
        shownBlocks_ = blocks;
    }

    measureAgain_->setEnabled(!isScanning_);
    const DevDataMeasurement* inspected = selection_ ? find(*selection_) : nullptr;
    // The inspector gets a copy, so it does not depend on the pointer into measurements_. A
    // selection that is no longer measured shows as none, yet selection_ keeps the id, and the
    // details return if a later scan finds it again.
    inspector_->setMeasurement(inspected ? std::optional<DevDataMeasurement>(*inspected) : std::nullopt, isScanning_);
    updateFigures();
    updateNotes();
    updateBar();
}

void DeveloperDataPage::updateFigures()
{
    std::uint64_t onDisk = 0;
    for (const auto& m : measurements_) onDisk += m.onDiskBytes;
    onDisk_->setValue(q(byteText(onDisk)));
    onDisk_->setFootnote(q(Page::onDiskFootnote(isScanning_)));
    // This figure sums the default selection, not the current ticks, so it does not move as the
    // user ticks and unticks; the bar is what follows the ticks.
    cleanable_->setValue(
        q(byteText(DevDataSelection::bytes(DevDataSelection::defaultSelection(measurements_), measurements_))));
    if (auto growth = Page::growthTile(growth_)) {
        growthTile_->setLabel(q(growth->label));
        growthTile_->setValue(q(growth->value));
        growthTile_->setColor(growth->isWarning ? KVKindColor::warning : KVSystemColor::secondaryLabel);
        growthTile_->show();
    } else {
        // With the tile hidden, the two remaining tiles share the row's width.
        growthTile_->hide();
    }
}

void DeveloperDataPage::updateBar()
{
    barHolder_->setVisible(!measurements_.empty());
    // These are the same arguments the bar's action checks before cleaning; a new condition has to
    // go into both calls, or the button and the action would differ.
    const auto bar = Page::bar(cleanSelection(), measurements_, mode_ == KVViewMode::list, isScanning_, reliefRunning_);
    bar_->setCount(q(bar.count));
    bar_->setNote(q(bar.note));
    bar_->setTitle(q(bar.title));
    bar_->setActionEnabled(bar.isEnabled);
}

// Creates both note cards once, hidden and mostly without text. updateNotes fills them in and
// decides which are visible.
void DeveloperDataPage::buildNotes()
{
    auto* memory = new NoteCard(notes_);
    memory->setObjectName("devdata-memory-card");
    auto* row = new QHBoxLayout(memory);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    memorySymbol_ = new KVSymbolView("memorychip", KVColor::recent, 28, memory);
    row->addWidget(memorySymbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    memoryTitle_ = new KVText({}, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, memory);
    memoryTitle_->setObjectName("devdata-memory-title");
    memoryTitle_->setWordWrap(true);
    texts->addWidget(memoryTitle_);
    memoryDetail_ = wrapped({}, kvSystemFont(KVTextStyle::callout), KVSystemColor::secondaryLabel, memory);
    memoryDetail_->setObjectName("devdata-memory-detail");
    texts->addWidget(memoryDetail_);
    // Application names come from the process table: drawn as plain text.
    memoryApps_ = wrapped({}, KVType::caption(), KVSystemColor::secondaryLabel, memory);
    memoryApps_->setObjectName("devdata-memory-apps");
    memoryApps_->setTabularDigits(true);
    texts->addWidget(memoryApps_);
    row->addLayout(texts, 1);
    // Hidden explicitly, so that showing the notes container does not bring up an empty card.
    memory->hide();
    memoryCard_ = memory;
    notesLayout_->addWidget(memory);

    auto* trash = new ButtonNoteCard(notes_);
    trash->setObjectName("devdata-trash-card");
    auto* grid = trash->grid();
    // The symbol spans both rows, so it stays centred on the card whether the button is beside the
    // texts or in the row under them.
    grid->addWidget(new KVSymbolView("trash", KVColor::accent, 28, trash), 0, 0, 2, 1, Qt::AlignVCenter);
    auto* trashTexts = new QVBoxLayout();
    trashTexts->setSpacing(2);
    trashTitle_ = new KVText({}, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, trash);
    trashTitle_->setObjectName("devdata-trash-title");
    // The sentence ends in "Trash": cut short it no longer says where the space is.
    trashTitle_->setWordWrap(true);
    trashTexts->addWidget(trashTitle_);
    auto* detail = wrapped(Notes::trashDetail, kvSystemFont(KVTextStyle::callout), KVSystemColor::secondaryLabel, trash);
    detail->setObjectName("devdata-trash-detail");
    trashTexts->addWidget(detail);
    grid->addLayout(trashTexts, 0, 1);
    trashButton_ = new KVButton({}, KVButton::Style::bordered, [this] {
        // Only the dialog opens here; nothing is deleted until its destructive choice.
        delete confirm_;
        confirm_ = new KVAlert(QString::fromUtf8(Notes::trashQuestion), this);
        confirm_->setObjectName("devdata-trash-confirmation");
        confirm_->setInformativeText(QString::fromUtf8(Notes::trashMessage));
        confirm_->addButton(QString::fromUtf8(Notes::trashCancel), KVAlert::Role::cancel)->setObjectName("devdata-trash-cancel");
        // The size is read when the dialog is made, so the button names the amount known at that
        // moment; a later setTrash does not alter an open dialog.
        auto* destroy = confirm_->addButton(q(Notes::trashConfirm(trashedBytes_)), KVAlert::Role::destructive);
        destroy->setObjectName("devdata-trash-delete");
        connect(destroy, &QAbstractButton::clicked, this, [this] { emit emptyTrashRequested(); });
        confirm_->open();
    });
    trashButton_->setObjectName("devdata-trash-button");
    trash->setButton(trashButton_);
    trash->hide();
    trashCard_ = trash;
    notesLayout_->addWidget(trash);
}

void DeveloperDataPage::updateNotes()
{
    // The snapshot is dereferenced only inside this branch, so showsMemoryCard must return true
    // only when there is a value.
    const bool showsMemory = Notes::showsMemoryCard(memory_);
    if (showsMemory) {
        const auto& memory = *memory_;
        memorySymbol_->setSymbol("memorychip", Notes::memoryIsCalm(memory) ? KVColor::recent : KVColor::warning);
        memoryTitle_->setText(q(Notes::memoryTitle(memory)));
        memoryDetail_->setText(q(Notes::memoryDetail(memory)));
        const auto apps = Notes::memoryApps(memory);
        memoryApps_->setText(apps ? q(*apps) : QString());
        // Without applications to name, the line is hidden as well as emptied, so it takes no
        // space in the card.
        memoryApps_->setVisible(apps.has_value());
        memoryCard_->setAccessibleName(q(Notes::memoryTitle(memory)));
    }
    memoryCard_->setVisible(showsMemory);
    // At zero bytes the texts are left as they were, because the card is hidden below; they are
    // written again before it next appears.
    if (trashedBytes_ != 0) {
        trashTitle_->setText(q(Notes::trashTitle(trashedBytes_)));
        trashButton_->setText(q(Notes::trashButton(isEmptying_)));
        // While the trash is being emptied the button is disabled, so a second confirmation cannot
        // be opened from it.
        trashButton_->setEnabled(!isEmptying_);
        trashCard_->setAccessibleName(q(Notes::trashTitle(trashedBytes_)));
    }
    trashCard_->setVisible(trashedBytes_ != 0);
}

} // namespace korvane::desktop
