#pragma once

#include "Presentation/ReliefSheetPresentation.hpp"

#include "Views/DesignSystem/KVKeyboard.hpp"

#include <QDialog>
#include <QStringList>

class QVBoxLayout;

namespace korvane::desktop {

class KVAlert;
class KVButton;

// The free-space-now sheet: choosing steps, watching them run, the outcome. It draws the state
// it is given and asks for everything through its signals; a window-modal dialog that refuses
// Escape and closing while a step runs.
class ReliefSheet : public KVReadingOrderDialog {
    Q_OBJECT

public:
    explicit ReliefSheet(QWidget* parent = nullptr);

    void setState(ReliefSheetState state);
    const ReliefSheetState& state() const { return state_; }

    // The button Return presses in this phase, when enabled.
    KVButton* defaultButton() const { return default_; }
    // The open Delete from Trash question, if any.
    KVAlert* deleteConfirmation() const { return confirm_; }

    void reject() override;

signals:
    // The close action: the sheet should go (never sent while busy).
    void closeRequested();
    void toggleRequested(const QString& id);
    void freeRequested(const QStringList& selection);
    void reviewFoldersRequested(const QStringList& projectIDs);
    void showTargetRequested(const QString& targetID);
    void rerunRequested(const QString& id);
    // Sent only after the user confirmed it.
    void deleteFromTrashConfirmed();
    void openReceiptRequested(const QString& receiptID);
    void turnOnAutopilotRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* choosingView();
    QWidget* choosingHeader();
    QWidget* choosingPage();
    void updateChoosing();
    QWidget* runningView();
    QWidget* finishedView();
    void askToDeleteFromTrash();

    ReliefSheetState state_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::optional<ReliefSheetPhase> shownPhase_;
    // The choosing phase's parts, kept while it lasts.
    class KVKeyedPart* header_ = nullptr;
    class KVKeyedPart* page_ = nullptr;
    class KVList* suggestions_ = nullptr;
    KVButton* free_ = nullptr;
    KVButton* default_ = nullptr;
    KVAlert* confirm_ = nullptr;
};

} // namespace korvane::desktop
