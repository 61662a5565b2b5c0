#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QPointer>

#include "App/AppFeatures.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/CareInsights.hpp"
#include "Services/Clock.hpp"
#include "Views/Tray/TrayPopup.hpp"
#include "Views/Relief/ReliefSheet.hpp"
#include "Views/SmartCare/SmartCareView.hpp"

#include <functional>
#include <memory>
#include <set>
#include <string>

class QAction;
class QMainWindow;
class QMenu;

namespace korvane::desktop {

class KeepsRunningDialog;

// What the care views draw, read from the features. Each is the one place its state is put
// together.
std::vector<CareInsight> careInsights(const CareFeature& care, records::Date now, const CareCalendar& calendar);
SmartCareState smartCareState(const CareFeature& care, const AutopilotFeature& autopilot,
                              const ComputerFeature& computer, const AppSettings& settings, records::Date now,
                              const CareCalendar& calendar);
TrayState trayState(const AppFeatures& features, records::Date now, const CareCalendar& calendar);
ReliefSheetState reliefSheetState(const AppFeatures& features);

// The receipts of what the sheet's run moved to the Trash: those written since it started, but
// for its own receipt and automatic prunes.
std::set<std::string> runTrashReceipts(const ReliefFeature& relief, const CleanupFeature& cleanup);

// What an insight's button does.
void performInsight(ComputerFeature& computer, ReliefFeature& relief, NavigationFeature& navigation,
                    const CareInsight& insight);

// Binds the Smart Care page to the features: its state follows them, its requests go to them.
void bindSmartCare(SmartCareView& view, CareFeature& care, AutopilotFeature& autopilot, ComputerFeature& computer,
                   ReliefFeature& relief, NavigationFeature& navigation, AppSettings& settings,
                   std::shared_ptr<Clock> clock);

// The window's care presentation: the Free Space Now sheet, shown window-modal while the relief
// feature says so, and the tray extra, shown while the care feature asks for the menu-bar item.
// Without a tray host the popup opens from the window's "menu-window" menu instead.
class CareBinding final : public QObject {
    Q_OBJECT

public:
    CareBinding(const AppFeatures& features, QMainWindow& window, std::shared_ptr<Clock> clock);
    ~CareBinding() override;

    ReliefSheet* sheet() const { return sheet_; }
    TrayExtra* tray() const { return tray_.get(); }
    // The Window menu's item that opens the popup where no tray host runs; none until that menu exists.
    QAction* windowMenuAction() const { return menuAction_; }
    // Looks for the Window menu again (the shell builds its menus on its own schedule).
    void attachToWindowMenu();
    // Whether a tray host runs; the system tray's own answer unless set.
    void setTrayHostCheck(std::function<bool()> check);
    // Said once the window closed where Korvane goes on running with no tray host; none otherwise.
    KeepsRunningDialog* keepsRunningNotice() const;

signals:
    // "Settings…" in the popup: the shell opens its settings window.
    void settingsRequested();
    void quitRequested();

private:
    void refreshSheet();
    void refreshTray();
    void schedule();
    void showMainWindow();
    void cleanUpDefault(const QStringList& itemIDs);
    void deleteRunTrash();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool keepsRunningWithoutWindow() const;
    void windowClosed();

    AppFeatures features_;
    QMainWindow& window_;
    std::shared_ptr<Clock> clock_;
    CareCalendar calendar_;
    ReliefSheet* sheet_;
    std::unique_ptr<TrayExtra> tray_;
    QPointer<QAction> menuAction_;
    QPointer<KeepsRunningDialog> notice_;
    std::function<bool()> hasTrayHost_ = [] { return TrayExtra::isAvailable(); };
    bool pending_ = false;
};

} // namespace korvane::desktop
