/*
 * Lays out the results of a cleanup as a header, one section per result row and a footer with the
 * buttons. The constructor builds the footer and an empty form once; setResults() then refills the
 * form and adjusts the buttons, and it can be called again with new results. Titles, headline,
 * badges and symbols come from the presentation code, and button presses leave as signals for the
 * owner to act on.
 */
#include "Views/Cleanup/CleanupResultsView.hpp"

#include "Models/QtText.hpp"
#include "Presentation/CleanupSheetPresentation.hpp"
#include "Presentation/RoomTexts.hpp"
#include "Presentation/SpokenText.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using Results = ResultsSheetPresentation;

// Builds one entry of a section: a warning symbol beside an optional name and the reason. A line
// without a name shows the reason alone. The widget has no parent until the caller adds it to a
// layout, which then takes it over.
QWidget* lineRow(const CleanupResults::Line& line)
{
    auto* texts = new QWidget();
    auto* layout = new QVBoxLayout(texts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (line.name) {
        auto* name = new KVText(q(*line.name), kvPathFont(), KVSystemColor::label);
        // The end of a long path is the part that tells folders apart.
        name->setElideMode(Qt::ElideLeft);
        if (const auto help = Results::help(line)) name->setToolTip(plainToolTip(q(*help)));
        layout->addWidget(name);
    }
    auto* reason =
        new PlainLabel(q(line.reason), kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel);
    // The reason is wrapped rather than cut, and can be selected, so a long message stays readable
    // and can be copied.
    reason->setWordWrap(true);
    reason->setSelectable(true);
    layout->addWidget(reason);

    auto* icon = new KVSymbolView(q(Results::systemImage(line)), KVColor::warning, 16);
    auto* entry = row({icon, texts}, 10);
    // Index 1 is the texts, which take the spare width while the symbol keeps its size at the top
    // beside a wrapped reason. These casts rely on row() using a QHBoxLayout; another layout there
    // would break them without a compile error.
    static_cast<QHBoxLayout*>(entry->layout())->setStretch(1, 1);
    static_cast<QHBoxLayout*>(entry->layout())->setAlignment(icon, Qt::AlignTop);
    entry->setObjectName(q("results-line-" + line.id));
    // Gives the entry one spoken name made of both texts, so it makes sense as a whole to a screen
    // reader.
    entry->setAccessibleName(q(spokenText({line.name.value_or(std::string()), line.reason})));
    return entry;
}

} // namespace

CleanupResultsView::CleanupResultsView(QWidget* parent)
    : QWidget(parent), close_(new KVButton(QString::fromUtf8(Results::closeTitle), KVButton::Style::bordered)),
      reviewAgain_(new KVButton(QString::fromUtf8(Results::reviewAgainTitle), KVButton::Style::prominent)),
      freeSpace_(new KVButton(QString::fromUtf8(RoomTexts::freeSpaceNow), KVButton::Style::bordered))
{
    auto* form = new QWidget();
    // Stays empty until setResults() is called, and belongs to the form, so the sections go with
    // it.
    sections_ = new QVBoxLayout(form);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(18);

    close_->setObjectName(QStringLiteral("results-close"));
    reviewAgain_->setObjectName(QStringLiteral("results-review-again"));
    reviewAgain_->setToolTip(QString::fromUtf8(Results::reviewAgainHelp));
    connect(close_, &QAbstractButton::clicked, this, &CleanupResultsView::closeClicked);
    connect(reviewAgain_, &QAbstractButton::clicked, this, &CleanupResultsView::reviewAgainClicked);
    freeSpace_->setObjectName(QStringLiteral("results-free-space"));
    // Hidden until results arrive that say the disk needs room.
    freeSpace_->hide();
    connect(freeSpace_, &QAbstractButton::clicked, this, &CleanupResultsView::freeSpaceClicked);

    auto* footer = new QWidget();
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 16, 24, 16);
    footerLayout->setSpacing(12);
    footerLayout->addWidget(close_);
    // The stretch keeps Close at the leading edge and pushes the other two buttons to the trailing
    // one.
    footerLayout->addStretch(1);
    footerLayout->addWidget(freeSpace_);
    footerLayout->addWidget(reviewAgain_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheetWithFooter(form, footer));
}

void CleanupResultsView::setResults(const CleanupResults& results)
{
    // Taking index 0 until null empties the layout, as the remaining items move up each time. A
    // layout item does not own its widget, so both are deleted; skipping the widget would leave
    // the old rows on screen under the new ones.
    while (auto* item = sections_->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    auto* title = new KVText(QString::fromUtf8(Results::title), kvTitleFont(), KVSystemColor::label);
    auto* headline = new KVText(q(Results::headline(results)), kvSystemFont(KVTextStyle::callout),
                                KVSystemColor::secondaryLabel);
    headline->setWordWrap(true);
    headline->setObjectName(QStringLiteral("results-headline"));
    auto* icon = new KVSymbolView(QStringLiteral("exclamationmark.triangle.fill"), KVColor::warning, 34);
    auto* header = row({icon, column({title, headline}, 2)}, 16);
    static_cast<QHBoxLayout*>(header->layout())->setStretch(1, 1);
    header->layout()->setContentsMargins(0, 8, 0, 8);
    sections_->addWidget(header);

    for (const auto& resultRow : results.rows) {
        auto* name = new KVText(q(resultRow.title), kvSystemFont(KVTextStyle::headline, QFont::DemiBold),
                                KVSystemColor::label);
        name->setElideMode(Qt::ElideMiddle);
        const auto look = Results::badge(resultRow.badge);
        auto* badge = new StatusBadge(q(look.title), look.tint, q(look.systemImage), q(look.title),
                                      StatusBadge::Style::capsule);
        auto* sectionHeader = row({name, badge}, 8);
        // The name takes the spare width, which puts the badges of all rows at the same edge.
        static_cast<QHBoxLayout*>(sectionHeader->layout())->setStretch(0, 1);

        // Stays null for a row without lines. Such a row is then just its header with the badge,
        // and that header gets the object name a full section would have.
        QWidget* lines = nullptr;
        if (!resultRow.lines.empty()) {
            lines = new QWidget();
            auto* linesLayout = new QVBoxLayout(lines);
            linesLayout->setContentsMargins(0, 0, 0, 0);
            linesLayout->setSpacing(10);
            for (const auto& line : resultRow.lines) linesLayout->addWidget(lineRow(line));
        }
        QWidget* section = lines ? static_cast<QWidget*>(new FormSection(sectionHeader, lines)) : sectionHeader;
        section->setObjectName(q("results-row-" + resultRow.id));
        sections_->addWidget(section);
    }

    // Both buttons are set on every call, so nothing lingers from earlier results. Review Again
    // stays visible but disabled when no project can be retried, while Free Space disappears when
    // it is not needed.
    reviewAgain_->setEnabled(!results.retryProjects().empty());
    freeSpace_->setVisible(results.needsRoom);
}

} // namespace korvane::desktop
