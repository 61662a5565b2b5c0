#pragma once

#include <QWidget>

#include "Presentation/AppsPresentation.hpp"

#include <korvane/charts/TrendLayout.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace korvane::desktop {

class KVActionBar;
class KVButton;
class KVRowList;
struct KVRowItem;
class KVText;

// Everything the Apps screen shows, as the app model hands it over.
struct AppsInputs {
    std::optional<devdata::AppInventory> inventory{};
    bool isReadingApps = false;
    std::set<std::string> runningApps{};
    std::set<std::string> appSelection{};
    bool hasFullDiskAccess = true;
    std::map<std::string, std::set<records::Date>> appUseDays{};
    std::vector<charts::TrendPoint> free{};
    AppsPage::RemoveCommands removeCommands{};
    bool isInspectorPresented = true;
};

using FileURLList = std::vector<records::FileURL>;
using PathSelection = std::set<std::string>;
using AppsSelection = AppsPage::Selection;

// The Apps screen: installed applications by recency with their data, leftovers and installers, ticked
// items moved to the Trash after a confirmation, and the focused application's inspector.
class AppsView final : public QWidget {
    Q_OBJECT

public:
    explicit AppsView(QWidget* parent = nullptr);

    void setInputs(AppsInputs inputs);
    const AppsInputs& inputs() const { return inputs_; }
    void setNow(std::function<records::Date()> now);
    void setStartOfDay(std::function<records::Date(records::Date)> startOfDay);
    // A request from elsewhere in the application; the page reports that it took it.
    void open(const AppsFilter& filter);

    const std::optional<AppsSegment>& segment() const { return segment_; }
    const std::optional<std::string>& focusedID() const { return focusedID_; }
    KVActionBar* actionBar() const { return bar_; }
    // The confirmation is shown, for tests and the keyboard.
    QWidget* confirmation() const;
    // The installed applications of the apps card, painted from an item model diffed by path.
    KVRowList* appList() const { return appList_; }
    // The leftovers and the installers, painted the same way.
    KVRowList* leftoverList() const { return leftoverList_; }
    KVRowList* installerList() const { return installerList_; }

signals:
    // The ticks the user asks for.
    void selectionRequested(const korvane::desktop::PathSelection& selection);
    // Confirmed: these go to the Trash, as they were ticked when the confirmation opened.
    void moveToTrashRequested(const korvane::desktop::AppsSelection& items);
    void readAgainRequested();
    void revealRequested(const QString& path);
    void copyRequested(const QString& text);
    void filterConsumed();
    // The page came into view, starting afresh: read the apps when there is no inventory, else only which run.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The inspector at its ideal width, down to its minimum where the cards would not fit beside it.
    void fitInspector();
    void askMove();
    void setSegment(std::optional<AppsSegment> segment);
    QWidget* recencyCard(const devdata::AppInventory& inventory);
    QWidget* buildAppsCard();
    void updateAppsCard();
    void focusApp(const std::string& id);
    QWidget* buildLeftoversCard();
    QWidget* buildInstallersCard();
    void updateLeftoversCard(const devdata::AppInventory& inventory);
    void updateInstallersCard(const devdata::AppInventory& inventory);
    KVRowList* fileList(const QString& name, const QString& spokenName);
    KVRowItem fileRow(const std::string& id, const std::string& path, const std::string& name, const std::string& symbol,
                      const std::string& detail, std::uint64_t bytes, std::uint64_t largest);
    QWidget* inspector();
    void toggle(const std::string& id, bool on);

    AppsInputs inputs_;
    std::function<records::Date()> now_;
    std::function<records::Date(records::Date)> startOfDay_;
    std::optional<AppsSegment> segment_ = AppsSegment::idle;
    std::optional<std::string> focusedID_;

    KVButton* allAsList_ = nullptr;
    KVButton* readAgain_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* inspectorHolder_ = nullptr;
    QVBoxLayout* inspectorColumn_ = nullptr;
    KVActionBar* bar_ = nullptr;
    // The apps card stays while the page lives, so its list keeps scroll, selection and focus.
    QWidget* appsCard_ = nullptr;
    KVText* appsTitle_ = nullptr;
    QWidget* noApps_ = nullptr;
    KVRowList* appList_ = nullptr;
    std::map<std::string, std::string> shownCommands_;
    // The leftovers and installers cards stay too, for the same reason.
    QWidget* leftoversCard_ = nullptr;
    KVText* leftoversEmpty_ = nullptr;
    QWidget* leftoversFrame_ = nullptr;
    KVRowList* leftoverList_ = nullptr;
    QWidget* installersCard_ = nullptr;
    KVText* installersSubtitle_ = nullptr;
    KVButton* installersSelectAll_ = nullptr;
    QWidget* installersFrame_ = nullptr;
    KVRowList* installerList_ = nullptr;
    // Where each leftover and installer is, by row id, for Show in File Manager.
    std::map<std::string, std::string> filePaths_;
};

} // namespace korvane::desktop
