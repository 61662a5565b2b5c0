#pragma once

#include "Presentation/ActivityPresentation.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Services/Clock.hpp"

#include <QLabel>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace korvane::desktop {

class KVEmptyState;
class ReceiptInspector;
class ReceiptListModel;
class ReceiptListView;

// The history of cleanups by day, with search, a filter, a context menu per receipt and the
// receipt inspector beside it. The search text and the filter are the page's own; the receipts,
// the projects, the selection and the inspector's visibility come from the model.
class ActivityView : public QWidget {
    Q_OBJECT

public:
    // `clock` judges "Today" and "Yesterday" at each redraw; `home` is written "~" in paths.
    ActivityView(std::shared_ptr<Clock> clock, ActivityCalendar calendar, std::string home, QWidget* parent = nullptr);

    void setReceipts(std::vector<records::CleanupReceipt> receipts);
    void setProjects(std::map<std::string, records::ProjectRecord> projects);
    void setSelection(std::optional<std::string> receiptID);
    void setInspectorPresented(bool presented);
    // A Put Back runs or a cleanup executes.
    void setBusy(bool busy);
    // What is wrong with the history itself (locked, set aside, read only), above the list.
    void setHistoryProblem(const std::optional<std::string>& problem);

    void setQuery(const QString& query);
    void setFilter(ActivityFilter filter);
    ActivityFilter filter() const { return filter_; }
    // The application's Find command asks for this.
    void focusSearch();

    // The menu of a receipt's row, as its context menu shows it.
    std::unique_ptr<QMenu> menuFor(const std::string& receiptID);

    QLineEdit* searchField() const { return search_; }
    QToolButton* filterButton() const { return filterButton_; }
    QToolButton* inspectorButton() const { return inspectorButton_; }
    ReceiptInspector* inspector() const { return inspector_; }
    ReceiptListView* list() const { return list_; }
    ReceiptListModel* listModel() const { return listModel_; }
    // The receipts the list shows, by id, in order.
    std::vector<std::string> rowIDs() const;
    // The day titles of the list, in order.
    QStringList sectionTitles() const;
    KVEmptyState* emptyState() const { return empty_; }

signals:
    void selectionRequested(const QString& receiptID);
    void inspectorToggleRequested();
    void putBackRequested(const QString& receiptID);
    void showInTrashRequested(const QString& receiptID);
    void wakeRequested(const QString& projectID);
    void openProjectFolderRequested(const QString& projectID);
    // The empty history's "Show Worktrees".
    void showWorktreesRequested();
    void searchFocusChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showSelection();
    void openReceipt(const QString& receiptID);
    void showMenu(const QString& receiptID, const QPoint& globalPosition);
    void refreshInspector();
    void refreshToolbar();
    const records::CleanupReceipt* receipt(const std::string& id) const;
    std::optional<records::ProjectRecord> project(const records::CleanupReceipt& receipt) const;

    std::shared_ptr<Clock> clock_;
    ActivityCalendar calendar_;
    std::string home_;
    std::vector<records::CleanupReceipt> receipts_;
    std::map<std::string, records::ProjectRecord> projects_;
    std::optional<std::string> selection_;
    bool busy_ = false;
    bool inspectorPresented_ = true;
    ActivityFilter filter_ = ActivityFilter::all;

    QLineEdit* search_;
    QToolButton* filterButton_;
    QToolButton* inspectorButton_;
    QLabel* historyProblem_;
    QMenu* filterMenu_;
    QStackedWidget* content_;
    ReceiptListModel* listModel_;
    ReceiptListView* list_;
    bool showingSelection_ = false;
    KVEmptyState* empty_ = nullptr;
    std::optional<ActivityPagePresentation::EmptyState> shownEmpty_;
    QWidget* emptyHolder_;
    ReceiptInspector* inspector_;
};

} // namespace korvane::desktop
