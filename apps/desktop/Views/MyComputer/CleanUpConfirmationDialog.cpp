#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/MyComputer/ViewSupport.hpp"

#include <QListWidget>

namespace korvane::desktop {

CleanUpConfirmationDialog::CleanUpConfirmationDialog(const MyComputer::CleanUpConfirmation& confirmation, QWidget* parent,
                                                     const QString& confirmTitle)
    : QDialog(parent)
{
    setObjectName("cleanup-confirmation");
    setWindowTitle(q(confirmation.title));
    setModal(true);
    auto* layout = column(this, 12, {20, 20, 20, 16});
    auto* title = makeText(confirmation.title, KVType::section());
    title->setObjectName("cleanup-confirmation-title");
    title->setWordWrap(true);
    layout->addWidget(title);
    list_ = new QListWidget;
    list_->setObjectName("cleanup-confirmation-list");
    list_->setFont(KVType::body());
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Names come from the disk; a QListWidget item is plain text.
    for (const auto& line : confirmation.lines) list_->addItem(q(line));
    list_->setMaximumHeight(std::min(220, 26 * static_cast<int>(confirmation.lines.size()) + 8));
    layout->addWidget(list_);
    auto* message = makeText(confirmation.message, KVType::meta(), KVSystemColor::secondaryLabel);
    message->setObjectName("cleanup-confirmation-message");
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QWidget;
    auto* buttonRow = row(buttons, 10);
    buttonRow->addStretch(1);
    cancel_ = new KVButton("Cancel", KVButton::Style::bordered, [this] { reject(); });
    cancel_->setObjectName("cleanup-confirmation-cancel");
    buttonRow->addWidget(cancel_);
    confirm_ = new KVButton(confirmTitle, KVButton::Style::prominent, [this] {
        emit confirmed();
        accept();
    });
    confirm_->setObjectName("cleanup-confirmation-confirm");
    buttonRow->addWidget(confirm_);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

} // namespace korvane::desktop
