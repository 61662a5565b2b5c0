/*
 * Builds the widget rows of the relief sheet, from suggestions and running steps to problems and
 * the before and after bars, along with the painted marks for status and progress. Each builder
 * takes plain data, asks ReliefSheetPresentation for wording and figures, and returns a widget
 * without a parent, which the caller has to place in a layout or list. Clicks leave through
 * std::function callbacks, and the rows decide nothing themselves: a changed state shows when the
 * caller builds or updates a row. Object names carry the row ids, and the sheet finds the tick
 * boxes by them.
 */
#include "Views/Relief/ReliefRows.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVLayout.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::desktop {

namespace {

using P = ReliefSheetPresentation;
using Status = ReliefRowStatus;

// The title and, for a skipped, failed or partial step, its reason below it.
QWidget* titleColumn(const ReliefSheetRow& row, const QFont& font, const KVDynamicColor& color)
{
    auto* texts = new QWidget();
    auto* layout = vbox(texts, 1);
    auto* title = new PlainLabel(q(row.title), font, color);
    title->setObjectName(QStringLiteral("relief-row-title"));
    layout->addWidget(title);
    // The second line is made only when the status has a problem text, so a step without one stays
    // a single line high.
    if (const auto line = P::problemLine(row.status)) {
        auto* problem = new PlainLabel(q(*line), KVType::meta(), KVKindColor::warning);
        problem->setWordWrap(true);
        problem->setObjectName(QStringLiteral("relief-row-problem"));
        layout->addWidget(problem);
    }
    return texts;
}

// The title doubles as the accessible name, while the object name is fixed by the caller and does
// not follow the wording.
QWidget* smallButton(const std::string& title, const QString& name, std::function<void()> action)
{
    auto* button = new KVButton(q(title), KVButton::Style::bordered, std::move(action));
    button->setObjectName(name);
    button->setAccessibleName(q(title));
    return button;
}

} // namespace

// Picks the look once from the status, so a changed status needs a new mark. The chain ends in a
// plain else: a status that is not running, waiting, skipped or failed gets the check, and a new
// kind of status would get it too until it has a branch of its own.
StepMark::StepMark(const ReliefRowStatus& status, QWidget* parent) : QWidget(parent)
{
    if (status.is<Status::Running>()) look_ = Look::running;
    else if (status.is<Status::Waiting>()) look_ = Look::waiting;
    else if (status.is<Status::Skipped>() || status.is<Status::Failed>()) look_ = Look::problem;
    else look_ = Look::done;
    setFixedSize(22, 22);
    if (look_ == Look::running) {
        // A 16-point ring at 3, 3 is centred in the 22-point mark, since 3 + 16 + 3 = 22. It is a
        // child widget that draws itself, which is why paintEvent returns at once for this look.
        auto* spinner = new ScanProgressRing(std::nullopt, 16, 2, this);
        spinner->move(3, 3);
    }
}

void StepMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, 22, 22);
    switch (look_) {
    case Look::running: return;
    case Look::waiting:
        painter.setPen(QPen(kvColor(KVSystemColor::tertiaryLabel), 1.5));
        // The inset is half the 1.5 pen width, as Qt centres a stroke on its path: the outer edge
        // then ends at the widget's border and is not cut off.
        painter.drawEllipse(frame.adjusted(0.75, 0.75, -0.75, -0.75));
        return;
    case Look::done:
    case Look::problem: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(look_ == Look::done ? KVKindColor::free : KVKindColor::warning));
        painter.drawEllipse(frame);
        // The round cap also shapes the warning sign: drawPoint with this pen gives a round dot, 2
        // wide, under the bar.
        QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (look_ == Look::done) {
            QPainterPath check;
            check.moveTo(7, 11.5);
            check.lineTo(10, 14.5);
            check.lineTo(15.5, 8);
            painter.drawPath(check);
        } else {
            painter.drawLine(QPointF(11, 6.5), QPointF(11, 12.5));
            painter.drawPoint(QPointF(11, 15.5));
        }
        return;
    }
    }
}

// The fraction is clamped to the range 0 to 1, so 1.2 draws a full ring and -0.1 draws none. The
// stretches above and below hold the two texts in the vertical centre, on top of the ring that
// paintEvent draws behind them.
ReliefProgressRing::ReliefProgressRing(double fraction, const QString& freed, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0))
{
    setFixedSize(120, 120);
    auto* layout = vbox(this, 0);
    layout->addStretch(1);
    auto* figure = new KVText(freed, KVType::stat(), KVSystemColor::label);
    figure->setTabularDigits(true);
    figure->setAlignment(Qt::AlignCenter);
    figure->setObjectName(QStringLiteral("relief-freed-so-far"));
    auto* caption = new KVText(QString::fromUtf8(P::freedSoFar), KVType::caption(), KVSystemColor::secondaryLabel);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(figure, 0, Qt::AlignHCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void ReliefProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the 10-point pen is taken off on each side: the path is 110 wide, and its stroke
    // reaches the edges of the 120-point widget without being clipped.
    const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
    painter.setPen(QPen(kvColor(KVSystemColor::label, 0.08), 10, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // With nothing done the track stands alone; an arc of no length could still leave a dot at the
    // top because of the round cap.
    if (fraction_ <= 0) return;
    painter.setPen(QPen(kvColor(KVColor::accent), 10, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise from three o'clock in 1/16 degree.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(fraction_ * 360 * 16));
}

// The left slot holds a tick box for a selectable suggestion and a symbol for the others; the
// right slot holds the amount and, for folders or an open target, a button. The actions are copied
// into the handlers, so the row does not depend on the caller's struct, and an empty callback is
// skipped.
QWidget* suggestionRow(const ReliefSuggestion& suggestion, bool isSelected, const SuggestionActions& actions)
{
    using K = ReliefSuggestion::Kind;
    auto* entry = new QWidget();
    entry->setObjectName(q("relief-suggestion-" + suggestion.id));
    auto* layout = hbox(entry, 12, {0, 4, 0, 4});

    const bool selectable = P::isSelectable(suggestion.kind);
    if (selectable) {
        auto* tick = new QCheckBox();
        // The sheet finds the box by this name to set the tick in place, so the prefix must stay
        // the same in both.
        tick->setObjectName(q("relief-tick-" + suggestion.id));
        tick->setAccessibleName(q(suggestion.title));
        tick->setChecked(isSelected);
        // Qt sends clicked for the user's click and not for setChecked, so taking the tick back
        // here, or setting it later from the sheet, does not call this handler again.
        QObject::connect(tick, &QCheckBox::clicked, tick, [tick, id = suggestion.id, actions](bool checked) {
            // The controller owns the ticks: the click is undone until its answer comes back.
            tick->setChecked(!checked);
            if (actions.toggle) actions.toggle(id);
        });
        layout->addWidget(tick, 0, Qt::AlignTop);
    } else {
        const auto symbol = suggestion.kind.is<K::Folders>() ? "folder" : "questionmark.folder";
        auto* mark = new KVSymbolView(QString::fromUtf8(symbol), KVSystemColor::secondaryLabel, 16);
        mark->setFixedWidth(16);
        layout->addWidget(mark, 0, Qt::AlignTop);
    }

    auto* texts = new QWidget();
    auto* textLayout = vbox(texts, 2);
    textLayout->addWidget(new PlainLabel(q(suggestion.title), KVType::title(), KVSystemColor::label));
    // The planner's sentences, some naming a command in backticks.
    auto* detail = new KVText(q(suggestion.detail), KVType::meta(), KVSystemColor::secondaryLabel);
    detail->setObjectName(QStringLiteral("relief-suggestion-detail"));
    detail->setWordWrap(true);
    detail->setMarksCommands(true);
    textLayout->addWidget(detail);
    auto* tags = new QWidget();
    auto* tagLayout = hbox(tags, 8);
    // Symbol and text both hang on isPermanent, so they have to change together: one pair for
    // space freed for good, the other for the Trash.
    tagLayout->addWidget(new KVSymbolView(suggestion.isPermanent ? QStringLiteral("arrow.down.circle")
                                                                 : QStringLiteral("trash"),
                                          KVSystemColor::secondaryLabel, 11));
    tagLayout->addWidget(new KVText(QString::fromUtf8(suggestion.isPermanent ? P::permanentTag : P::trashTag),
                                    KVType::caption(), KVSystemColor::secondaryLabel));
    if (suggestion.caution) {
        tagLayout->addWidget(new KVSymbolView(QStringLiteral("exclamationmark.triangle"), KVColor::warning, 11));
        auto* caution = new PlainLabel(q(*suggestion.caution), KVType::caption(), KVColor::warning);
        caution->setObjectName(QStringLiteral("relief-caution"));
        tagLayout->addWidget(caution);
    }
    tagLayout->addStretch(1);
    textLayout->addWidget(tags);
    layout->addWidget(texts, 1);
    layout->addSpacing(12);

    auto* trailing = new QWidget();
    auto* trailingLayout = vbox(trailing, 4);
    // Amounts the user can act on by a tick or a folder review take the accent colour; the other
    // kinds are muted, even when they have a button to show the target.
    const bool accent = selectable || suggestion.kind.is<K::Folders>();
    auto* amount = new KVText(q(P::amountText(suggestion)), KVType::title(),
                              accent ? KVColor::accent : KVSystemColor::secondaryLabel);
    amount->setTabularDigits(true);
    amount->setAlignment(Qt::AlignRight);
    amount->setObjectName(QStringLiteral("relief-amount"));
    trailingLayout->addWidget(amount, 0, Qt::AlignRight);
    // The kind held in the variant picks the button. The handler copies the project ids or the
    // target id, so a click does not rely on the suggestion this row was built from. Other kinds
    // get the amount alone.
    if (const auto* folders = std::get_if<K::Folders>(&suggestion.kind.value)) {
        trailingLayout->addWidget(smallButton(P::reviewTitle, QStringLiteral("relief-review"),
                                              [ids = folders->projectIDs, actions] {
                                                  if (actions.review) actions.review(ids);
                                              }),
                                  0, Qt::AlignRight);
    } else if (const auto* target = std::get_if<K::OpenTarget>(&suggestion.kind.value)) {
        trailingLayout->addWidget(smallButton(P::showTitle, QStringLiteral("relief-show"),
                                              [id = target->targetID, actions] {
                                                  if (actions.show) actions.show(id);
                                              }),
                                  0, Qt::AlignRight);
    }
    trailingLayout->addStretch(1);
    layout->addWidget(trailing);
    entry->setAccessibleName(q(suggestion.title + ", " + P::amountText(suggestion)));
    return entry;
}

// The accessible name is put together from the same tests as the visible parts, so a screen reader
// gets title, figure and reason in one string, in the form title, 1.2 GB, reason.
QWidget* stepRow(const ReliefSheetRow& row)
{
    auto* entry = new QWidget();
    entry->setObjectName(q("relief-step-" + row.id));
    entry->setMinimumHeight(48);
    auto* layout = hbox(entry, 12);
    layout->addWidget(new StepMark(row.status));
    const bool running = row.status.is<Status::Running>();
    const bool waiting = row.status.is<Status::Waiting>();
    layout->addWidget(titleColumn(row, running ? KVType::bodyMedium() : KVType::body(),
                                  waiting ? KVSystemColor::secondaryLabel : KVSystemColor::label),
                      1);
    layout->addSpacing(12);
    std::string accessible = row.title;
    if (const auto figure = P::trailingFigure(row)) {
        auto* text = new PlainLabel(q(*figure), KVType::body(), running ? KVColor::accent : KVSystemColor::secondaryLabel);
        text->setObjectName(QStringLiteral("relief-step-figure"));
        layout->addWidget(text);
        // A bare dash is drawn in the figure's place but left out of the spoken name, where it
        // would say nothing.
        if (*figure != "—") accessible += ", " + *figure;
    }
    if (const auto line = P::problemLine(row.status)) accessible += ", " + *line;
    entry->setAccessibleName(q(accessible));
    return entry;
}

// Looks like a step but has no ReliefSheetRow behind it: the mark comes from a default status, and
// the note stands where stepRow puts its figure. The caller chooses the note, so the same row
// closes the running and the finished list.
QWidget* opensLastRow(const QString& title, const QString& note)
{
    auto* entry = new QWidget();
    entry->setObjectName(QStringLiteral("relief-opens-last"));
    entry->setMinimumHeight(48);
    auto* layout = hbox(entry, 12);
    layout->addWidget(new StepMark(ReliefRowStatus{}));
    layout->addWidget(new PlainLabel(title, KVType::body(), KVSystemColor::secondaryLabel), 1);
    layout->addSpacing(12);
    layout->addWidget(new KVText(note, KVType::body(), KVSystemColor::tertiaryLabel));
    entry->setAccessibleName(title + QStringLiteral(", ") + note);
    return entry;
}

// The handler keeps its own copy of the row id and of the callback, so it does not rely on the row
// data that was passed in. With an empty callback a click does nothing.
QWidget* problemRow(const ReliefSheetRow& row, bool isBusy, std::function<void(const std::string& id)> rerun)
{
    auto* entry = new QWidget();
    entry->setObjectName(q("relief-problem-" + row.id));
    entry->setMinimumHeight(52);
    auto* layout = hbox(entry, 12);
    layout->addWidget(new StepMark(row.status));
    layout->addWidget(titleColumn(row, KVType::bodyMedium(), KVSystemColor::label), 1);
    layout->addSpacing(12);
    auto* button = new KVButton(q(P::runAgainTitle(row.status)), KVButton::Style::bordered,
                                [id = row.id, rerun] {
                                    if (rerun) rerun(id);
                                });
    button->setObjectName(QStringLiteral("relief-run-again"));
    button->setAccessibleName(q(P::runAgainAccessibleLabel(row.title)));
    button->setEnabled(!isBusy);
    layout->addWidget(button);
    return entry;
}

// Falls back in steps: the items if there are some, otherwise one line with the row's how text, or
// its title if that is missing too, so an opened entry still has a line to show.
QWidget* coveredItems(const ReliefSheetRow& row)
{
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("relief-covered-items"));
    auto* layout = vbox(list, 6);
    if (row.items.empty()) {
        auto* text = new PlainLabel(q(row.how.value_or(row.title)), KVType::meta(), KVSystemColor::secondaryLabel);
        text->setWordWrap(true);
        text->setSelectable(true);
        layout->addWidget(text);
        return list;
    }
    for (const auto& item : row.items) {
        auto* line = new QWidget();
        auto* lineLayout = hbox(line, 12);
        auto* name = new PlainLabel(q(item.name), KVType::meta(), KVSystemColor::secondaryLabel);
        name->setSelectable(true);
        lineLayout->addWidget(name, 1);
        // An item without a size shows its name alone and not a zero, which would claim that it
        // was measured.
        if (item.bytes) {
            auto* size = new KVText(q(byteText(*item.bytes)), KVType::meta(), KVSystemColor::secondaryLabel);
            size->setTabularDigits(true);
            lineLayout->addWidget(size);
        }
        layout->addWidget(line);
    }
    return list;
}

namespace {

// Paints the rounded panel behind the bars and leaves the content to its layout. It adds no
// signals, slots or properties and therefore has no Q_OBJECT; adding one of them would need the
// macro.
class BeforeAfterBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(KVSystemColor::quaternaryFill));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

// An id other than used or freed falls through to the free colour, so a new kind of part needs a
// line of its own here to stand apart.
const KVDynamicColor& partColor(const std::string& id)
{
    if (id == "used") return KVSystemColor::gray;
    if (id == "freed") return KVColor::accent;
    return KVKindColor::free;
}

// Lays out one bar with its name on the left and the free bytes as a figure on the right. The name
// is fixed at 44 and the figure at 72, so the before and the after bar get the same width and
// their parts can be compared by length.
QWidget* bar(const std::string& title, std::uint64_t free, const KVDynamicColor& color,
             const std::vector<P::BarPart>& parts)
{
    auto* entry = new QWidget();
    entry->setObjectName(q("relief-bar-" + title));
    auto* layout = hbox(entry, 12);
    auto* name = new KVText(q(title), KVType::meta(), KVSystemColor::secondaryLabel);
    name->setFixedWidth(44);
    layout->addWidget(name);
    std::vector<ChartPart> chartParts;
    for (const auto& part : parts)
        chartParts.push_back({q(part.id), q(part.label), static_cast<double>(part.bytes), partColor(part.id)});
    auto* proportion = new ProportionBar(std::move(chartParts), 14, false);
    proportion->setObjectName(QStringLiteral("relief-bar-parts"));
    layout->addWidget(proportion, 1);
    QFont font = KVType::meta();
    font.setWeight(QFont::DemiBold);
    auto* figure = new KVText(q(byteText(free)), font, color);
    figure->setTabularDigits(true);
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figure->setFixedWidth(72);
    layout->addWidget(figure);
    entry->setAccessibleName(q(P::barAccessibleLabel(title, parts, free)));
    return entry;
}

} // namespace

// The figures before and after are the free bytes at each moment, not the used ones, and total is
// the volume both bars are measured against. The freed bytes go to the after bar alone.
QWidget* beforeAfter(std::uint64_t total, std::uint64_t before, std::uint64_t after, std::uint64_t freed)
{
    auto* box = new BeforeAfterBox();
    box->setObjectName(QStringLiteral("relief-before-after"));
    auto* layout = vbox(box, 10, {16, 14, 16, 14});
    layout->addWidget(bar(P::beforeTitle, before, KVSystemColor::secondaryLabel, P::beforeParts(total, before)));
    const auto afterParts = P::afterParts(total, after, freed);
    layout->addWidget(bar(P::afterTitle, after, KVKindColor::free, afterParts));
    // The legend explains the freed part, so it needs both figures above zero: with after at 0 or
    // freed at 0 the smaller one is 0 and the legend is left out.
    if (std::min(after, freed) > 0) {
        auto* legend = new QWidget();
        legend->setObjectName(QStringLiteral("relief-legend"));
        // The left margin of 56 is the bar's name width of 44 plus its gap of 12, which puts the
        // dot under the start of the bars.
        auto* legendLayout = hbox(legend, 6, {56, 0, 0, 0});
        auto* dot = new KVSymbolView(QStringLiteral("circle.fill"), KVColor::accent, 7);
        legendLayout->addWidget(dot);
        legendLayout->addWidget(
            new KVText(QString::fromUtf8(P::freedByCleanUp), KVType::caption(), KVSystemColor::secondaryLabel));
        legendLayout->addStretch(1);
        layout->addWidget(legend);
    }
    return box;
}

} // namespace korvane::desktop
