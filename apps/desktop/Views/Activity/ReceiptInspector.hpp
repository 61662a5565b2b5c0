#pragma once

#include "Presentation/ActivityPresentation.hpp"
#include "Presentation/ReceiptPresentation.hpp"

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace korvane::desktop {

class KVButton;

// The Activity page's trailing column: the selected receipt in full, or a placeholder.
class ReceiptInspector : public QWidget {
    Q_OBJECT

public:
    // `home` is written "~" in the paths shown.
    ReceiptInspector(ActivityCalendar calendar, std::string home, QWidget* parent = nullptr);

    // Looks the selection up in all the receipts, not only those the page's filter shows.
    // `busy`: a Put Back runs or a cleanup executes.
    void setContent(const std::vector<records::CleanupReceipt>& receipts, const std::optional<std::string>& selection,
              const std::map<std::string, records::ProjectRecord>& projects, bool busy);

    // The receipt shown, absent for the placeholder.
    const std::optional<std::string>& shownID() const { return shownID_; }

    // The first control the Tab key reaches in the receipt, none for the placeholder.
    QWidget* firstControl() const;

    QSize minimumSizeHint() const override { return {270, 200}; }
    QSize sizeHint() const override { return {310, 600}; }

signals:
    void putBackRequested(const QString& receiptID);
    void showInTrashRequested(const QString& receiptID);
    void wakeRequested(const QString& projectID);
    void openProjectFolderRequested(const QString& projectID);

private:
    QWidget* detail(const records::CleanupReceipt& receipt, const std::optional<records::ProjectRecord>& project,
                    bool busy);

    ActivityCalendar calendar_;
    std::string home_;
    std::optional<std::string> shownID_;
    QScrollArea* scroll_;
};

} // namespace korvane::desktop
