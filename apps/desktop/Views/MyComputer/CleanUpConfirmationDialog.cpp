#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QListWidget>

#include <algorithm>

namespace korvane::desktop {

CleanUpConfirmationDialog::CleanUpConfirmationDialog(const MyComputer::CleanUpConfirmation& confirmation, QWidget* parent,
                                                     const QString& confirmTitle)
    : KVAlert(q(confirmation.title), parent)
{
    setObjectName("cleanup-confirmation");
    setModal(true);
    setInformativeText(q(confirmation.message));
    list_ = new QListWidget;
    list_->setObjectName("cleanup-confirmation-list");
    list_->setFont(KVType::body());
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Names come from the disk; a QListWidget item is plain text.
    for (const auto& line : confirmation.lines) list_->addItem(q(line));
    const int rows = static_cast<int>(confirmation.lines.size());
    list_->setMaximumHeight(std::min(220, 26 * rows + 8));
    // A list that shows every line at once has nothing to scroll to: no stop for Tab there.
    if (26 * rows + 8 <= 220) list_->setFocusPolicy(Qt::NoFocus);
    // On the design's card, as the sheets show their lists, not in the style's white box.
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    // Only the base is set: the text colour still comes from the theme's palette as it changes.
    QPalette clear = list_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(clear);
    setDetail(kvCard(list_, 10, 8));
    cancel_ = addButton("Cancel", Role::cancel);
    cancel_->setObjectName("cleanup-confirmation-cancel");
    confirm_ = addButton(confirmTitle, Role::destructive);
    confirm_->setObjectName("cleanup-confirmation-confirm");
    connect(confirm_, &QAbstractButton::clicked, this, &CleanUpConfirmationDialog::confirmed);
}

} // namespace korvane::desktop
