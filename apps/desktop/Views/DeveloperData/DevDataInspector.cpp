/*
 * Shows the details of one selected measurement, or an empty state when there is none.
 * setMeasurement() compares the measurement's shape with the one last built: a new shape makes
 * build() create all widgets, while an equal one keeps them. In both cases it then runs the
 * functions in fills_, which build() and itemsList() collect and which write the texts and button
 * states that may change during a scan. The inspector changes no data itself; its buttons emit
 * signals that carry the measurement's id and level, or a path.
 */
#include "Views/DeveloperData/DevDataInspector.hpp"

#include "Models/QtText.hpp"
#include "Presentation/DevDataTexts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::desktop {

using devdata::DevDataCleanLevel;
using devdata::DevDataItem;
using devdata::DevDataMeasurement;
using Inspector = DevDataInspectorTexts;
using List = DevDataListTexts;

namespace {

using Fill = std::function<void(const DevDataMeasurement&, bool isScanning)>;

// This order is the order of the rows on screen, and shapeOf() walks the same array.
constexpr std::array<DevDataCleanLevel, 2> levels{DevDataCleanLevel::keepInUse, DevDataCleanLevel::everything};

KVText* wrapped(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = new KVText(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

// The catalog's and the screen's own sentences, whose backticks mark commands.
KVText* sentences(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = wrapped(text, font, color, parent);
    label->setMarksCommands(true);
    return label;
}

// The items of a location behind a disclosure: the first `shown` with their state and size.
QWidget* itemsList(const std::vector<DevDataItem>& items, std::size_t shown, QWidget* parent, std::vector<Fill>& fills)
{
    auto* box = new QWidget(parent);
    box->setObjectName("devdata-items-list");
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* disclosure = new QToolButton(box);
    disclosure->setObjectName("devdata-items-disclosure");
    disclosure->setCheckable(true);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    // The count is set by a fill because it can change while the shape does not: beyond the shown
    // rows, one item more or less alters nothing but this title.
    fills.push_back([disclosure](const DevDataMeasurement& m, bool) { disclosure->setText(q(List::itemsListTitle(m.items.size()))); });
    layout->addWidget(disclosure, 0, Qt::AlignLeft);
    auto* entries = new QWidget(box);
    entries->setObjectName("devdata-items-entries");
    auto* entryLayout = new QVBoxLayout(entries);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(6);
    // Rows exist for the first `shown` items at most; their state and size stay blank until the
    // fills run at the end of setMeasurement().
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        auto* row = new QWidget(entries);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* names = new QVBoxLayout();
        names->setSpacing(2);
        auto* name = new KVText(q(items[i].name), KVType::body(), KVSystemColor::label, row);
        name->setElideMode(Qt::ElideMiddle);
        names->addWidget(name);
        auto* state = new KVText({}, KVType::caption(), KVSystemColor::secondaryLabel, row);
        names->addWidget(state);
        line->addLayout(names, 1);
        auto* size = new KVText({}, KVType::body(), KVSystemColor::secondaryLabel, row);
        size->setTabularDigits(true);
        line->addWidget(size, 0, Qt::AlignTop);
        entryLayout->addWidget(row);
        // Indexing without a bounds check relies on the shape: it holds the names of the first
        // shownItems items, so a measurement with fewer of them, or others, gets new widgets and
        // new fills before this could run on it. `shown` must therefore be the limit that
        // shapeOf() uses.
        fills.push_back([state, size, i](const DevDataMeasurement& m, bool) {
            const auto& item = m.items[i];
            state->setText(q(List::itemState(item)));
            state->setColor(item.keepReason ? KVSystemColor::secondaryLabel : KVColor::accent);
            size->setText(q(byteText(item.freeableBytes)));
        });
    }
    if (List::itemsListClosing(items.size(), shown)) {
        auto* more = new KVText({}, KVType::caption(), KVSystemColor::secondaryLabel, entries);
        more->setObjectName("devdata-items-closing");
        entryLayout->addWidget(more);
        // Whether this line exists is settled when the list is built; the fill renews its words,
        // for instance when the number of items left out changes.
        fills.push_back([more, shown](const DevDataMeasurement& m, bool) {
            more->setText(q(List::itemsListClosing(m.items.size(), shown).value_or(std::string())));
        });
    }
    // Starts folded, like the unchecked disclosure. An opened list stays open across measurements
    // of the same shape and folds again when the shape changes.
    entries->setVisible(false);
    layout->addWidget(entries);
    QObject::connect(disclosure, &QToolButton::toggled, entries, [disclosure, entries](bool on) {
        disclosure->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        entries->setVisible(on);
    });
    return box;
}

// A value row's label and figure, set again (see valueRow).
void setValueRow(QWidget* row, const QString& label, const QString& value)
{
    // Finds the two texts by their order among the row's direct children, label first and figure
    // second. With another number of texts they are left alone. The accessible name joins both, so
    // "Could come back" and "2 GB" are read as "Could come back, 2 GB".
    const auto texts = row->findChildren<KVText*>(Qt::FindDirectChildrenOnly);
    if (texts.size() == 2) {
        texts[0]->setText(label);
        texts[1]->setText(value);
    }
    row->setAccessibleName(label + ", " + value);
}

// What the inspector's widgets are made of: a measurement with the same shape is shown by setting
// their texts, so the focus and a screen reader's place stay; another shape is built anew.
std::string shapeOf(const DevDataMeasurement& m)
{
    // Texts that build() sets once, such as the summary or a command, go in whole, because no fill
    // would renew them. Figures stay out, or each new size during a scan would rebuild the
    // widgets. The separator keeps neighbouring parts apart: without it "ab" and "c" would equal
    // "a" and "bc".
    std::string shape = m.id();
    const auto add = [&](const std::string& part) { shape += '\x1f' + part; };
    for (const auto& text : {m.target.name, m.target.summary, m.target.whySafe, m.target.restore}) add(text);
    // Notes count by their presence, not their words. A note whose figure changes keeps the shape
    // and is refilled; one that appears or goes changes it.
    add(Inspector::keepInUseNote(m) ? "keep" : "");
    add(Inspector::sharedBlocksNote(m) ? "shared" : "");
    add(m.note ? "note" : "");
    add(m.isPartial ? "partial" : "");
    add(Inspector::cleaningFooter(m) ? "footer" : "");
    add(std::to_string(static_cast<int>(Inspector::cleaning(m))));
    for (auto level : levels) {
        add(std::string(records::rawValue(level)));
        // Shown text and copied text are both included, since the two can differ and a CommandRow
        // gets them when it is made.
        if (auto commands = m.target.cleaning.commands(level))
            for (const auto& command : *commands) add(command.display() + '\x1e' + DevDataSheetTexts::copiedText(command));
        if (auto items = m.itemsFor(level)) add("items");
    }
    for (std::size_t i = 0; i < m.items.size() && i < Inspector::shownItems; ++i) add(m.items[i].name);
    // Adds "1" or "0" for whether items are left out, not how many. If the limit were 10, going
    // from 12 items to 15 would keep the shape, while going from 10 to 11 would change it.
    add(std::to_string(m.items.size() > Inspector::shownItems));
    for (const auto& url : m.locations) add(url.path());
    return shape;
}

} // namespace

DevDataInspector::DevDataInspector(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    setObjectName("devdata-inspector");
    layout_->setContentsMargins(0, 0, 0, 0);
    setMinimumWidth(280);
    setMaximumWidth(420);
    showEmpty();
}

// Takes the newest measurement and whether a scan is on. It can be called often during a scan,
// since most of the cost lies in build(), which a measurement of the same shape skips.
void DevDataInspector::setMeasurement(const std::optional<DevDataMeasurement>& measurement, bool isScanning)
{
    measurement_ = measurement;
    if (!measurement_) {
        // An empty builtShape_ means the empty state is already on screen. A real shape is never
        // empty, as shapeOf() always adds separators.
        if (!builtShape_.empty()) showEmpty();
        return;
    }
    if (const auto shape = shapeOf(*measurement_); shape != builtShape_) {
        build(*measurement_);
        // Stored after build(), because build() calls takeContent(), which clears it.
        builtShape_ = shape;
    }
    // Runs for new widgets as well as kept ones: build() leaves the changing texts blank and
    // counts on this pass to set them.
    for (const auto& fill : fills_) fill(*measurement_, isScanning);
}

// Clears the view and everything tied to it. The fills hold bare pointers to widgets inside
// content_, so they must go together with it; a fill left behind would write to widgets that no
// longer belong to the view.
void DevDataInspector::takeContent()
{
    sectionTitles_.clear();
    fills_.clear();
    builtShape_.clear();
    if (content_) {
        layout_->removeWidget(content_);
        retire(content_);
        content_ = nullptr;
    }
}

// Leaves builtShape_ empty through takeContent(), so the next measurement is always built anew.
void DevDataInspector::showEmpty()
{
    takeContent();
    content_ = new KVEmptyState("No Selection", "internaldrive",
                                QString("Select an item to see what it is, why it's safe and how to clean it."), std::nullopt,
                                {}, this);
    content_->setObjectName("devdata-inspector-empty");
    layout_->addWidget(content_);
}

QStringList DevDataInspector::sectionTitles() const
{
    return sectionTitles_;
}

// Wraps `content` in a card with an optional header and footer. An empty title gives no header and
// no entry in sectionTitles_, as with the first section. The box has no parent yet; the caller
// adds it to a layout. Both texts carry object names so that the cleaning section can find them
// again.
QWidget* DevDataInspector::section(const QString& title, QWidget* content, const std::optional<QString>& footer)
{
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!title.isEmpty()) {
        auto* header = new KVText(title, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, box);
        header->setObjectName("devdata-inspector-section-title");
        layout->addWidget(header);
        sectionTitles_ << title;
    }
    layout->addWidget(kvCard(content, 12, 12));
    if (footer) {
        auto* note = sentences(*footer, KVType::caption(), KVSystemColor::secondaryLabel, box);
        note->setObjectName("devdata-inspector-footer");
        layout->addWidget(note);
    }
    return box;
}

// Creates the widgets for one shape, from top to bottom: the summary, why it is safe, how to
// clean, what happens afterwards and where it lies. Whatever can change without changing the shape
// gets a fill here in place of a fixed text.
void DevDataInspector::build(const DevDataMeasurement& m)
{
    takeContent();
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);

    // Overview.
    auto* overview = new QWidget();
    auto* over = new QVBoxLayout(overview);
    over->setContentsMargins(0, 0, 0, 0);
    over->setSpacing(8);
    over->addWidget(symbolLine(q(std::string(devdata::symbol(m.target.category))),
                               q(std::string(devdata::displayName(m.target.category))), KVSystemColor::secondaryLabel,
                               kvSystemFont(KVTextStyle::subheadline), overview));
    auto* name = wrapped(q(m.target.name), kvSystemFont(KVTextStyle::title3, QFont::DemiBold), KVSystemColor::label, overview);
    name->setObjectName("devdata-inspector-name");
    over->addWidget(name);
    auto* summary = sentences(q(m.target.summary), KVType::body(), KVSystemColor::secondaryLabel, overview);
    summary->setObjectName("devdata-inspector-summary");
    over->addWidget(summary);
    auto* back = valueRow("Could come back", {}, overview);
    back->setObjectName("devdata-inspector-freeable");
    over->addWidget(back);
    // The fill's own `m` hides the one passed to build(), so it reads the measurement of the
    // moment and keeps no reference to the one the widgets were made from.
    fills_.push_back([back](const DevDataMeasurement& m, bool) { setValueRow(back, "Could come back", q(DevDataListTexts::sizeText(m))); });
    // A note that may come or go is part of the shape; its words follow the figures.
    const auto note = [&](const char* name, std::function<std::optional<std::string>(const DevDataMeasurement&)> text) {
        // Decides by the measurement being built whether the note gets a widget at all. The same
        // presence is part of the shape, so the choice holds for as long as the widgets do.
        if (!text(m)) return;
        auto* shown = sentences({}, KVType::caption(), KVSystemColor::secondaryLabel, overview);
        shown->setObjectName(name);
        over->addWidget(shown);
        fills_.push_back([shown, text](const DevDataMeasurement& m, bool) { shown->setText(q(text(m).value_or(std::string()))); });
    };
    note("devdata-inspector-keep-in-use", &Inspector::keepInUseNote);
    // Label and figure both start empty, as the label depends on the measurement too.
    auto* disk = valueRow({}, {}, overview);
    disk->setObjectName("devdata-inspector-ondisk");
    over->addWidget(disk);
    fills_.push_back([disk](const DevDataMeasurement& m, bool) { setValueRow(disk, q(Inspector::sizeLabel(m)), q(byteText(m.onDiskBytes))); });
    note("devdata-inspector-shared", &Inspector::sharedBlocksNote);
    note("devdata-inspector-note", [](const DevDataMeasurement& m) { return m.note; });
    if (m.isPartial) {
        auto* partial = wrapped(Inspector::partialNote, KVType::caption(), KVColor::warning, overview);
        partial->setObjectName("devdata-inspector-partial");
        over->addWidget(partial);
    }
    column->addWidget(section({}, overview, std::nullopt));

    auto* whySafe = sentences(q(m.target.whySafe), KVType::body(), KVSystemColor::label, nullptr);
    whySafe->setObjectName("devdata-inspector-why-safe");
    column->addWidget(section("Why it's safe", whySafe, std::nullopt));

    // How to clean.
    auto* how = new QWidget();
    how->setObjectName("devdata-inspector-cleaning");
    auto* howLayout = new QVBoxLayout(how);
    howLayout->setContentsMargins(0, 0, 0, 0);
    howLayout->setSpacing(10);
    // A copy, so the click handlers don't refer to `m` after build() returns. The id is part of
    // the shape, so another measurement gets new buttons with its own id.
    const auto id = m.id();
    auto run = [this, id](DevDataCleanLevel level) { emit reviewRequested(id, level); };
    switch (Inspector::cleaning(m)) {
    case Inspector::Cleaning::informational:
        howLayout->addWidget(wrapped(Inspector::informationalText, KVType::body(), KVSystemColor::secondaryLabel, how));
        break;
    case Inspector::Cleaning::commands:
        for (auto level : levels) {
            auto commands = m.target.cleaning.commands(level);
            // A level the target has no commands for gets no row.
            if (!commands) continue;
            auto* levelRow = new QWidget(how);
            levelRow->setObjectName(q("devdata-level-" + std::string(records::rawValue(level))));
            auto* lines = new QVBoxLayout(levelRow);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            auto* head = new QHBoxLayout();
            auto* title = new KVText({}, kvSystemFont(KVTextStyle::subheadline, QFont::Medium), KVSystemColor::label, levelRow);
            head->addWidget(title, 1);
            auto* button = new KVButton("Run…", KVButton::Style::bordered, [run, level] { run(level); }, levelRow);
            button->setObjectName("devdata-level-run");
            head->addWidget(button);
            // Keeps title, accessible name and button in step with each measurement. The button
            // depends on the scan as well, which is not in the shape, so a scan that starts or
            // ends switches it without new widgets or lost focus.
            fills_.push_back([levelRow, title, button, level](const DevDataMeasurement& m, bool isScanning) {
                const auto text = q(List::commandLevelTitle(m, level));
                title->setText(text);
                button->setAccessibleName("Run " + text);
                button->setEnabled(List::levelRunEnabled(m, isScanning));
                levelRow->setAccessibleName(text);
            });
            lines->addLayout(head);
            // All commands of a level share one row, one per line. Two commands are shown as two
            // lines, and copying gives two lines as well, built from the text meant for copying.
            QStringList shown;
            QStringList copied;
            for (const auto& command : *commands) {
                shown << q(command.display());
                copied << q(DevDataSheetTexts::copiedText(command));
            }
            lines->addWidget(new CommandRow(shown.join('\n'), copied.join('\n'), levelRow));
            howLayout->addWidget(levelRow);
        }
        break;
    case Inspector::Cleaning::items: {
        // Remembers whether some level had items to remove; if none did, a sentence takes the
        // place of the rows.
        bool any = false;
        for (auto level : levels) {
            auto items = m.itemsFor(level);
            if (!items) continue;
            any = true;
            auto* levelRow = new QWidget(how);
            levelRow->setObjectName(q("devdata-level-" + std::string(records::rawValue(level))));
            auto* line = new QHBoxLayout(levelRow);
            line->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            auto* title = new KVText({}, kvSystemFont(KVTextStyle::subheadline, QFont::Medium), KVSystemColor::label, levelRow);
            texts->addWidget(title);
            auto* detail = new KVText({}, KVType::caption(), KVSystemColor::secondaryLabel, levelRow);
            detail->setTabularDigits(true);
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            auto* button = new KVButton("Run…", KVButton::Style::bordered, [run, level] { run(level); }, levelRow);
            button->setObjectName("devdata-level-run");
            line->addWidget(button);
            // itemsFor(level) had a value when this row was built, and the shape records that, so
            // the empty fallback merely spares the fill from reading an absent value.
            fills_.push_back([levelRow, title, detail, button, level](const DevDataMeasurement& m, bool isScanning) {
                const auto text = q(List::itemsLevelTitle(m, level));
                title->setText(text);
                detail->setText(q(List::itemsLevelDetail(m.itemsFor(level).value_or(std::vector<DevDataItem>{}))));
                button->setAccessibleName("Run " + text);
                button->setEnabled(!isScanning);
                levelRow->setAccessibleName(text);
            });
            howLayout->addWidget(levelRow);
        }
        if (!any) {
            auto* nothing = wrapped(Inspector::nothingToGo, KVType::body(), KVSystemColor::secondaryLabel, how);
            nothing->setObjectName("devdata-inspector-nothing");
            howLayout->addWidget(nothing);
        }
        // Depends on the items themselves, not on `any`: items that are all kept still get listed,
        // each with its state, below the sentence that nothing is to go.
        if (!m.items.empty()) howLayout->addWidget(itemsList(m.items, Inspector::shownItems, how, fills_));
        break;
    }
    }
    const auto footer = Inspector::cleaningFooter(m);
    auto* cleaning = section(q(Inspector::cleaningHeader(m)), how, footer ? std::optional<QString>(q(*footer)) : std::nullopt);
    column->addWidget(cleaning);
    // section() has just appended this title, so it is the last one. The first section has none
    // and "Why it's safe" sits at 0, so a header here makes the size 2 and the index 1.
    const int titleAt = static_cast<int>(sectionTitles_.size()) - 1;
    // Header and footer can be reworded while the widgets stay, so they are looked up by name
    // inside this section's box and set again. The entry in sectionTitles_ is changed along with
    // the header, so that sectionTitles() matches what is shown.
    fills_.push_back([this, cleaning, titleAt](const DevDataMeasurement& m, bool) {
        const auto header = q(Inspector::cleaningHeader(m));
        if (auto* title = cleaning->findChild<KVText*>("devdata-inspector-section-title")) title->setText(header);
        if (titleAt >= 0) sectionTitles_[titleAt] = header;
        if (auto* note = cleaning->findChild<KVText*>("devdata-inspector-footer"))
            note->setText(q(Inspector::cleaningFooter(m).value_or(std::string())));
    });

    auto* afterwards = sentences(q(m.target.restore), KVType::body(), KVSystemColor::label, nullptr);
    afterwards->setObjectName("devdata-inspector-afterwards");
    column->addWidget(section("Afterwards", afterwards, std::nullopt));

    auto* where = new QWidget();
    auto* whereLayout = new QVBoxLayout(where);
    whereLayout->setContentsMargins(0, 0, 0, 0);
    whereLayout->setSpacing(6);
    for (const auto& url : m.locations) {
        auto* row = new QWidget(where);
        row->setObjectName("devdata-inspector-location");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* path = kvPath(q(korvaneCompactPath(url)), row);
        line->addWidget(path, 1);
        // The row displays a compacted path, but the signal needs the full one, so the handler
        // keeps its own copy.
        const auto full = q(url.path());
        auto* reveal = new KVButton("Show", KVButton::Style::bordered, [this, full] { emit showInFileManagerRequested(full); },
                                    row);
        reveal->setToolTip(q(std::string(platform_words::showInFileManager)));
        // The button's visible text is just "Show"; the longer wording tells a screen reader what
        // will be shown and where.
        reveal->setAccessibleName(q(std::string(platform_words::showInFileManager)));
        line->addWidget(reveal);
        whereLayout->addWidget(row);
    }
    column->addWidget(section("Location", where, std::nullopt));
    // Takes up spare height, so short content stays at the top and the sections are not pulled
    // apart.
    column->addStretch(1);

    auto* scroll = kvScrollArea(this);
    // Gives the scroll area ownership of `body` and all that is in it, so retiring content_ later
    // takes the whole tree along.
    scroll->setWidget(body);
    content_ = scroll;
    layout_->addWidget(content_);
}

} // namespace korvane::desktop
