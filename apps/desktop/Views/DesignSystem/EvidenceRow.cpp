/*
 * Maps an evidence kind to a symbol and a colour, and builds a row from them whose accessible name
 * follows the text as displayed.
 */
#include "Views/DesignSystem/EvidenceRow.hpp"

#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include <cmath>

namespace korvane::desktop {

QString systemImage(SafetyEvidence::Kind kind)
{
    switch (kind) {
    case SafetyEvidence::Kind::good: return QStringLiteral("checkmark.circle.fill");
    case SafetyEvidence::Kind::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case SafetyEvidence::Kind::unknown: return QStringLiteral("questionmark.circle");
    case SafetyEvidence::Kind::neutral: return QStringLiteral("circle.dashed");
    }
    // Reached only by a value outside the enum; with no default case, compilers that check
    // switches can report an unhandled kind.
    return {};
}

KVDynamicColor color(SafetyEvidence::Kind kind)
{
    switch (kind) {
    case SafetyEvidence::Kind::good: return KVColor::active;
    case SafetyEvidence::Kind::warning: return KVColor::warning;
    // These two share a colour, so only the symbol tells them apart.
    case SafetyEvidence::Kind::unknown:
    case SafetyEvidence::Kind::neutral: return KVColor::protected_;
    }
    return KVColor::protected_;
}

EvidenceRow::EvidenceRow(const SafetyEvidence& evidence, QWidget* parent) : QWidget(parent), evidence_(evidence)
{
    const QFont font = kvSystemFont(KVTextStyle::body);
    const qreal lineHeight = QFontMetricsF(font).height();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Slightly shorter than a text line and in whole points: a line height of 17 gives 15.3,
    // rounded to 15. Top alignment keeps it beside the first line when the text wraps.
    auto* icon = new KVSymbolView(systemImage(evidence.kind), color(evidence.kind), std::round(lineHeight * 0.9), this);
    layout->addWidget(icon, 0, Qt::AlignTop);
    text_ = new KVText(QString::fromStdString(evidence.text), font, KVSystemColor::label, this);
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
    setAccessibleName(text_->shownText());
}

void EvidenceRow::setMarksCommands(bool marks)
{
    text_->setMarksCommands(marks);
    // Marking commands can change the shown text, so the name is read again after the switch, not
    // before.
    setAccessibleName(text_->shownText());
}

} // namespace korvane::desktop
