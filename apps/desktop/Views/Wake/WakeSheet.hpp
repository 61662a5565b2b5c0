#pragma once

#include "Presentation/WorktreeScreenTexts.hpp"

#include "Views/DesignSystem/KVKeyboard.hpp"

#include <QDialog>

#include <map>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QAbstractButton;

namespace korvane::desktop {

class KVButton;
class KVLiveLog;
class KVSymbolView;
class WakeFeature;

// The window-modal sheet of one wake: the command, the live log (plain text, as capped by the
// session), the status and the buttons of the session's state. It cannot be closed while the
// command runs.
class WakeSheet final : public KVReadingOrderDialog {
    Q_OBJECT

public:
    explicit WakeSheet(WakeFeature& wake, QWidget* parent = nullptr);

    QPlainTextEdit* log() const { return log_; }
    QLabel* status() const { return status_; }
    KVSymbolView* statusSymbol() const { return statusSymbol_; }
    // The buttons shown now, left to right.
    std::vector<QAbstractButton*> buttons() const;
    KVButton* button(WakeSheetPresentation::Button button) const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stateChanged();
    void logChanged();
    bool running() const;

    WakeFeature& wake_;
    QPlainTextEdit* log_;
    KVLiveLog* liveLog_;
    QLabel* status_;
    KVSymbolView* statusSymbol_;
    QProgressBar* spinner_;
    std::map<WakeSheetPresentation::Button, KVButton*> buttons_;
};

} // namespace korvane::desktop
