#include "Views/DeveloperData/DevDataInspector.hpp"

#include "Models/QtText.hpp"
#include "Presentation/DevDataScreen.hpp"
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

QWidget* itemsList(const std::vector<DevDataItem>& items, std::size_t shown, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName("devdata-items-list");
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* disclosure = new QToolButton(box);
    disclosure->setObjectName("devdata-items-disclosure");
    disclosure->setText(q(List::itemsListTitle(items.size())));
    disclosure->setCheckable(true);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    layout->addWidget(disclosure, 0, Qt::AlignLeft);
    auto* entries = new QWidget(box);
    entries->setObjectName("devdata-items-entries");
    auto* entryLayout = new QVBoxLayout(entries);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(6);
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        const auto& item = items[i];
        auto* row = new QWidget(entries);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* names = new QVBoxLayout();
        names->setSpacing(2);
        auto* name = new KVText(q(item.name), KVType::body(), KVSystemColor::label, row);
        name->setElideMode(Qt::ElideMiddle);
        names->addWidget(name);
        names->addWidget(new KVText(q(List::itemState(item)), KVType::caption(),
                                    item.keepReason ? KVSystemColor::secondaryLabel : KVColor::accent, row));
        line->addLayout(names, 1);
        auto* size = new KVText(q(byteText(item.freeableBytes)), KVType::body(), KVSystemColor::secondaryLabel, row);
        size->setTabularDigits(true);
        line->addWidget(size, 0, Qt::AlignTop);
        entryLayout->addWidget(row);
    }
    if (auto closing = List::itemsListClosing(items.size(), shown)) {
        auto* more = new KVText(q(*closing), KVType::caption(), KVSystemColor::secondaryLabel, entries);
        more->setObjectName("devdata-items-closing");
        entryLayout->addWidget(more);
    }
    entries->setVisible(false);
    layout->addWidget(entries);
    QObject::connect(disclosure, &QToolButton::toggled, entries, [disclosure, entries](bool on) {
        disclosure->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        entries->setVisible(on);
    });
    return box;
}

} // namespace

DevDataInspector::DevDataInspector(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    setObjectName("devdata-inspector");
    layout_->setContentsMargins(0, 0, 0, 0);
    setMinimumWidth(280);
    setMaximumWidth(420);
    rebuild(false);
}

void DevDataInspector::setMeasurement(const std::optional<DevDataMeasurement>& measurement, bool isScanning)
{
    measurement_ = measurement;
    rebuild(isScanning);
}

QStringList DevDataInspector::sectionTitles() const
{
    return sectionTitles_;
}

QWidget* DevDataInspector::section(const QString& title, QWidget* content, const std::optional<QString>& footer)
{
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!title.isEmpty()) {
        layout->addWidget(new KVText(title, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, box));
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

void DevDataInspector::rebuild(bool isScanning)
{
    sectionTitles_.clear();
    if (content_) {
        layout_->removeWidget(content_);
        retire(content_);
    }
    if (!measurement_) {
        content_ = new KVEmptyState("No Selection", "internaldrive",
                                    QString("Select an item to see what it is, why it's safe and how to clean it."),
                                    std::nullopt, {}, this);
        content_->setObjectName("devdata-inspector-empty");
        layout_->addWidget(content_);
        return;
    }
    const auto& m = *measurement_;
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
    auto* back = valueRow("Could come back", q(DevDataListTexts::sizeText(m)), overview);
    back->setObjectName("devdata-inspector-freeable");
    over->addWidget(back);
    if (auto keeping = Inspector::keepInUseNote(m)) {
        auto* note = sentences(q(*keeping), KVType::caption(), KVSystemColor::secondaryLabel, overview);
        note->setObjectName("devdata-inspector-keep-in-use");
        over->addWidget(note);
    }
    auto* disk = valueRow(q(Inspector::sizeLabel(m)), q(byteText(m.onDiskBytes)), overview);
    disk->setObjectName("devdata-inspector-ondisk");
    over->addWidget(disk);
    if (auto shared = Inspector::sharedBlocksNote(m)) {
        auto* note = sentences(q(*shared), KVType::caption(), KVSystemColor::secondaryLabel, overview);
        note->setObjectName("devdata-inspector-shared");
        over->addWidget(note);
    }
    if (m.note) {
        auto* note = sentences(q(*m.note), KVType::caption(), KVSystemColor::secondaryLabel, overview);
        note->setObjectName("devdata-inspector-note");
        over->addWidget(note);
    }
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
    const auto id = m.id();
    auto run = [this, id](DevDataCleanLevel level) { emit reviewRequested(id, level); };
    switch (Inspector::cleaning(m)) {
    case Inspector::Cleaning::informational:
        howLayout->addWidget(wrapped(Inspector::informationalText, KVType::body(), KVSystemColor::secondaryLabel, how));
        break;
    case Inspector::Cleaning::commands:
        for (auto level : levels) {
            auto commands = m.target.cleaning.commands(level);
            if (!commands) continue;
            auto* levelRow = new QWidget(how);
            levelRow->setObjectName(q("devdata-level-" + std::string(records::rawValue(level))));
            auto* lines = new QVBoxLayout(levelRow);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            auto* head = new QHBoxLayout();
            const auto title = q(List::commandLevelTitle(m, level));
            head->addWidget(new KVText(title, kvSystemFont(KVTextStyle::subheadline, QFont::Medium), KVSystemColor::label,
                                       levelRow), 1);
            auto* button = new KVButton("Run…", KVButton::Style::bordered, [run, level] { run(level); }, levelRow);
            button->setObjectName("devdata-level-run");
            button->setAccessibleName("Run " + title);
            button->setEnabled(List::levelRunEnabled(m, isScanning));
            head->addWidget(button);
            lines->addLayout(head);
            QStringList shown;
            QStringList copied;
            for (const auto& command : *commands) {
                shown << q(command.display());
                copied << q(DevDataSheetTexts::copiedText(command));
            }
            lines->addWidget(new CommandRow(shown.join('\n'), copied.join('\n'), levelRow));
            levelRow->setAccessibleName(title);
            howLayout->addWidget(levelRow);
        }
        break;
    case Inspector::Cleaning::items: {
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
            const auto title = q(List::itemsLevelTitle(m, level));
            texts->addWidget(new KVText(title, kvSystemFont(KVTextStyle::subheadline, QFont::Medium), KVSystemColor::label,
                                        levelRow));
            auto* detail = new KVText(q(List::itemsLevelDetail(*items)), KVType::caption(), KVSystemColor::secondaryLabel,
                                      levelRow);
            detail->setTabularDigits(true);
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            auto* button = new KVButton("Run…", KVButton::Style::bordered, [run, level] { run(level); }, levelRow);
            button->setObjectName("devdata-level-run");
            button->setAccessibleName("Run " + title);
            button->setEnabled(!isScanning);
            line->addWidget(button);
            levelRow->setAccessibleName(title);
            howLayout->addWidget(levelRow);
        }
        if (!any) {
            auto* nothing = wrapped(Inspector::nothingToGo, KVType::body(), KVSystemColor::secondaryLabel, how);
            nothing->setObjectName("devdata-inspector-nothing");
            howLayout->addWidget(nothing);
        }
        if (!m.items.empty()) howLayout->addWidget(itemsList(m.items, Inspector::shownItems, how));
        break;
    }
    }
    const auto footer = Inspector::cleaningFooter(m);
    column->addWidget(section(q(Inspector::cleaningHeader(m)), how,
                              footer ? std::optional<QString>(q(*footer)) : std::nullopt));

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
        const auto full = q(url.path());
        auto* reveal = new KVButton("Show", KVButton::Style::bordered, [this, full] { emit showInFileManagerRequested(full); },
                                    row);
        reveal->setToolTip(q(std::string(platform_words::showInFileManager)));
        reveal->setAccessibleName(q(std::string(platform_words::showInFileManager)));
        line->addWidget(reveal);
        whereLayout->addWidget(row);
    }
    column->addWidget(section("Location", where, std::nullopt));
    column->addStretch(1);

    auto* scroll = kvScrollArea(this);
    scroll->setWidget(body);
    content_ = scroll;
    layout_->addWidget(content_);
}

} // namespace korvane::desktop
