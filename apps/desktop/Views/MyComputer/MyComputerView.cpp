/*
 * Draws the My Computer page from one MyComputerInputs value and reports what the user asks for as
 * signals, without changing the model itself. Almost every change of state, whether new inputs,
 * another mode or a picked chart part, ends in rebuild(), which refreshes the toolbar and the
 * action bar and builds the scrolled column anew. Widgets in that column are short-lived, so
 * whatever must survive a redraw (the picked part, opened sections, expanded folders) is kept in
 * members. Each button that cleans up goes through askCleanUp(), which may ask for confirmation
 * before the request is emitted.
 */
#include "Views/MyComputer/MyComputerView.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/QtText.hpp"
#include "Presentation/ComputerMap.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/Charts/RingChart.hpp"
#include "Views/DesignSystem/Charts/TrendChart.hpp"
#include "Presentation/CommandMarks.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPageHeader.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVDivider.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/StatusPill.hpp"
#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"
#include "Views/MyComputer/SpaceMapTree.hpp"
#include "Views/MyComputer/ViewSupport.hpp"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QPainter>
#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

namespace korvane::desktop {

namespace {

using namespace MyComputer;

// A capsule drawn as a fraction of its track.
class ContributorBar final : public QWidget {
public:
    // `largest` is the biggest contributor of the same list, which makes the bars of one card
    // comparable with each other.
    ContributorBar(std::uint64_t bytes, std::uint64_t largest, KVDynamicColor color, QWidget* parent = nullptr)
        : QWidget(parent), bytes_(bytes), largest_(largest), color_(color)
    {
        // The height of 6 and the corner radius of 3 used in painting belong together: half the
        // height gives round ends. Change one and the other must follow.
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        painter.setBrush(kvColor(KVSystemColor::label, 0.07));
        painter.drawRoundedRect(track, 3, 3);
        // Capped at the track, so the filled part cannot run past the widget whatever width is
        // computed for it.
        const double width = contributorBarWidth(bytes_, largest_, track.width());
        painter.setBrush(kvColor(color_));
        painter.drawRoundedRect(QRectF(0, 0, std::min(width, track.width()), track.height()), 3, 3);
    }

private:
    std::uint64_t bytes_;
    std::uint64_t largest_;
    KVDynamicColor color_;
};

// Translates a presentation part into what the charts take. The id is kept unchanged, since the
// ring hands it back on a click and diskCard() looks the part up by it.
ChartPart chartPart(const DiskPart& part)
{
    return ChartPart{q(part.id), q(part.label), static_cast<double>(part.bytes), tokenColor(part.color)};
}

// A figure keeps to one line: it shrinks to fit `width`, down to half its size.
QFont fitted(QFont font, const QString& text, qreal width)
{
    // Measured with the font as given. For a width of 146, a text 200 wide gets the scale 0.73, so
    // a 40 pixel font becomes 29. A text 400 wide would need 0.365 but stops at 0.5, and then is
    // still wider than asked.
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width) return font;
    const qreal scale = std::max(0.5, width / natural);
    // A QFont has its size either in pixels or in points, and pixelSize() is -1 for the latter.
    // Pixel sizes are whole numbers, cut downwards so the text does not grow past the width again,
    // and kept at 1 or more.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// For cards that need nothing more than a frame. kindCard() and planCards() call kvCard()
// themselves because they go on to set the card's content to fill its height.
QWidget* framed(QWidget* content, qreal radius, qreal padding, bool accented = false)
{
    return kvCard(content, radius, padding, accented);
}

} // namespace

// Builds the fixed frame once: toolbar, scroll area and action bar. The closing rebuild() uses the
// pill, the buttons, column_, bar_ and pillTimer_, so all of them have to exist before it runs.
MyComputerView::MyComputerView(KVViewMode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), now_([] { return records::Date::now(); })
{
    setObjectName("mycomputer-page");
    auto* page = new QWidget;
    auto* pageColumn = column(page, 0);

    auto* toolbar = new KVPageHeader;
    toolbar->setObjectName("mycomputer-toolbar");
    auto* tools = toolbar->row();
    tools->setSpacing(10);
    auto* pillButton = new QPushButton;
    pillButton->setObjectName("mycomputer-smart-care");
    pillButton->setFlat(true);
    pillButton->setCursor(Qt::PointingHandCursor);
    pillButton->setAccessibleDescription("Opens Smart Care");
    pill_ = new StatusPill("", KVKindColor::free, pillButton);
    // The pill lies on top of the button and would take the clicks meant for it; letting the mouse
    // through makes the whole pill press the button.
    pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* pillLayout = row(pillButton, 0);
    pillLayout->addWidget(pill_);
    connect(pillButton, &QPushButton::clicked, this, &MyComputerView::smartCareRequested);
    pillButton_ = pillButton;
    tools->addWidget(pillButton);
    tools->addStretch(1);
    picker_ = new KVViewModePicker(mode_);
    picker_->setObjectName("mycomputer-mode");
    // The picker reports the user's choice here, while setMode() also moves the picker when the
    // mode is changed from elsewhere, such as the review card's link.
    connect(picker_, &KVViewModePicker::modeChanged, this, [this](KVViewMode chosen) { setMode(chosen); });
    tools->addWidget(picker_);
    measureAgain_ = new KVButton(q(std::string(measureAgainTitle)), KVButton::Style::bordered,
                                 [this] { emit measureAgainRequested(); });
    measureAgain_->setObjectName("mycomputer-measure-again");
    measureAgain_->setToolTip(q(std::string(measureAgainHelp)));
    tools->addWidget(measureAgain_);
    pageColumn->addWidget(toolbar);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("mycomputer-scroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setObjectName("mycomputer-column");
    // The holder takes the width of the scroll area while the content stops at 980 pixels, so
    // lines do not stretch without end in a wide window.
    content_->setMaximumWidth(980);
    toolbar->followColumn(content_, {24, 10, 24, 6});
    column_ = column(content_, 20, {24, 8, 24, 48});
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centred = row(holder, 0);
    centred->addWidget(content_, 1);
    scroll_->setWidget(holder);
    // The page background shows through.
    holder->setAutoFillBackground(false);
    pageColumn->addWidget(scroll_, 1);

    // kvActionBar() returns the page with the bar at its foot and hands the bar itself back
    // through the last argument, so bar_ may be used only after this call. The texts given here
    // are replaced by refreshBar().
    auto* whole = kvActionBar(new KVPageBackground(page), "Nothing selected", std::nullopt, "Clean Up", false, QKeySequence("Ctrl+Return"),
                              [this] { askCleanUp(); }, &bar_);
    bar_->setObjectName("mycomputer-action-bar");
    bar_->button()->setObjectName("mycomputer-clean-up");
    auto* outer = column(this, 0);
    outer->addWidget(whole);
    // Only set up here; refreshToolbar() decides whether it runs. Its tick renews the pill, whose
    // text depends on the time passed since the last scan.
    pillTimer_ = new QTimer(this);
    pillTimer_->setInterval(pillRefreshMs);
    connect(pillTimer_, &QTimer::timeout, this, &MyComputerView::refreshToolbar);
    rebuild();
}

// Reports the timer itself, which refreshToolbar() keeps running exactly while the inputs say that
// the smart scan is on.
bool MyComputerView::refreshesPillEachMinute() const { return pillTimer_->isActive(); }

// Resets what the user opened or picked and then draws, so the reset has to come before rebuild().
// The appeared signal goes out last, when the page already stands; the screen answers it with a
// refresh of the computer's data.
void MyComputerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. The page was not left in that case, so the user's picks stay.
    if (event->spontaneous()) return;
    // Each showing is a new page: nothing picked, every section closed; the mode is stored.
    selectedPart_.reset();
    // Dropping the entries closes every tier, because a tier without an entry reads as false.
    showsAll_.clear();
    mapExpanded_ = false;
    expandedNodes_.clear();
    // Cleared together with the set of nodes, so that the next opening of the map expands its
    // first root again.
    expandedNodesStarted_ = false;
    rebuild();
    emit appeared();
}

// Reacts to the step from presented to not presented, not to the state. Being told "not presented"
// twice asks for a review at most once, and a first call with false asks for none.
void MyComputerView::setReliefPresented(bool presented, bool pendingProjectReview)
{
    const bool closed = reliefPresented_ && !presented;
    reliefPresented_ = presented;
    // The view is the timer's context object, so the delayed request is dropped if the view is
    // destroyed before the delay is over.
    if (closed && pendingProjectReview)
        QTimer::singleShot(idleReviewDelayMs, this, [this] { emit idleProjectsReviewRequested(); });
}

QString MyComputerView::modeRawValue() const { return q(std::string(rawValue(mode_))); }

// Brings the picker and the page to the same mode, whichever of them changed first.
void MyComputerView::setMode(KVViewMode mode)
{
    // Comes before the early return so that the picker is put right even when the page already has
    // the mode. Should the picker answer with modeChanged, the nested call finds the picker in
    // step and does the work, and the outer call then returns at the next line.
    if (picker_->mode() != mode) picker_->setMode(mode);
    if (mode_ == mode) return;
    mode_ = mode;
    // A new mode starts its sections collapsed, as a new page would.
    showsAll_.clear();
    mapExpanded_ = false;
    expandedNodes_.clear();
    expandedNodesStarted_ = false;
    rebuild();
    // Sent only for a real change and after the redraw; the screen stores the mode on this signal.
    emit modeChanged(mode);
}

// Replaces the clock set in the constructor. A redraw is needed because the pill, the free space
// card and the map's subtitle all take their texts from the current time.
void MyComputerView::setNow(std::function<records::Date()> now)
{
    now_ = std::move(now);
    rebuild();
}

// Takes the new values whole, with no comparison to the old ones. The picked part and the opened
// sections are not part of the inputs, so a scan reporting progress does not close what the user
// has open.
void MyComputerView::setInputs(MyComputerInputs inputs)
{
    inputs_ = std::move(inputs);
    rebuild();
}

// Runs both from rebuild() and from the timer. It touches only widgets outside the scrolled
// column, so the timer's tick leaves the cards, a hovered chart and the focus alone.
void MyComputerView::refreshToolbar()
{
    pill_->setText(q(smartCarePillText(inputs_.smartScan, inputs_.isScanning, inputs_.lastScannedAt, now_())));
    pill_->setColor(inputs_.smartScan ? KVKindColor::free : KVSystemColor::secondaryLabel);
    pillButton_->setAccessibleName(inputs_.smartScan ? "Smart Care on" : "Smart Care off");
    pillButton_->setToolTip(q(smartCarePillHelp(inputs_.smartScan)));
    // The button has no text of its own to size it, so it takes the pill's size hint. This must
    // follow setText(), or the button would keep the width of the previous text.
    pillButton_->setFixedSize(pill_->sizeHint());
    measureAgain_->setEnabled(!inputs_.isScanning);
    // Starting an active timer would begin its interval again. With redraws arriving faster than
    // the interval, the tick would never come, hence the test.
    if (inputs_.smartScan && !pillTimer_->isActive()) pillTimer_->start();
    if (!inputs_.smartScan) pillTimer_->stop();
}

// Derives the count, note, title and enabled state from the same amounts that askCleanUp() tests.
void MyComputerView::refreshBar()
{
    const auto ready = cleanUpAmounts(inputs_.plan, inputs_.selection, inputs_.measurements);
    // Stays empty until a volume is known, so that an unknown amount of free space is not passed
    // on as zero.
    std::optional<std::uint64_t> available;
    if (inputs_.volume) available = inputs_.volume->availableBytes;
    const auto texts = MyComputer::actionBar(ready, available, inputs_.isCleanUpRunning);
    bar_->setCount(q(texts.count));
    bar_->setNote(texts.note ? std::optional<QString>(q(*texts.note)) : std::nullopt);
    bar_->setTitle(q(texts.title));
    bar_->setActionEnabled(texts.isEnabled);
}

// The one way to a cleanup, shared by the action bar with its shortcut, the safe plan card and the
// kind card's button.
void MyComputerView::askCleanUp()
{
    const auto ready = cleanUpAmounts(inputs_.plan, inputs_.selection, inputs_.measurements);
    // Checked again here, not just through the buttons' enabled state, since the request can come
    // from several places. Nothing is emitted when the amounts add up to zero or a run is under
    // way.
    if (ready.total() == 0 || inputs_.isCleanUpRunning) return;
    // A confirmation is returned only for selections that call for one; otherwise the request goes
    // out at once below.
    if (auto confirmation = cleanUpConfirmation(inputs_.plan, inputs_.selection, inputs_.inventory)) {
        auto* dialog = new CleanUpConfirmationDialog(*confirmation, this);
        // No pointer to the dialog is kept, so it has to delete itself when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &CleanUpConfirmationDialog::confirmed, this, &MyComputerView::cleanUpRequested);
        // open() does not wait for the answer. The return after it is what holds the request back:
        // it is sent only if the dialog emits confirmed, and cancelling sends nothing.
        dialog->open();
        return;
    }
    emit cleanUpRequested();
}

// Draws the page from the inputs and the view's own state. Anything that changes either of them
// must call this afterwards, as the widgets in the column do not update themselves.
void MyComputerView::rebuild()
{
    refreshToolbar();
    refreshBar();
    // From here on the widgets of the previous drawing are gone from the column, so no member may
    // point to one of them.
    clearLayout(column_);
    const auto& plan = inputs_.plan;
    // The access banner would head the page, but no permission guards the user's files here
    // (showsAccessBanner), so the page starts with its mode's content.
    if (mode_ == KVViewMode::map) {
        // The map mode has the disk card, the free space card and the plan as cards, with one card
        // saying that the plan is empty in place of the row.
        column_->addWidget(diskCard());
        column_->addWidget(freeSpaceCard());
        column_->addWidget(plan.items.empty() ? emptyPlan() : planCards());
    } else {
        if (plan.items.empty()) column_->addWidget(emptyPlan());
        // This order is the order on the page. A tier without items gets no section, so no header
        // stands over an empty list.
        for (auto tier : {ComputerPlanTier::safe, ComputerPlanTier::review, ComputerPlanTier::apps}) {
            const auto items = plan.itemsIn(tier);
            if (!items.empty()) column_->addWidget(tierSection(tier, items));
        }
        // spaceMapSection() reads the map without a test of its own and relies on this one.
        if (inputs_.map) column_->addWidget(spaceMapSection());
    }
    // Takes up the spare height, so a short page keeps its cards at the top instead of spreading
    // them.
    column_->addStretch(1);
}

// Shows the disk as a ring with its chips beside a card on the picked part. Picking a part stores
// its id and rebuilds, which redraws the ring's centre, the chips and the neighbouring card
// together.
QWidget* MyComputerView::diskCard()
{
    // The parts need the breakdown and the available bytes both. With either one absent, a
    // placeholder with the scan's progress takes the place of the whole card.
    if (!inputs_.breakdown || !inputs_.volume) {
        auto* body = new QWidget;
        body->setObjectName("mycomputer-disk-measuring");
        auto* layout = column(body, 12);
        layout->setAlignment(Qt::AlignCenter);
        auto* spinner = new QProgressBar;
        // Equal limits turn a QProgressBar into a busy indicator, as the share done is not known.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* text = makeText(placeholderText(inputs_.progress), KVType::body(), KVSystemColor::secondaryLabel);
        text->setTabularDigits(true);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text, 0, Qt::AlignHCenter);
        // The frame adds a padding of 24 above and below: 236 + 48 makes the card at least 280
        // pixels high.
        body->setMinimumHeight(280 - 48);
        return framed(body, 24, 24);
    }
    const auto parts = diskParts(*inputs_.breakdown, inputs_.volume->availableBytes);
    // The picked id is looked up in the parts of this drawing, so the choice lasts across new
    // inputs as long as its id is there.
    const auto& current = currentPart(parts, selectedPart_);
    const auto total = inputs_.volume->totalBytes;

    auto* card = new QWidget;
    card->setObjectName("mycomputer-disk-card");
    auto* layout = row(card, 20);

    auto* ringBody = new QWidget;
    auto* ringColumn = column(ringBody, 18);
    auto* center = new QWidget;
    center->setObjectName("mycomputer-ring-center");
    // The text lies over the ring, which has to go on receiving the mouse beneath it.
    center->setAttribute(Qt::WA_TransparentForMouseEvents);
    center->setFixedWidth(150);
    auto* centerColumn = column(center, 2);
    centerColumn->addStretch(1);
    // The centre is 150 wide and the figure is fitted to 146, leaving 2 pixels on either side of a
    // long amount.
    auto* figure = makeText(byteText(current.bytes), fitted(KVType::hero(), q(byteText(current.bytes)), 146),
                            tokenColor(current.color));
    figure->setTabularDigits(true);
    figure->setAlignment(Qt::AlignHCenter);
    centerColumn->addWidget(figure);
    auto* label = makeText(current.label, KVType::bodyMedium());
    label->setAlignment(Qt::AlignHCenter);
    centerColumn->addWidget(label);
    auto* share = makeText(centerShareText(current.bytes, total), KVType::meta(), KVSystemColor::secondaryLabel);
    share->setAlignment(Qt::AlignHCenter);
    centerColumn->addWidget(share);
    centerColumn->addStretch(1);
    center->setAccessibleName(q(byteText(current.bytes) + ", " + current.label + ", " + centerShareText(current.bytes, total)));
    std::vector<ChartPart> chartParts;
    for (const auto& part : parts) chartParts.push_back(chartPart(part));
    auto* ring = new RingChart(chartParts, 0.2, center);
    ring->setObjectName("mycomputer-ring");
    ring->setFixedSize(260, 260);
    // Set before the signal is connected, so this first selection cannot set off a rebuild in the
    // middle of building.
    ring->setSelection(q(current.id));
    connect(ring, &RingChart::selectionChanged, this, [this](const std::optional<QString>& id) {
        // Clearing the selection in the ring is ignored: the card beside it keeps describing the
        // last picked part.
        if (!id) return;
        selectedPart_ = id->toStdString();
        rebuild();
    });
    ringColumn->addWidget(ring, 0, Qt::AlignHCenter);
    auto* chips = new QWidget;
    auto* grid = new QGridLayout(chips);
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const auto& part : parts) {
        // The click comes long after `parts` has gone out of scope, so the callback needs its own
        // copy of the id.
        const std::string id = part.id;
        auto* chip = new KVChip(q(part.chip), tokenColor(part.color), part.id == current.id, [this, id] {
            selectedPart_ = id;
            rebuild();
        });
        chip->setObjectName(q("mycomputer-chip-" + part.id));
        chip->setToolTip(q(part.label));
        chip->setAccessibleName(q(part.chip));
        // Three chips to a line: the fifth, with index 4, goes to row 1, column 1.
        grid->addWidget(chip, index / 3, index % 3);
        ++index;
    }
    ringColumn->addWidget(chips);
    ringColumn->addStretch(1);
    layout->addWidget(framed(ringBody, 24, 24), 0);
    layout->addWidget(kindCard(current, total), 1);
    return card;
}

// Explains one part of the disk: its share, what takes the space, and a single button for what can
// be done about it. A part without a kind stands for the free space and has its own contributors,
// its own note and its own action.
QWidget* MyComputerView::kindCard(const DiskPart& part, std::uint64_t total)
{
    const auto ready = cleanUpAmounts(inputs_.plan, inputs_.selection, inputs_.measurements);
    std::vector<ComputerMap::Contributor> contributors;
    // For the free space the contributors come from the volume and the selected amounts. For a
    // kind they come from the map, so before there is a map the list stays empty and the sentence
    // below is shown.
    if (!part.kind)
        contributors = freeContributors(inputs_.volume ? inputs_.volume->availableBytes : 0, ready);
    else if (inputs_.map)
        contributors = ComputerMap::contributors(*part.kind, *inputs_.map, inputs_.measurements, inputs_.inventory, inputs_.paths, 4);

    auto* body = new QWidget;
    body->setObjectName("mycomputer-kind-card");
    auto* layout = column(body, 16);
    auto* header = new QWidget;
    auto* headerRow = row(header, 12);
    headerRow->addWidget(new IconTile(q(part.symbol), tokenColor(part.color), 40));
    auto* titles = new QWidget;
    auto* titleColumn = column(titles, 2);
    titleColumn->addWidget(makeText(part.label, KVType::section()));
    auto* line = makeText(kindHeaderLine(part.bytes, total), KVType::meta(), KVSystemColor::secondaryLabel);
    line->setTabularDigits(true);
    titleColumn->addWidget(line);
    headerRow->addWidget(titles, 1);
    header->setAccessibleName(q(part.label + ", " + kindHeaderLine(part.bytes, total)));
    layout->addWidget(header);

    if (contributors.empty()) {
        auto* text = makeText(emptyContributorsText(part.kind), KVType::meta(), KVSystemColor::secondaryLabel);
        text->setWordWrap(true);
        layout->addWidget(text);
    } else {
        // The scale for all the bars of this card. With contributors of 40, 20 and 10 GB it is 40
        // GB.
        std::uint64_t largest = 0;
        for (const auto& contributor : contributors) largest = std::max(largest, contributor.bytes);
        auto* rows = new QWidget;
        rows->setObjectName("mycomputer-contributors");
        auto* rowsColumn = column(rows, 12);
        for (const auto& contributor : contributors) {
            auto* entry = new QWidget;
            entry->setObjectName("mycomputer-contributor");
            entry->setAccessibleName(q(contributor.name + ", " + byteText(contributor.bytes)));
            auto* entryColumn = column(entry, 5);
            auto* textLine = new QWidget;
            auto* textRow = row(textLine, 8);
            auto* name = makeText(contributor.name, KVType::meta());
            // Cut in the middle, so that both the start and the end of a long name or path stay
            // readable.
            name->setElideMode(Qt::ElideMiddle);
            textRow->addWidget(name, 1);
            QFont bold = KVType::meta();
            bold.setWeight(QFont::DemiBold);
            auto* size = makeText(byteText(contributor.bytes), bold);
            size->setTabularDigits(true);
            textRow->addWidget(size);
            entryColumn->addWidget(textLine);
            entryColumn->addWidget(new ContributorBar(contributor.bytes, largest, tokenColor(part.color)));
            rowsColumn->addWidget(entry);
        }
        layout->addWidget(rows);
    }
    // Only the free space card has this note, and only when the selected amounts give a reason for
    // it.
    if (!part.kind)
        if (auto note = freeTrashNote(ready)) {
            auto* text = makeText(*note, KVType::meta(), KVSystemColor::secondaryLabel);
            text->setObjectName("mycomputer-free-trash-note");
            text->setWordWrap(true);
            layout->addWidget(text);
        }
    layout->addStretch(1);

    // Worked out now from the same contributors that are listed above, then copied into the
    // button's callback. The button therefore does what its title said when it was drawn.
    const auto action = kindAction(part.kind, contributors, inputs_.hasHomebrew, inputs_.paths.home, ready,
                                   inputs_.isCleanUpRunning);
    auto* button = new KVButton(q(action.title), action.prominent ? KVButton::Style::prominent : KVButton::Style::bordered,
                                [this, action] {
                                    using Run = KindAction::Run;
                                    // Most cases pass the request on for the screen to carry out.
                                    // Cleaning up goes through askCleanUp() instead, so that it is
                                    // confirmed like any other cleanup.
                                    switch (action.run) {
                                    case Run::worktrees: emit actionRequested({ComputerPlanAction::Worktrees{}}); break;
                                    case Run::developerData: emit developerDataRequested(); break;
                                    case Run::unusedApps: emit actionRequested({ComputerPlanAction::Apps{AppsFilter::unused()}}); break;
                                    case Run::leftovers: emit actionRequested({ComputerPlanAction::Apps{AppsFilter::leftovers()}}); break;
                                    case Run::openTrash: emit actionRequested({ComputerPlanAction::OpenTrash{}}); break;
                                    case Run::cleanHomebrew:
                                        emit actionRequested({ComputerPlanAction::CleanDeveloperData{"homebrew"}});
                                        break;
                                    case Run::reveal:
                                        emit actionRequested({ComputerPlanAction::Reveal{records::FileURL::directory(action.revealPath)}});
                                        break;
                                    case Run::cleanUp: askCleanUp(); break;
                                    case Run::none: break;
                                    }
                                });
    button->setObjectName("mycomputer-kind-action");
    button->setEnabled(action.isEnabled());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(button);
    auto* card = kvCard(body, 24, 24);
    card->setContentFillsHeight(true);
    return card;
}

// Shows the free space over time, with the forecast, cleanup markers and warning level when there
// are any. The text in the header doubles as the readout for the day under the pointer.
QWidget* MyComputerView::freeSpaceCard()
{
    // The qualification is needed: inside this class the plain name finds the member function, not
    // the one in the namespace.
    const auto card = MyComputer::freeSpaceCard(inputs_.freeSeries, now_());
    auto* body = new QWidget;
    body->setObjectName("mycomputer-free-space");
    auto* layout = column(body, 12);
    auto* header = new QWidget;
    auto* headerRow = row(header, 10);
    headerRow->addWidget(makeText("Free space", KVType::title()));
    headerRow->addStretch(1);
    auto* readout = makeText(card.header(std::nullopt), KVType::meta(), KVSystemColor::secondaryLabel);
    readout->setObjectName("mycomputer-free-space-readout");
    readout->setTabularDigits(true);
    headerRow->addWidget(readout);
    // Separate from the test for an empty history below: the tag can also stand over a chart that
    // has some days but is still collecting.
    if (card.collecting) {
        auto* tag = new KVTag("Collecting history");
        tag->setObjectName("mycomputer-collecting-tag");
        headerRow->addWidget(tag);
    }
    layout->addWidget(header);
    if (card.history.empty()) {
        auto* text = makeText(std::string(collectingText), KVType::meta(), KVSystemColor::secondaryLabel);
        text->setObjectName("mycomputer-collecting-text");
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setMinimumHeight(120);
        layout->addWidget(text);
    } else {
        auto* chart = new TrendChart(card.history, card.forecast, inputs_.markers, inputs_.warningLevel, KVKindColor::free, 190);
        chart->setObjectName("mycomputer-free-space-chart");
        // The card's data is copied into the callback because the local one ends with this
        // function. With the readout as context, the connection ends when that label is destroyed.
        connect(chart, &TrendChart::hoverLabelChanged, readout, [readout, card](const std::optional<QString>& label) {
            // Without a label, once the pointer leaves the chart, the header returns to the text
            // it had when drawn.
            readout->setText(q(card.header(label ? std::optional<std::string>(label->toStdString()) : std::nullopt)));
        });
        layout->addWidget(chart);
    }
    auto* legend = new QWidget;
    legend->setObjectName("mycomputer-free-space-legend");
    auto* legendRow = row(legend, 16);
    // An entry for the forecast, the markers or the warning level depends on whether the chart has
    // it, so the legend does not explain signs that are not drawn.
    for (const auto& item : freeSpaceLegend(card.daysUntilFull, !inputs_.markers.empty(), inputs_.warningLevel.has_value())) {
        auto* entry = new QWidget;
        auto* entryRow = row(entry, 4);
        auto* glyph = makeText(item.glyph, KVType::meta(), tokenColor(item.color));
        glyph->setAccessibleName({});
        entryRow->addWidget(glyph);
        auto* text = makeText(item.text, KVType::meta(), KVSystemColor::secondaryLabel);
        text->setObjectName("mycomputer-legend-item");
        text->setTabularDigits(true);
        entryRow->addWidget(text);
        legendRow->addWidget(entry);
    }
    legendRow->addStretch(1);
    layout->addWidget(legend);
    return framed(body, 24, 22);
}

// The short form of the plan for the map mode: one card for each tier that has items. All cards
// get the same stretch, so two cards share the width that three would otherwise divide.
QWidget* MyComputerView::planCards()
{
    const auto& plan = inputs_.plan;
    auto* cards = new QWidget;
    cards->setObjectName("mycomputer-plan-cards");
    auto* layout = row(cards, 14);
    for (auto tier : {ComputerPlanTier::safe, ComputerPlanTier::review, ComputerPlanTier::apps}) {
        const auto items = plan.itemsIn(tier);
        if (items.empty()) continue;
        auto* body = new QWidget;
        body->setObjectName(q("mycomputer-plan-card-" + std::string(records::rawValue(tier))));
        auto* cardColumn = column(body, 10);
        cardColumn->addWidget(makeText(tierTitle(tier), KVType::meta(), KVSystemColor::secondaryLabel));
        auto* figure = makeText(byteText(plan.bytesIn(tier)), KVType::figure());
        figure->setTabularDigits(true);
        cardColumn->addWidget(figure);
        std::vector<ChartPart> parts;
        // Each item becomes a segment in its own colour, with the item's id as the segment's id.
        for (const auto& item : items)
            parts.push_back({q(item.id), q(item.title), static_cast<double>(item.bytes), tokenColor(planItemColor(item))});
        cardColumn->addWidget(new ProportionBar(parts, 6, false));
        if (tier == ComputerPlanTier::safe)
            if (auto line = safeSelectedLine(plan, inputs_.selection)) {
                auto* text = makeText(*line, KVType::caption(), KVSystemColor::secondaryLabel);
                text->setObjectName("mycomputer-safe-selected");
                cardColumn->addWidget(text);
            }
        cardColumn->addStretch(1);
        if (tier == ComputerPlanTier::safe) {
            auto* button = new KVButton("Clean Up", KVButton::Style::prominent, [this] { askCleanUp(); });
            button->setObjectName("mycomputer-plan-clean-up");
            button->setToolTip(q(std::string(cleanUpHelp)));
            // Disabled with nothing selected in the plan or with a run under way. New inputs
            // redraw the card, which is what enables it again.
            button->setEnabled(plan.selectedBytes(inputs_.selection) > 0 && !inputs_.isCleanUpRunning);
            cardColumn->addWidget(button, 0, Qt::AlignLeft);
        } else {
            auto* link = new QToolButton;
            link->setObjectName(q("mycomputer-plan-link-" + std::string(records::rawValue(tier))));
            link->setText(q(reviewLinkText(items.size())));
            link->setAutoRaise(true);
            link->setFont(KVType::meta());
            link->setCursor(Qt::PointingHandCursor);
            // The review rows are on this same page, so the link only switches to the list mode.
            // The applications have a page of their own, reached through an action with a filter.
            if (tier == ComputerPlanTier::review) {
                link->setToolTip("Show these rows in the list");
                connect(link, &QToolButton::clicked, this, [this] { setMode(KVViewMode::list); });
            } else {
                link->setToolTip("Open Apps");
                // Chosen from the items of this drawing and copied into the callback, since
                // `items` ends with the loop's turn.
                const auto filter = appsLinkFilter(items);
                connect(link, &QToolButton::clicked, this, [this, filter] { emit actionRequested({ComputerPlanAction::Apps{filter}}); });
            }
            cardColumn->addWidget(link, 0, Qt::AlignLeft);
        }
        auto* card = kvCard(body, 20, 18, tier == ComputerPlanTier::safe);
        card->setContentFillsHeight(true);
        layout->addWidget(card, 1);
    }
    return cards;
}

// Used by both modes. An empty plan means either that nothing was found or that measuring has not
// finished, and the two must not look alike: a checkmark is shown only when neither the scan nor
// the developer data is still running.
QWidget* MyComputerView::emptyPlan()
{
    const bool measuring = inputs_.isScanning || inputs_.isMeasuringDeveloperData;
    const auto texts = MyComputer::emptyPlan(measuring);
    auto* body = new QWidget;
    body->setObjectName("mycomputer-empty-plan");
    auto* layout = row(body, 12);
    if (measuring) {
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(28);
        layout->addWidget(spinner);
    } else {
        layout->addWidget(new IconTile("checkmark", KVKindColor::free, 28));
    }
    auto* words = new QWidget;
    auto* textColumn = column(words, 2);
    textColumn->addWidget(makeText(texts.title, KVType::bodyMedium()));
    textColumn->addWidget(makeText(texts.sentence, KVType::meta(), KVSystemColor::secondaryLabel));
    layout->addWidget(words, 1);
    return framed(body, 20, 18);
}

// The long form of one tier for the list mode: a header with the tier's total over its rows,
// shortened until the user asks for all of them. rebuild() calls it with a list that is not empty.
QWidget* MyComputerView::tierSection(ComputerPlanTier tier, const std::vector<ComputerPlanItem>& items)
{
    const std::string raw(records::rawValue(tier));
    auto* section = new QWidget;
    section->setObjectName(q("mycomputer-tier-" + raw));
    auto* layout = column(section, 10);
    auto* header = new QWidget;
    auto* headerRow = row(header, 12, {4, 0, 4, 0});
    auto* titles = new QWidget;
    auto* titleColumn = column(titles, 2);
    titleColumn->addWidget(makeText(tierTitle(tier), KVType::section()));
    titleColumn->addWidget(makeText(tierExplanation(tier), KVType::meta(), KVSystemColor::secondaryLabel));
    headerRow->addWidget(titles, 1);
    // Without a row that can be ticked the button would have nothing to select, so it is left out.
    if (!tickableIDs(items).empty()) {
        auto* selectAll = new QToolButton;
        selectAll->setObjectName(q("mycomputer-select-all-" + raw));
        selectAll->setText(q(selectAllTitle(items, inputs_.selection)));
        selectAll->setAutoRaise(true);
        selectAll->setFont(KVType::meta());
        connect(selectAll, &QToolButton::clicked, this, [this, tier] { emit tierToggled(tier); });
        headerRow->addWidget(selectAll);
    }
    // Counts all the tier's items, including the rows hidden behind the show-more button, so
    // opening the list does not change the total.
    std::uint64_t total = 0;
    for (const auto& item : items) total += item.bytes;
    auto* size = new SizeLabel(total, SizeLabel::Role::total);
    size->setForeground(KVSystemColor::secondaryLabel);
    headerRow->addWidget(size);
    layout->addWidget(header);

    auto* rows = new QWidget;
    rows->setObjectName(q("mycomputer-tier-rows-" + raw));
    auto* rowsColumn = column(rows, 0);
    const bool showsAll = showsAll_[tier];
    const auto visible = visibleRowCount(items.size(), showsAll);
    // The line starts 86 pixels in, beyond the row's margin, tick column, gap and icon, which end
    // at 14 + 18 + 12 + 28 = 72.
    const auto divider = [rowsColumn] {
        auto* line = new QWidget;
        auto* lineRow = row(line, 0, {86, 0, 0, 0});
        lineRow->addWidget(new KVDivider(0.6));
        rowsColumn->addWidget(line);
    };
    for (std::size_t index = 0; index < visible; ++index) {
        // A divider goes before each row but the first, so none is left hanging below the last
        // one.
        if (index > 0) divider();
        rowsColumn->addWidget(planRow(items[index]));
    }
    // There is a title only when the list is long enough to be shortened; it then serves for
    // opening and for closing. The button brings its own divider, as the loop draws none after the
    // last row.
    if (auto title = showMoreTitle(items.size(), showsAll)) {
        divider();
        auto* more = new QToolButton;
        more->setObjectName(q("mycomputer-show-more-" + raw));
        more->setText(q(*title + (showsAll ? "  ⌃" : "  ⌄")));
        more->setAccessibleName(q(*title));
        more->setAutoRaise(true);
        more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(more, &QToolButton::clicked, this, [this, tier] {
            // Kept per tier in the view, so an opened tier stays open when new inputs redraw the
            // page. It closes with a change of mode or a new showing.
            showsAll_[tier] = !showsAll_[tier];
            rebuild();
        });
        rowsColumn->addWidget(more);
    }
    layout->addWidget(framed(rows, 14, 0));
    return section;
}

// One item of the plan. A row that can be ticked toggles on a click anywhere and offers a small
// button for its action; any other row does nothing on a click, and its button carries the
// action's full title.
QWidget* MyComputerView::planRow(const ComputerPlanItem& item)
{
    const bool tickable = isTickable(item);
    // An item that cannot be ticked is never drawn as selected, even if its id were in the
    // selection.
    const bool isSelected = tickable && inputs_.selection.count(item.id) > 0;
    const QString id = q(item.id);
    // The row's callback holds a copy of the id, as `item` is a reference that need not last until
    // the click. An empty function marks a row without a click action.
    auto* entry = new ClickRow(tickable ? std::function<void()>([this, id] { emit itemToggled(id); }) : std::function<void()>{});
    entry->setObjectName(q("mycomputer-plan-row-" + item.id));
    auto* layout = row(entry, 12, {14, 10, 12, 10});
    // The column keeps its 18 pixels without a box too, so the icons of all rows stand in one
    // line.
    auto* tickColumn = new QWidget;
    tickColumn->setFixedWidth(18);
    if (tickable) {
        auto* tick = new QCheckBox(tickColumn);
        tick->setObjectName("mycomputer-plan-tick");
        tick->setChecked(isSelected);
        tick->setAccessibleName(q(item.title));
        tick->setToolTip(q(rowToggleHelp(isSelected)));
        // The box shows the selection it is given; a click asks for the change.
        connect(tick, &QCheckBox::clicked, this, [this, id, tick, isSelected] {
            // Qt has already flipped the box when clicked arrives, so it is put back to the drawn
            // state. The new look comes only with the next inputs. setChecked() does not emit
            // clicked, so this cannot call itself.
            tick->setChecked(isSelected);
            emit itemToggled(id);
        });
    }
    layout->addWidget(tickColumn);
    layout->addWidget(new IconTile(q(item.symbol), tokenColor(planItemColor(item)), 28));
    auto* texts = new QWidget;
    // Holds the full sentence for when the row is too narrow to show it, without the backticks,
    // which a tooltip would print as they are.
    texts->setToolTip(q(withoutCommandMarks(item.detail)));
    auto* textColumn = column(texts, 2);
    auto* title = makeText(item.title, KVType::body());
    title->setElideMode(Qt::ElideMiddle);
    textColumn->addWidget(title);
    auto* detail = makeText(item.detail, KVType::meta(), KVSystemColor::secondaryLabel);
    detail->setObjectName("mycomputer-plan-detail");
    // The plan's sentences come from the catalog, whose backticks mark commands.
    detail->setMarksCommands(true);
    // This item's sentence is wrapped onto further lines, where the others stay on one.
    if (item.id == "projects-outside") detail->setWordWrap(true);
    textColumn->addWidget(detail);
    texts->setMinimumWidth(0);
    // The layout disregards the texts' preferred width and gives them what is left. Otherwise one
    // long title would push the sizes and buttons out to the right instead of being shortened.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(texts, 1);
    auto* sizes = new QWidget;
    auto* sizeColumn = column(sizes, 0);
    auto* size = new SizeLabel(item.bytes, SizeLabel::Role::total);
    size->setForeground(isSelected ? KVColor::accent : KVSystemColor::secondaryLabel);
    sizeColumn->addWidget(size, 0, Qt::AlignRight);
    // Marks a size that is a limit and not a measured result, so it is not read as the exact
    // amount to be gained.
    if (item.isUpperBound) sizeColumn->addWidget(makeText("up to", KVType::caption(), KVSystemColor::tertiaryLabel), 0, Qt::AlignRight);
    layout->addWidget(sizes);
    // An item with a remove command offers the command for copying in place of its action; nothing
    // is run from this row.
    if (item.removeCommand) {
        const QString command = q(*item.removeCommand);
        auto* copy = new KVButton(q(std::string(copyRemoveCommandTitle)), KVButton::Style::bordered,
                                  [this, command] { emit copyRequested(command); });
        copy->setObjectName("mycomputer-plan-copy-command");
        copy->setToolTip(q(removeCommandHelp(*item.removeCommand)));
        layout->addWidget(copy);
    } else {
        // Copied for the callback, for the same reason as the id above.
        const auto action = item.action;
        // On a row that can be ticked the click is already taken by the selection, so the action
        // gets a chevron of its own, with its meaning in the tooltip and the accessible name.
        auto* button = new KVButton(tickable ? "›" : q(item.actionTitle), KVButton::Style::bordered,
                                    [this, action] { emit actionRequested(action); });
        button->setObjectName("mycomputer-plan-action");
        button->setToolTip(tickable ? q(std::string(rowChevronHelp)) : q(item.actionTitle));
        button->setAccessibleName(tickable ? q(std::string(rowChevronHelp)) : q(item.actionTitle));
        layout->addWidget(button);
    }
    return entry;
}

// The section that unfolds into the folder tree. The tree is built only while the section is open,
// so a closed section costs no more than its header. The map has to be present; rebuild() makes
// sure of it.
QWidget* MyComputerView::spaceMapSection()
{
    const auto& map = *inputs_.map;
    auto* section = new QWidget;
    section->setObjectName("mycomputer-space-map");
    auto* layout = column(section, 10);
    auto* header = new RowButton(q(std::string(mapTitle)), {});
    header->setObjectName("mycomputer-space-map-header");
    connect(header, &QAbstractButton::clicked, this, [this, header] {
        // Read before rebuild(), which replaces this header and would lose the keyboard's place on
        // the page.
        const bool focused = header->hasFocus();
        mapExpanded_ = !mapExpanded_;
        rebuild();
        if (!focused) return;
        // The rebuilt header takes the focus back once the page shows it.
        QTimer::singleShot(0, this, [this] {
            // The old header may still be among the children at this point, so the visible one is
            // picked by its state and not by being the first found.
            for (auto* again : content_->findChildren<RowButton*>("mycomputer-space-map-header"))
                if (again->isVisible()) again->setFocus(Qt::OtherFocusReason);
        });
    });
    auto* headerRow = row(header, 12, {4, 0, 4, 0});
    auto* titles = new QWidget;
    // The titles and the size cover the header button, so they let the mouse through to it.
    titles->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* titleColumn = column(titles, 2);
    titleColumn->addWidget(makeText(std::string(mapTitle) + (mapExpanded_ ? "  ⌄" : "  ›"), KVType::section()));
    auto* subtitle = makeText(mapSubtitle(map, now_()), KVType::meta(), KVSystemColor::secondaryLabel);
    subtitle->setObjectName("mycomputer-space-map-subtitle");
    titleColumn->addWidget(subtitle);
    headerRow->addWidget(titles, 1);
    auto* size = new SizeLabel(map.totalBytes(), SizeLabel::Role::total);
    size->setForeground(KVSystemColor::secondaryLabel);
    size->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(size);
    layout->addWidget(header);
    if (mapExpanded_) {
        // The first opening starts with the first root expanded. The flag keeps that from
        // happening again: without it, a root the user has closed would open at the next redraw. A
        // map without roots leaves the flag unset, so a later map still gets its start.
        if (!expandedNodesStarted_ && !map.roots.empty()) {
            expandedNodes_.insert(map.roots.front().path);
            expandedNodesStarted_ = true;
        }
        auto* tree = new SpaceMapTree(map, inputs_.paths.home, expandedNodes_);
        // The tree shows the change itself, so this only records it for the next tree and does not
        // rebuild. Paths the user opened are thus open again after new inputs arrive.
        connect(tree, &SpaceMapTree::expandedChanged, this, [this](const QString& path, bool expanded) {
            if (expanded)
                expandedNodes_.insert(path.toStdString());
            else
                expandedNodes_.erase(path.toStdString());
        });
        connect(tree, &SpaceMapTree::revealRequested, this, &MyComputerView::revealRequested);
        connect(tree, &SpaceMapTree::copyRequested, this, &MyComputerView::copyRequested);
        layout->addWidget(framed(tree, 14, 0));
    }
    return section;
}

} // namespace korvane::desktop
