/*
 * Builds the page of installed apps, leftover folders and installers, with a recency card on top,
 * an inspector beside the cards and an action bar below. Data comes in through setInputs();
 * together with the chosen segment_ and focusedID_ it is drawn by rebuild(), which the setters and
 * the page's own controls end in. Lists, sums, titles and texts are worked out by AppsPage, and
 * this code turns them into widgets and rows. Ticking, moving to the Trash, reading again, copying
 * and revealing leave as signals, so a tick shows only after the owner passes new inputs back.
 */
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPageHeader.hpp"
#include "Views/Apps/AppsView.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Models/QtText.hpp"
#include "Presentation/ComputerMap.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVFlowLayout.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"
#include "Views/MyComputer/ViewSupport.hpp"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::desktop {

namespace {

// Bounds of the inspector's width, in logical pixels. fitInspector() picks a width between them,
// and the constructor starts from the ideal one.
constexpr int inspectorMinimumWidth = 280;
constexpr int inspectorIdealWidth = 320;

// A title and its hint on one line, their first baselines level, when both fit whole; otherwise
// the title over the hint, each wrapping as it must, so neither is ever cut.
class TitleAndHint final : public QWidget {
public:
    // Takes both texts as children, so they live and die with this widget. The fonts must be the
    // ones the texts are drawn with: the widths and baselines here are measured from them, not
    // asked of the labels.
    TitleAndHint(KVText* title, const QFont& titleFont, KVText* hint, const QFont& hintFont)
        : title_(title), hint_(hint), titleFont_(titleFont), hintFont_(hintFont)
    {
        title_->setParent(this);
        hint_->setParent(this);
        title_->setWordWrap(true);
        hint_->setWordWrap(true);
        // Without the height-for-width flag a surrounding layout would not ask heightForWidth(),
        // and the stacked form would get the height of a single line.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Asks for the one-line form: both widths plus the gap. A title measuring 201 and a hint
    // measuring 151 ask for 201 + 8 + 151 = 360.
    QSize sizeHint() const override
    {
        return QSize(static_cast<int>(std::ceil(titleWidth() + spacing + hintWidth())), lineHeight());
    }
    // A minimum width of zero lets a narrow card squeeze this widget below its one-line width,
    // which is when the two texts stack.
    QSize minimumSizeHint() const override { return QSize(0, lineHeight()); }
    bool hasHeightForWidth() const override { return true; }
    // Must decide with the same fits() test as resizeEvent(); if the two disagreed, the texts
    // would be laid out in a height reserved for the other form.
    int heightForWidth(int width) const override
    {
        if (fits(width)) return lineHeight();
        return title_->heightForWidth(width) + stackSpacing + hint_->heightForWidth(width);
    }

protected:
    // Places the two texts by hand, as no layout manages them. On one line the title starts at the
    // left edge and the hint ends at the right edge; stacked, each takes the full width.
    void resizeEvent(QResizeEvent*) override
    {
        const int w = width();
        if (fits(w)) {
            const int titleW = static_cast<int>(std::ceil(titleWidth()));
            const int hintW = static_cast<int>(std::ceil(hintWidth()));
            // The difference of the ascents lowers the smaller hint until the baselines meet:
            // ascents of 15.6 and 10.9 give 4.7, rounded to 5 pixels. If the hint had the taller
            // ascent the result would be negative, and it is then held at the top edge instead of
            // being cut.
            const int hintTop = static_cast<int>(std::round(QFontMetricsF(titleFont_).ascent() - QFontMetricsF(hintFont_).ascent()));
            title_->setGeometry(0, 0, titleW, title_->heightForWidth(titleW));
            hint_->setGeometry(w - hintW, std::max(0, hintTop), hintW, hint_->heightForWidth(hintW));
            return;
        }
        const int titleH = title_->heightForWidth(w);
        title_->setGeometry(0, 0, w, titleH);
        hint_->setGeometry(0, titleH + stackSpacing, w, hint_->heightForWidth(w));
    }

private:
    static constexpr int spacing = 8;
    static constexpr int stackSpacing = 4;

    // The title is measured with KVNumericText and the hint with plain font metrics, because the
    // title is drawn with tabular digits. The extra pixel in both leaves room for rounding, so a
    // text that just fits does not wrap.
    qreal titleWidth() const { return KVNumericText::width(title_->text(), titleFont_) + 1; }
    qreal hintWidth() const { return QFontMetricsF(hintFont_).horizontalAdvance(hint_->text()) + 1; }
    bool fits(int width) const { return titleWidth() + spacing + hintWidth() <= width; }
    // Height of the one-line form: the lower of the two bottoms, counting the distance the hint is
    // moved down. A title 20 high beside a hint 16 high that starts at 5 needs 21.
    int lineHeight() const
    {
        const int titleH = title_->heightForWidth(static_cast<int>(std::ceil(titleWidth())));
        const int hintTop = static_cast<int>(std::round(QFontMetricsF(titleFont_).ascent() - QFontMetricsF(hintFont_).ascent()));
        return std::max(titleH, std::max(0, hintTop) + hint_->heightForWidth(static_cast<int>(std::ceil(hintWidth()))));
    }

    KVText* title_;
    KVText* hint_;
    QFont titleFont_;
    QFont hintFont_;
};

// The 12 weeks of use as bars.
class UsageChart final : public QWidget {
public:
    // Holds its own copy of the counts, so it does not depend on the array it was built from. The
    // fixed height of 56 is also the baseline that paintEvent() measures the bars from.
    explicit UsageChart(const std::array<int, 12>& weeks) : weeks_(weeks)
    {
        setObjectName("apps-inspector-usage");
        setFixedHeight(56);
        setAccessibleName(QString::fromStdString(AppsPage::usageAccessibleName(weeks)));
    }
    const std::array<int, 12>& weeks() const { return weeks_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Twelve bars have eleven gaps of 4 between them, 44 in all. At a width of 284 each bar is
        // (284 - 44) / 12 = 20 wide, and the bar at index 3 starts at 3 * 24 = 72.
        const double slot = (width() - 4.0 * 11) / 12.0;
        for (std::size_t index = 0; index < weeks_.size(); ++index) {
            const double height = AppsPage::usageBarHeight(weeks_[index]);
            // A week without use gets a faint label colour instead of the accent. The rectangle
            // starts at 56 minus its height, so the bars stand on the bottom edge.
            painter.setBrush(weeks_[index] > 0 ? kvColor(KVColor::accent) : kvColor(KVSystemColor::label, 0.1));
            painter.drawRoundedRect(QRectF(index * (slot + 4), 56 - height, slot, height), 2, 2);
        }
    }
    // Sets the tooltip for the bar under the pointer just before QWidget::event() shows it; done
    // after that call, the text would be the one for the previous position.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // Here the width is split evenly, so the gaps between bars belong to a week too and no
            // position is left without a text. At a width of 240 a slot is 20: position 130 gives
            // index 6, and 240 would give 12, which is held to 11, the last valid index.
            const double slot = width() / 12.0;
            const auto index = std::min<std::size_t>(11, static_cast<std::size_t>(std::max(0.0, help->pos().x() / slot)));
            setToolTip(QString::fromStdString(AppsPage::usageBarHelp(index, weeks_[index])));
        }
        return QWidget::event(event);
    }

private:
    std::array<int, 12> weeks_;
};

QString showInFileManager() { return q(std::string(platform_words::showInFileManager)); }

} // namespace

// The order of the steps matters: the card builders take their parent from column_, and rebuild()
// uses the toolbar buttons, the bar, the scroll area and all three cards, so it comes last. The
// clock and the start of the day have working defaults that setNow() and setStartOfDay() can
// replace.
AppsView::AppsView(QWidget* parent)
    : QWidget(parent), now_([] { return records::Date::now(); }),
      startOfDay_([](records::Date date) { return ComputerMap::MarkerCalendar::local().startOfDay(date); })
{
    setObjectName("apps-page");
    auto* page = new QWidget;
    auto* pageColumn = column(page, 0);
    auto* toolbar = new KVPageHeader;
    toolbar->setObjectName("apps-header");
    auto* tools = toolbar->row();
    tools->setSpacing(10);
    tools->addStretch(1);
    allAsList_ = new KVButton("", KVButton::Style::bordered, [this] { setSegment(std::nullopt); });
    allAsList_->setObjectName("apps-all-as-list");
    allAsList_->setToolTip("Every app, largest first");
    tools->addWidget(allAsList_);
    readAgain_ = new KVButton("Read Again", KVButton::Style::bordered, [this] { emit readAgainRequested(); });
    readAgain_->setObjectName("apps-read-again");
    readAgain_->setToolTip("Read installed apps and their data again");
    tools->addWidget(readAgain_);
    pageColumn->addWidget(toolbar);

    auto* body = new QWidget;
    auto* bodyRow = row(body, 0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("apps-scroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName("apps-column");
    kvCentrePageColumn(scroll_, content);
    // The header's controls end where the cards do.
    toolbar->followColumn(content, {24, 10, 24, 6});
    column_ = column(content, 16, {24, 24, 24, 24});
    scroll_->setWidget(content);
    // The page background shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this fill on for the widget it is given, so it has to be
    // turned off after that call and not before.
    content->setAutoFillBackground(false);
    bodyRow->addWidget(scroll_, 1);
    inspectorHolder_ = new QWidget;
    inspectorHolder_->setObjectName("apps-inspector-column");
    inspectorHolder_->setFixedWidth(inspectorIdealWidth);
    inspectorColumn_ = column(inspectorHolder_, 0, {0, 0, 16, 0});
    bodyRow->addWidget(inspectorHolder_);
    pageColumn->addWidget(body, 1);

    // kvActionBar() hands the bar back through &bar_, so bar_ can be used only after this call.
    // The count and the title given here are placeholders that rebuild() replaces before the
    // constructor returns.
    auto* whole = kvActionBar(new KVPageBackground(page), "0 selected", q(AppsPage::barNote()), "Move to Trash · 0 KB", false,
                              QKeySequence("Ctrl+Return"), [this] { askMove(); }, &bar_);
    bar_->setObjectName("apps-action-bar");
    bar_->button()->setObjectName("apps-move-to-trash");
    auto* outer = column(this, 0);
    outer->addWidget(whole);
    // The three list cards are built once and kept for the life of the page. rebuild() only
    // refills, shows, hides and reorders them.
    appsCard_ = buildAppsCard();
    leftoversCard_ = buildLeftoversCard();
    installersCard_ = buildInstallersCard();
    rebuild();
}

void AppsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are not a new visit, so the chosen segment and the focused app are kept.
    if (event->spontaneous()) return;
    // Each showing is a new page: on the unused apps, nothing focused, no confirmation left open.
    segment_ = AppsSegment::idle;
    focusedID_.reset();
    if (auto* dialog = confirmation()) dialog->close();
    rebuild();
    emit appeared();
}

// Replaces the whole set of inputs at once. The segment and the focused app belong to the page and
// survive it, so fresh data does not throw the user back to the first view.
void AppsView::setInputs(AppsInputs inputs)
{
    inputs_ = std::move(inputs);
    rebuild();
}

void AppsView::setNow(std::function<records::Date()> now)
{
    now_ = std::move(now);
    rebuild();
}

// Affects only how days are grouped into weeks for the inspector's usage chart and note; the page
// is still drawn again as a whole.
void AppsView::setStartOfDay(std::function<records::Date(records::Date)> startOfDay)
{
    startOfDay_ = std::move(startOfDay);
    rebuild();
}

// Applies a request made from elsewhere to show a segment and perhaps one app. Call it once the
// page is shown, since a later showEvent() resets both. A request that does not apply changes
// nothing and leaves filterConsumed() unsent; one that names no app keeps the current focus.
void AppsView::open(const AppsFilter& filter)
{
    const auto request = AppsPage::open(filter);
    if (!request.applies) return;
    segment_ = request.segment;
    if (request.focusedID) focusedID_ = request.focusedID;
    rebuild();
    emit filterConsumed();
}

// Finds the dialog among this page's children by its type and object name, so no pointer to it has
// to be kept and cleared when it closes. The result is null when there is none.
QWidget* AppsView::confirmation() const { return findChild<CleanUpConfirmationDialog*>("cleanup-confirmation"); }

// No segment means that all apps are listed.
void AppsView::setSegment(std::optional<AppsSegment> segment)
{
    segment_ = segment;
    rebuild();
}

// Does not touch the selection held here. It computes the wanted one and sends it to the owner,
// whose next setInputs() makes the tick appear.
void AppsView::toggle(const std::string& id, bool on) { emit selectionRequested(AppsPage::toggled(inputs_.appSelection, id, on)); }

// Works the selection out again from the current inputs, the same way rebuild() does for the bar,
// so the dialog and the bar describe the same items. A selection for which the bar is disabled
// opens no dialog. open() returns at once; the move is requested only when the dialog reports the
// confirmation.
void AppsView::askMove()
{
    const auto selection = AppsPage::selection(inputs_.inventory, inputs_.appSelection, inputs_.runningApps, inputs_.removeCommands);
    if (!AppsPage::barEnabled(selection)) return;
    MyComputer::CleanUpConfirmation confirmation{AppsPage::confirmTitle(selection), AppsPage::confirmLines(selection),
                                                 AppsPage::confirmMessage(selection)};
    auto* dialog = new CleanUpConfirmationDialog(confirmation, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // What goes is what was ticked when the dialog opened.
    connect(dialog, &CleanUpConfirmationDialog::confirmed, this, [this, selection] { emit moveToTrashRequested(selection); });
    dialog->open();
}

// Brings the whole page in line with the inputs, the segment and the focus. It can run inside a
// click on a chip or bar that it replaces, so those old widgets are hidden at once and deleted
// later, after their own handler has returned.
void AppsView::rebuild()
{
    const auto& inventory = inputs_.inventory;
    allAsList_->setVisible(inventory.has_value());
    if (inventory) allAsList_->setText(q(AppsPage::allAsListTitle(inventory->apps.size())));
    // Without a segment the full list is already on screen, so the button has nothing to do.
    allAsList_->setEnabled(segment_.has_value());
    readAgain_->setEnabled(!inputs_.isReadingApps);

    const auto selection = AppsPage::selection(inventory, inputs_.appSelection, inputs_.runningApps, inputs_.removeCommands);
    bar_->setCount(q(AppsPage::barCount(selection)));
    bar_->setTitle(q(AppsPage::barTitle(selection)));
    bar_->setActionEnabled(AppsPage::barEnabled(selection));

    // The cards with lists stay where they are (taking them out would take the keyboard focus from
    // their lists); everything else in the column is drawn again.
    const bool hasContent = inventory && !(inventory->apps.empty() && inventory->leftovers.empty() && inventory->installers.empty());
    // cardsShown() needs an inventory, so it is called only when there is something in it. While
    // reading, or with nothing found, the default value stands and hasContent keeps all three
    // cards out.
    const auto kept = hasContent ? AppsPage::cardsShown(*inventory, segment_) : AppsPage::CardsShown{};
    const std::vector<std::pair<QWidget*, bool>> lasting{
        {appsCard_, hasContent && kept.apps}, {leftoversCard_, hasContent && kept.leftovers}, {installersCard_, hasContent && kept.installers}};
    const auto isLasting = [&](QWidget* widget) {
        return std::any_of(lasting.begin(), lasting.end(), [&](const auto& card) { return card.first == widget; });
    };
    // Runs from the end because taking an item out moves the later ones down by one. A stretch has
    // no widget, so it never counts as lasting and is removed too; otherwise one more would pile
    // up with each rebuild.
    for (int i = column_->count() - 1; i >= 0; --i) {
        if (isLasting(column_->itemAt(i)->widget())) continue;
        auto* item = column_->takeAt(i);
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (auto* inner = item->layout()) clearLayout(inner);
        delete item;
    }
    // A list card that is not wanted now leaves the layout but is not deleted. It stays a hidden
    // child of the column, ready to come back.
    for (const auto& [card, stays] : lasting) {
        if (stays) continue;
        column_->removeWidget(card);
        card->hide();
    }
    if (!inventory) {
        auto* reading = new QWidget;
        reading->setObjectName("apps-reading");
        auto* layout = column(reading, 12);
        layout->addStretch(1);
        auto* spinner = new QProgressBar;
        // A range from 0 to 0 makes the progress bar a busy indicator, with no share of the work
        // claimed.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        layout->addWidget(makeText("Reading your apps…", KVType::body(), KVSystemColor::secondaryLabel), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        column_->addWidget(reading, 1);
    } else if (inventory->apps.empty() && inventory->leftovers.empty() && inventory->installers.empty()) {
        auto* empty = new KVEmptyState("No apps found", "square.grid.2x2",
                                       QString("Korvane found no apps, no leftover folders in %1 and no installers in Downloads.")
                                           .arg(q(std::string(platform_words::yourDataFolders))),
                                       QString("Read Again"), [this] { emit readAgainRequested(); });
        empty->setObjectName("apps-empty");
        column_->addWidget(empty, 1);
    } else {
        // Goes in at index 0 and so pushes the cards that stayed to index 1 and beyond, which is
        // where the placing below expects them.
        column_->insertWidget(0, recencyCard(*inventory));
        if (kept.apps) updateAppsCard();
        if (kept.leftovers) updateLeftoversCard(*inventory);
        if (kept.installers) updateInstallersCard(*inventory);
        // Under the recency card, in their order; one already in its place is not moved.
        int place = 1;
        for (const auto& [card, shown] : lasting) {
            if (!shown) continue;
            // With the apps at 1 and the installers at 2, leftovers that come back have index -1
            // and go in at 2. That pushes the installers to 3, which is their right place, so
            // neither of the other two is taken out and their lists keep the keyboard focus.
            if (column_->indexOf(card) != place) {
                column_->removeWidget(card);
                column_->insertWidget(place, card);
            }
            card->show();
            ++place;
        }
        column_->addStretch(1);
    }

    // The inspector is made anew each time, even while its column is hidden, so it is up to date
    // when the column is shown.
    clearLayout(inspectorColumn_);
    inspectorHolder_->setVisible(inputs_.isInspectorPresented);
    inspectorColumn_->addWidget(inspector());
    // After the new cards are shown: until then the layout leaves them out of its minimum.
    QMetaObject::invokeMethod(this, &AppsView::fitInspector, Qt::QueuedConnection);
}

void AppsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitInspector();
}

// Gives the inspector what the cards can spare, within its two bounds. If the cards need 700
// including the scroll bar, a page 1000 wide leaves 300, which is used as it is; a page 900 wide
// leaves 200, which becomes 280; and 1200 leaves 500, which becomes 320.
void AppsView::fitInspector()
{
    // Nothing resizes the column by hand, so it is sized here rather than by what its text asks.
    const int cards = scroll_->widget()->minimumSizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width();
    const int room = width() - cards;
    inspectorHolder_->setFixedWidth(std::clamp(room, inspectorMinimumWidth, inspectorIdealWidth));
}

// Builds the proportion bar and the chips from the same parts, two ways to choose the same
// segment. Parts of zero bytes are left out of the bar but still get a chip.
QWidget* AppsView::recencyCard(const devdata::AppInventory& inventory)
{
    const auto now = now_();
    const auto parts = AppsPage::parts(inventory, now);
    const std::uint64_t total =
        std::accumulate(parts.begin(), parts.end(), std::uint64_t{0}, [](std::uint64_t sum, const auto& part) { return sum + part.bytes; });
    auto* body = new QWidget;
    body->setObjectName("apps-recency-card");
    auto* layout = column(body, 12);
    auto* title = makeText(AppsPage::recencyTitle(total), KVType::section());
    title->setObjectName("apps-recency-title");
    title->setTabularDigits(true);
    auto* hint = makeText(std::string(AppsPage::recencyHint), KVType::meta(), KVSystemColor::secondaryLabel);
    hint->setObjectName("apps-recency-hint");
    layout->addWidget(new TitleAndHint(title, KVType::section(), hint, KVType::meta()));
    std::vector<ChartPart> barParts;
    for (const auto& part : parts)
        if (part.bytes > 0) barParts.push_back({q(part.id), q(part.label), static_cast<double>(part.bytes), tokenColor(part.color)});
    auto* bar = new ProportionBar(barParts, 26, true);
    bar->setObjectName("apps-recency-bar");
    bar->setSpokenName(q(AppsPage::recencyTitle(total)));
    // Set before the signal is connected, so choosing the initial part cannot reach the handler
    // below and start another rebuild.
    if (segment_) bar->setSelection(q(std::string(rawValue(*segment_))));
    connect(bar, &ProportionBar::selectionChanged, this, [this](const std::optional<QString>& id) {
        // The bar clears its own selection on a second click; "other" chooses nothing.
        const std::optional<std::string> raw = id ? std::optional<std::string>(id->toStdString()) : std::nullopt;
        if (!raw) {
            setSegment(std::nullopt);
            return;
        }
        // The bar has already changed its own selection when this runs. For "other" or an unknown
        // id, the rebuild replaces it with a new bar that shows the segment still in force.
        const auto chosen = appsSegment(*raw);
        if (chosen && *chosen != AppsSegment::other) setSegment(chosen);
        else rebuild();
    });
    layout->addWidget(bar);
    auto* chips = new QWidget;
    chips->setObjectName("apps-recency-chips");
    // As many columns as the card holds, so a narrow window wraps the chips instead of scrolling.
    auto* flow = new KVFlowLayout(chips, 8);
    flow->setMinimumColumnWidth(240);
    for (const auto& part : parts) {
        const std::string id = part.id;
        const bool isOn = segment_ && rawValue(*segment_) == part.id;
        // The chip keeps a copy of its id and reads segment_ when clicked, so choosing() decides
        // from the state at that moment and not from the one it was drawn with.
        auto* chip = new KVChip(q(AppsPage::chipTitle(part)), tokenColor(part.color), isOn,
                                [this, id] { setSegment(AppsPage::choosing(segment_, id)); });
        chip->setObjectName(q("apps-chip-" + part.id));
        chip->setAccessibleName(q(AppsPage::chipSpokenTitle(part)));
        if (part.id == "other") {
            chip->setEnabled(false);
            chip->setToolTip(q(AppsPage::otherChipHelp()));
        }
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    return kvCard(body, 20, 18);
}

// Makes the fixed parts of the card and connects the row list once; updateAppsCard() fills in what
// changes. The card stays hidden under the column's widget until rebuild() places it.
QWidget* AppsView::buildAppsCard()
{
    auto* body = new QWidget;
    body->setObjectName("apps-list-card");
    auto* layout = column(body, 12);
    auto* header = new QWidget;
    auto* headerRow = row(header, 8);
    appsTitle_ = makeText(AppsPage::appsCardTitle(segment_), KVType::title());
    appsTitle_->setObjectName("apps-list-title");
    headerRow->addWidget(appsTitle_);
    headerRow->addStretch(1);
    // The legend for the split bar in the rows, in the same two colours that updateAppsCard()
    // gives to the app and its data.
    for (const auto& [text, color] : {std::pair{"App", KVKindColor::apps}, std::pair{"Its data", KVKindColor::appData}}) {
        auto* dot = new IconTile("", color, 8);
        headerRow->addWidget(dot);
        headerRow->addWidget(makeText(text, KVType::caption(), KVSystemColor::secondaryLabel));
    }
    layout->addWidget(header);
    noApps_ = makeText("No apps here.", KVType::meta(), KVSystemColor::secondaryLabel);
    layout->addWidget(noApps_);
    auto* frame = new KVList;
    frame->setObjectName("apps-list");
    KVRowListLook look;
    look.inset = 0;
    look.spacing = 12;
    look.highlight = KVSystemColor::label;
    look.highlightOpacity = 0.06;
    appList_ = new KVRowList(look);
    appList_->setObjectName("apps-app-rows");
    appList_->setAccessibleName("Apps");
    frame->addRow(appList_);
    layout->addWidget(frame);
    connect(appList_, &KVRowList::tickRequested, this, [this](const std::string& id, bool on) { toggle(id, on); });
    // Both signals lead to focusApp(), so the mouse and a change of the current row have the same
    // effect. When one click raises both, the second finds the app already focused and does
    // nothing.
    connect(appList_, &KVRowList::rowClicked, this, &AppsView::focusApp);
    connect(appList_, &KVRowList::currentRowChanged, this, &AppsView::focusApp);
    // Copies the command that was drawn with the row. An id without one is ignored.
    connect(appList_, &KVRowList::actionRequested, this, [this](const std::string& id) {
        if (auto found = shownCommands_.find(id); found != shownCommands_.end()) emit copyRequested(q(found->second));
    });
    connect(appList_, &KVRowList::menuRequested, this, [this](const std::string& id, const QPoint& at) {
        QMenu menu(this);
        // The id is copied into the action because exec() runs its own event loop, in which the
        // rows, and the string this reference points to, may be replaced.
        menu.addAction(showInFileManager(), this, [this, id] { emit revealRequested(q(id)); });
        menu.exec(at);
    });
    auto* card = kvCard(body, 20, 18);
    card->setParent(column_->parentWidget());
    card->hide();
    return card;
}

// The early return saves a rebuild for a repeated id and stops a loop, should filling the list
// during a rebuild report the same current row again.
void AppsView::focusApp(const std::string& id)
{
    if (focusedID_ == id) return;
    focusedID_ = id;
    rebuild();
}

// Refills the app rows for the current segment. The focused app is worked out from the same inputs
// as in inspector(), so the highlighted row is the app the inspector describes.
void AppsView::updateAppsCard()
{
    const auto now = now_();
    const auto shown = AppsPage::shownApps(inputs_.inventory, segment_, now);
    const auto focused = AppsPage::focusedApp(inputs_.inventory, focusedID_, segment_, now);
    // Starts at 1, so the scale given to splitWidths() is never zero, even when the shown apps
    // have no bytes. The largest shown app sets the scale, so the bars change when the segment
    // does.
    std::uint64_t largest = 1;
    for (const auto& app : shown) largest = std::max(largest, app.totalBytes());
    appsTitle_->setText(q(AppsPage::appsCardTitle(segment_)));
    noApps_->setVisible(shown.empty());
    // Hides the widget two levels above the row list, so a change in how KVList nests its rows
    // also changes what disappears here.
    appList_->parentWidget()->parentWidget()->setVisible(!shown.empty());
    // Emptied first, so that only commands of rows now on screen can be copied.
    shownCommands_.clear();
    std::vector<KVRowItem> rows;
    for (const auto& app : shown) {
        // Running apps are looked up by their standardized path, while ticks and remove commands
        // are looked up by the app's id.
        const bool running = inputs_.runningApps.count(app.url.standardized().path()) > 0;
        const bool ticked = inputs_.appSelection.count(app.id()) > 0;
        std::optional<std::string> command;
        if (auto found = inputs_.removeCommands.find(app.id()); found != inputs_.removeCommands.end()) command = found->second;
        const auto values = AppsPage::appRow(app, running, ticked, command, now);
        KVRowItem item;
        item.id = app.id();
        item.height = 48;
        // A command goes before the other two cases: such a row shows a copy action and no tick,
        // even if its id is in the selection. Next comes the lock, and only then the real tick.
        if (command) {
            // Its package manager removes it: there is nothing to tick.
            item.tick = KVRowItem::Tick::blank;
            item.action = q(std::string(AppsPage::copyCommandTitle));
            item.actionHelp = q(*command);
            shownCommands_[app.id()] = *command;
        } else if (!values.tickEnabled) {
            item.tick = KVRowItem::Tick::locked;
        } else {
            // An app that is in the selection but cannot be selected now is drawn without a tick.
            item.tick = values.selectable && ticked ? KVRowItem::Tick::on : KVRowItem::Tick::off;
        }
        item.tickName = q("Select " + app.name);
        item.tickHelp = q(values.tickHelp);
        item.symbol = "app.dashed";
        item.symbolColor = KVKindColor::apps;
        item.symbolSize = 28;
        item.symbolTile = true;
        item.title = q(app.name);
        item.titleFont = KVType::bodyMedium();
        item.titleElide = Qt::ElideMiddle;
        item.detail = q(values.note);
        item.detailFont = KVType::meta();
        item.detailColor = values.noteIsWarning ? KVKindColor::warning : KVSystemColor::secondaryLabel;
        const auto widths = AppsPage::splitWidths(app.bundleBytes, app.dataBytes(), largest, 120);
        item.split = KVRowItem::Split{widths.first, widths.second, KVKindColor::apps, KVKindColor::appData, 120};
        item.size = q(byteText(app.totalBytes()));
        item.sizeFont = KVType::bodyMedium();
        item.sizeWidth = 64;
        item.accessibleName = q(values.accessibleName);
        item.accessibleDescription = "Shows it in the inspector";
        item.highlighted = focused && focused->id() == app.id();
        rows.push_back(std::move(item));
    }
    appList_->setRows(std::move(rows));
    appList_->setCurrentID(focused ? std::optional<std::string>(focused->id()) : std::nullopt);
}

// Makes a row for a leftover or an installer, both of which can be ticked freely. Unlike an app
// row, its bar has one part, scaled against the largest item of its own card. It also records the
// path under the id, which the menu made in fileList() needs.
KVRowItem AppsView::fileRow(const std::string& id, const std::string& path, const std::string& name, const std::string& symbol,
                            const std::string& detail, std::uint64_t bytes, std::uint64_t largest)
{
    KVRowItem item;
    item.id = id;
    item.height = 48;
    item.tick = inputs_.appSelection.count(id) > 0 ? KVRowItem::Tick::on : KVRowItem::Tick::off;
    item.tickName = q("Select " + name);
    item.symbol = q(symbol);
    item.symbolColor = KVKindColor::system;
    item.symbolSize = 28;
    item.symbolTile = true;
    item.title = q(name);
    item.titleFont = KVType::bodyMedium();
    item.titleElide = Qt::ElideMiddle;
    item.detail = q(detail);
    item.detailFont = KVType::meta();
    const auto widths = AppsPage::splitWidths(bytes, 0, largest, 120);
    item.split = KVRowItem::Split{widths.first, 0, KVKindColor::system, KVKindColor::system, 120};
    item.size = q(byteText(bytes));
    item.sizeFont = KVType::bodyMedium();
    item.sizeWidth = 64;
    item.accessibleName = q(name + ", " + detail + ", " + byteText(bytes));
    item.toolTip = q(path);
    filePaths_[id] = path;
    return item;
}

// Makes the empty list that the leftovers and the installers cards share in form, with the same
// ticking and the same menu.
KVRowList* AppsView::fileList(const QString& name, const QString& spokenName)
{
    KVRowListLook look;
    look.inset = 0;
    look.spacing = 12;
    auto* list = new KVRowList(look);
    list->setObjectName(name);
    list->setAccessibleName(spokenName);
    connect(list, &KVRowList::tickRequested, this, [this](const std::string& id, bool on) { toggle(id, on); });
    connect(list, &KVRowList::menuRequested, this, [this](const std::string& id, const QPoint& at) {
        const auto found = filePaths_.find(id);
        // The path is settled before the menu opens and copied into the action. An id with no
        // recorded path is itself used as the path.
        const QString path = q(found == filePaths_.end() ? id : found->second);
        QMenu menu(this);
        menu.addAction(showInFileManager(), this, [this, path] { emit revealRequested(path); });
        menu.exec(at);
    });
    return list;
}

QWidget* AppsView::buildLeftoversCard()
{
    auto* body = new QWidget;
    body->setObjectName("apps-leftovers-card");
    auto* layout = column(body, 12);
    layout->addWidget(makeText(std::string(AppsPage::leftoversTitle), KVType::title()));
    auto* subtitle = makeText(AppsPage::leftoversSubtitle(), KVType::meta(), KVSystemColor::secondaryLabel);
    subtitle->setObjectName("apps-leftovers-subtitle");
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    leftoversEmpty_ = makeText(AppsPage::leftoversEmptyText(), KVType::meta(), KVSystemColor::secondaryLabel);
    leftoversEmpty_->setObjectName("apps-leftovers-empty");
    leftoversEmpty_->setWordWrap(true);
    layout->addWidget(leftoversEmpty_);
    auto* frame = new KVList;
    leftoverList_ = fileList("apps-leftover-rows", q(std::string(AppsPage::leftoversTitle)));
    frame->addRow(leftoverList_);
    leftoversFrame_ = frame;
    layout->addWidget(frame);
    auto* card = kvCard(body, 20, 18);
    card->setParent(column_->parentWidget());
    card->hide();
    return card;
}

// The card can be on screen with nothing in it: the explaining text then takes the place of the
// list. The two are never visible together.
void AppsView::updateLeftoversCard(const devdata::AppInventory& inventory)
{
    leftoversEmpty_->setVisible(inventory.leftovers.empty());
    leftoversFrame_->setVisible(!inventory.leftovers.empty());
    std::uint64_t largest = 1;
    for (const auto& leftover : inventory.leftovers) largest = std::max(largest, leftover.bytes);
    std::vector<KVRowItem> rows;
    for (const auto& leftover : inventory.leftovers)
        rows.push_back(fileRow(leftover.id(), leftover.url.path(), leftover.url.lastPathComponent(), "questionmark.folder",
                               AppsPage::leftoverDetail(leftover, now_()), leftover.bytes, largest));
    leftoverList_->setRows(std::move(rows));
}

QWidget* AppsView::buildInstallersCard()
{
    auto* body = new QWidget;
    body->setObjectName("apps-installers-card");
    auto* layout = column(body, 12);
    auto* header = new QWidget;
    auto* headerRow = row(header, 8);
    auto* titles = new QWidget;
    auto* titleColumn = column(titles, 2);
    titleColumn->addWidget(makeText("Installers", KVType::title()));
    installersSubtitle_ = makeText(AppsPage::installersSubtitle(0), KVType::meta(), KVSystemColor::secondaryLabel);
    installersSubtitle_->setObjectName("apps-installers-subtitle");
    installersSubtitle_->setWordWrap(true);
    titleColumn->addWidget(installersSubtitle_);
    headerRow->addWidget(titles, 1);
    // Reads the inventory and the selection at the moment of the click, because the button
    // outlives many inputs. Without an inventory it does nothing.
    installersSelectAll_ = new KVButton("Select All", KVButton::Style::bordered, [this] {
        if (inputs_.inventory) emit selectionRequested(AppsPage::toggledInstallers(*inputs_.inventory, inputs_.appSelection));
    });
    installersSelectAll_->setObjectName("apps-installers-select-all");
    headerRow->addWidget(installersSelectAll_, 0, Qt::AlignTop);
    layout->addWidget(header);
    auto* frame = new KVList;
    installerList_ = fileList("apps-installer-rows", "Installers");
    frame->addRow(installerList_);
    installersFrame_ = frame;
    layout->addWidget(frame);
    auto* card = kvCard(body, 20, 18);
    card->setParent(column_->parentWidget());
    card->hide();
    return card;
}

// Runs with each rebuild, so the button's title follows the selection. With no installers the
// button and the list are hidden and only the title and the subtitle remain.
void AppsView::updateInstallersCard(const devdata::AppInventory& inventory)
{
    const bool any = !inventory.installers.empty();
    installersSubtitle_->setText(q(AppsPage::installersSubtitle(inventory.installers.size())));
    installersSelectAll_->setVisible(any);
    if (any) installersSelectAll_->setText(q(AppsPage::installersSelectAllTitle(inventory, inputs_.appSelection)));
    installersFrame_->setVisible(any);
    std::uint64_t largest = 1;
    for (const auto& installer : inventory.installers) largest = std::max(largest, installer.bytes);
    std::vector<KVRowItem> rows;
    for (const auto& installer : inventory.installers)
        rows.push_back(fileRow(installer.id(), installer.url.path(), installer.url.lastPathComponent(), "opticaldiscdrive",
                               AppsPage::installerDetail(installer, now_()), installer.bytes, largest));
    installerList_->setRows(std::move(rows));
}

// Returns a new widget without a parent; rebuild() puts it in the inspector column, which then
// owns it. It describes the focused app, or explains that none is selected.
QWidget* AppsView::inspector()
{
    const auto now = now_();
    const auto app = AppsPage::focusedApp(inputs_.inventory, focusedID_, segment_, now);
    if (!app) {
        auto* empty = new KVEmptyState(q(std::string(AppsPage::noSelectionTitle)), "square.grid.2x2",
                                       q(std::string(AppsPage::noSelectionText)), std::nullopt, {});
        empty->setObjectName("apps-inspector-empty");
        return empty;
    }
    const bool running = inputs_.runningApps.count(app->url.standardized().path()) > 0;
    std::set<records::Date> days;
    // An app without recorded days keeps an empty set and goes through the same steps as the
    // others.
    if (auto found = inputs_.appUseDays.find(app->url.path()); found != inputs_.appUseDays.end()) days = found->second;
    const auto weeks = AppsPage::weeklyDays(days, now, startOfDay_);
    // Whether there is enough history is judged by the dates of the free space readings, not by
    // the app's own use. An app that was never opened can so still get a chart of empty weeks,
    // while too little history gives the collecting text.
    std::vector<records::Date> freeDates;
    for (const auto& point : inputs_.free) freeDates.push_back(point.date);
    const bool history = AppsPage::hasHistory(freeDates, now);
    std::optional<std::string> command;
    if (auto found = inputs_.removeCommands.find(app->id()); found != inputs_.removeCommands.end()) command = found->second;

    auto* body = new QWidget;
    body->setObjectName("apps-inspector");
    auto* layout = column(body, 14);
    auto* header = new QWidget;
    auto* headerRow = row(header, 12);
    headerRow->addWidget(new IconTile("app.dashed", KVKindColor::apps, 44));
    auto* titles = new QWidget;
    auto* titleColumn = column(titles, 2);
    auto* name = makeText(app->name, KVType::section());
    name->setObjectName("apps-inspector-name");
    // A name stays on one line: cut in the middle, keeping its start and end, and whole in its tooltip.
    name->setElideMode(Qt::ElideMiddle);
    name->setToolTip(name->text());
    titleColumn->addWidget(name);
    titleColumn->addWidget(makeText(AppsPage::lastUsedText(*app, now), KVType::meta(), KVSystemColor::secondaryLabel));
    headerRow->addWidget(titles, 1);
    layout->addWidget(header);
    if (app->lastUsedIsEstimate) {
        auto* caption = makeText(std::string(AppsPage::estimateCaption), KVType::caption(), KVSystemColor::secondaryLabel);
        caption->setWordWrap(true);
        layout->addWidget(caption);
    }

    auto* usageHeader = new QWidget;
    auto* usageRow = row(usageHeader, 8);
    usageRow->addWidget(makeText("Days opened · last 12 weeks", KVType::meta(), KVSystemColor::secondaryLabel));
    usageRow->addStretch(1);
    if (history) {
        auto* total = makeText(AppsPage::usageTotal(weeks), KVType::meta(), KVSystemColor::secondaryLabel);
        total->setObjectName("apps-inspector-usage-total");
        usageRow->addWidget(total);
    }
    layout->addWidget(usageHeader);
    if (history) {
        layout->addWidget(new UsageChart(weeks));
    } else {
        auto* collecting = makeText(std::string(AppsPage::collectingUsageText), KVType::meta(), KVSystemColor::secondaryLabel);
        collecting->setObjectName("apps-inspector-collecting");
        collecting->setWordWrap(true);
        layout->addWidget(collecting);
    }

    layout->addWidget(makeText("Size", KVType::bodyMedium()));
    // One line of the size table. The data is grouped here, while the list of places further down
    // names each location separately.
    const auto sizeRow = [&](const std::string& label, std::uint64_t bytes, bool bold) {
        auto* line = new QWidget;
        line->setObjectName("apps-inspector-size-row");
        line->setAccessibleName(q(label));
        auto* lineRow = row(line, 8);
        QFont font = KVType::body();
        if (bold) font.setWeight(QFont::DemiBold);
        lineRow->addWidget(makeText(label, font));
        lineRow->addStretch(1);
        lineRow->addWidget(new SizeLabel(bytes, SizeLabel::Role::total));
        layout->addWidget(line);
    };
    sizeRow("The app", app->bundleBytes, false);
    for (const auto& group : AppsPage::groups(app->dataLocations)) sizeRow(group.title, group.bytes, false);
    // The total is the app's own figure and not a sum of the lines above it.
    sizeRow("Total", app->totalBytes(), true);

    layout->addWidget(makeText("Where it lives", KVType::bodyMedium()));
    const auto locationRow = [&](const std::string& kind, const records::FileURL& url, std::uint64_t bytes) {
        auto* line = new QWidget;
        line->setObjectName("apps-inspector-location");
        auto* lineRow = row(line, 8);
        auto* texts = new QWidget;
        auto* textColumn = column(texts, 2);
        textColumn->addWidget(makeText(kind, KVType::body()));
        auto* path = kvPath(q(korvaneCompactPath(url)));
        textColumn->addWidget(path);
        // Ignoring the text's wished width keeps a long path from widening the inspector. The
        // texts take the space that the size and the button leave.
        texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lineRow->addWidget(texts, 1);
        auto* size = new SizeLabel(bytes, SizeLabel::Role::total);
        size->setForeground(KVSystemColor::secondaryLabel);
        lineRow->addWidget(size);
        // The path is copied for the button, because the app it comes from is a local value that
        // is gone when the button is clicked.
        const QString target = q(url.path());
        auto* reveal = new KVButton("⌕", KVButton::Style::bordered, [this, target] { emit revealRequested(target); });
        reveal->setToolTip(showInFileManager());
        reveal->setAccessibleName(q("Show " + kind + " in " + std::string(platform_words::fileManagerTitle)));
        lineRow->addWidget(reveal);
        layout->addWidget(line);
    };
    locationRow("The app", app->url, app->bundleBytes);
    for (const auto& location : app->dataLocations)
        locationRow(AppsPage::dataLocationTitle(location.kind), location.url, location.bytes);

    // Gets the same running state, weeks, history and command as worked out above, so the note
    // cannot contradict the chart beside it.
    auto* note = makeText(AppsPage::inspectorNote(*app, running, weeks, history, command), KVType::meta(), KVSystemColor::secondaryLabel);
    note->setObjectName("apps-inspector-note");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* card = kvCard(body, 20, 16);
    scroll->setWidget(card);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the fill on again. The inspector has its own scroll
    // area, so a long list of places scrolls without moving the cards.
    card->setAutoFillBackground(false);
    return scroll;
}

} // namespace korvane::desktop
