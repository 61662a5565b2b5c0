#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QDialog>

#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataCleaningState.hpp"
#include "Views/DesignSystem/KVKeyboard.hpp"

#include <string>

namespace korvane::desktop {

class DevDataCleanSheet;

// The clean sheet as the window shows it: modal to the window, 600 wide, for one cleaning.
// It closes only by asking (Cancel, Done, Close, Escape, the window's close), and never while
// the cleaning runs; whoever owns the cleaning decides and takes the dialog down.
class DevDataCleanDialog final : public KVReadingOrderDialog {
    Q_OBJECT

public:
    // `cleaningID` names the cleaning it shows, `state` and `log` where it stands; whoever binds it
    // feeds the sheet from then on.
    DevDataCleanDialog(std::string cleaningID, const DevDataCleaningPlan& plan, const DevDataCleaningState& state,
                       const QString& log, QWidget* parent);

    const std::string& cleaningID() const { return cleaningID_; }
    DevDataCleanSheet* sheet() const { return sheet_; }

    // Escape and the window's close ask; the dialog itself stays until it is taken down.
    void reject() override;

signals:
    void runRequested();
    void dismissRequested();
    void checkAgainRequested();
    void freeSpaceRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return and Escape mean what the sheet's footer says, wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string cleaningID_;
    DevDataCleanSheet* sheet_;
    bool inForward_ = false;
};

} // namespace korvane::desktop
