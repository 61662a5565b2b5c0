/*
 * Builds a vertically centred column of symbol, heading, optional description and optional button,
 * all within the constructor. Nothing is rebuilt later, so different content needs a new widget.
 */
#include "Views/DesignSystem/KVEmptyState.hpp"

#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QVBoxLayout>

namespace korvane::desktop {

KVEmptyState::KVEmptyState(const QString& title, const QString& systemImage, const std::optional<QString>& detail,
                           const std::optional<QString>& actionTitle, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which centres the block.
    layout->addStretch(1);
    layout->addWidget(new KVSymbolView(systemImage, KVSystemColor::secondaryLabel, 44, this), 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    auto* heading = new KVText(title, kvSystemFont(KVTextStyle::title2, QFont::Bold), KVSystemColor::label, this);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    // Presence is what counts: a detail holding an empty string still adds a label and sets the
    // flag.
    if (detail) {
        auto* description = new KVText(*detail, kvSystemFont(KVTextStyle::body), KVSystemColor::secondaryLabel, this);
        description->setAlignment(Qt::AlignHCenter);
        description->setWordWrap(true);
        layout->addWidget(description);
        hasDescription_ = true;
    }
    // An empty function tests false, so a title alone adds no button and button_ stays null. The
    // test has to come before the action is moved.
    if (actionTitle && action) {
        layout->addSpacing(4);
        button_ = new KVButton(*actionTitle, KVButton::Style::bordered, std::move(action), this);
        layout->addWidget(button_, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

} // namespace korvane::desktop
