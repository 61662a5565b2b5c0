/*
 * Builds a titled section: a row with a symbol and a heading chosen by the question, above the
 * given content wrapped in a section body. Two lookups turn the question into its heading and its
 * symbol name, and the constructor assembles the widgets once. It uses layouts only and paints
 * nothing itself.
 */
#include "Views/DesignSystem/TrustSection.hpp"

#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::desktop {

QString headerText(TrustQuestion question)
{
    switch (question) {
    case TrustQuestion::whatChanges: return QStringLiteral("What changes");
    case TrustQuestion::whySafe: return QStringLiteral("Why it's safe");
    case TrustQuestion::untouched: return QStringLiteral("What stays untouched");
    case TrustQuestion::restore: return QStringLiteral("How to restore");
    }
    // Reached only for a value that matches no case; the heading is then an empty string.
    return {};
}

// Has to cover the same questions as headerText, or a section would show a heading without a
// symbol name.
QString systemImage(TrustQuestion question)
{
    switch (question) {
    case TrustQuestion::whatChanges: return QStringLiteral("trash");
    case TrustQuestion::whySafe: return QStringLiteral("checkmark.shield");
    case TrustQuestion::untouched: return QStringLiteral("lock");
    case TrustQuestion::restore: return QStringLiteral("arrow.uturn.backward");
    }
    return {};
}

TrustSection::TrustSection(TrustQuestion question, QWidget* content, QWidget* parent)
    : QWidget(parent), question_(question), content_(content)
{
    const QFont headline = kvSystemFont(KVTextStyle::headline, QFont::DemiBold);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(new KVSymbolView(systemImage(question), KVSystemColor::label, 15, this));
    auto* title = new KVText(headerText(question), headline, KVSystemColor::label, this);
    // The stretch of 1 gives the title all spare width, so the symbol stays beside it at the left.
    header->addWidget(title, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The header row was created without a parent; adding it here hands it to the outer layout,
    // which then owns it.
    layout->addLayout(header);
    layout->addWidget(new KVSectionBody(content, this));
    // Uses the same lookup as the visible title, so the spoken name and the heading agree.
    setAccessibleName(headerText(question));
}

} // namespace korvane::desktop
