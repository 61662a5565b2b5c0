#pragma once

#include "Views/DesignSystem/KVAlert.hpp"

#include "Presentation/MyComputerPresentation.hpp"

class QListWidget;

namespace korvane::desktop {

class KVButton;

// Asks before applications and their data go to the Trash, listing each one with its size.
// Cancel is the default: Return alone moves nothing.
class CleanUpConfirmationDialog final : public KVAlert {
    Q_OBJECT

public:
    CleanUpConfirmationDialog(const MyComputer::CleanUpConfirmation& confirmation, QWidget* parent = nullptr,
                              const QString& confirmTitle = "Move to Trash");

    QListWidget* list() const { return list_; }
    KVButton* confirmButton() const { return confirm_; }
    KVButton* cancelButton() const { return cancel_; }

signals:
    void confirmed();

private:
    QListWidget* list_;
    KVButton* cancel_;
    KVButton* confirm_;
};

} // namespace korvane::desktop
