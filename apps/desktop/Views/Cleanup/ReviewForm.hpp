#pragma once

#include "Presentation/CleanupSheetPresentation.hpp"
#include "Presentation/CleanupTrustSummary.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Views/DesignSystem/KVRowList.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <utility>

class QProgressBar;
class QVBoxLayout;

namespace korvane::desktop {

class ExpandableRow;
class TrustSection;
class KVButton;
class KVText;

// The worktrees of a review and their folders as painted rows, largest worktree first, five
// until asked for all. A worktree's row opens and closes its folders; a new summary changes
// only the rows that differ, so the keyboard's row, the scroll and the focus stay.
class WhatChangesRows : public KVRowList {
    Q_OBJECT

public:
    explicit WhatChangesRows(QWidget* parent = nullptr);

    // Keeps what the user opened while the review is the same one.
    void setGroups(const std::vector<CleanupTrustSummary::ChangeGroup>& groups, bool sameReview);

    bool showsAll() const { return showsAll_; }
    // The rows' ids: a worktree's, a folder's and the "more" row's.
    static std::string groupRowID(const std::string& groupID) { return "review-group-" + groupID; }
    static std::string itemRowID(const std::string& itemID) { return "review-item-" + itemID; }
    static constexpr const char* moreRowID = "review-more-worktrees";

private:
    void showRows();
    // By value: the id may live in the rows this replaces.
    void pressed(std::string rowID);

    std::vector<CleanupTrustSummary::ChangeGroup> groups_;
    bool showsAll_ = false;
    bool startsExpanded_ = true;
    std::map<std::string, bool> expanded_;
};

// The review's grouped form and its footer: what changes, why it is safe, what stays
// untouched, how to restore; Cancel and the confirm button, or the progress while moving.
class ReviewForm : public QWidget {
    Q_OBJECT

public:
    explicit ReviewForm(ActivityCalendar calendar, QWidget* parent = nullptr);

    void setSummary(const CleanupTrustSummary& summary, bool sameReview);
    // The footer's state: whether a run goes, what it reported, whether a Put Back runs, and the time.
    void setFooter(bool isExecuting, std::optional<std::pair<int, int>> progress, bool isPuttingBack,
                   records::Date now);

    KVButton* cancelButton() const { return cancel_; }
    KVButton* confirmButton() const { return confirm_; }
    bool confirmRenewsReview() const { return renews_; }
    KVText* progressText() const { return progressText_; }
    QProgressBar* progressBar() const { return progressBar_; }
    WhatChangesRows* whatChanges() const { return whatChanges_; }

signals:
    void cancelClicked();
    void confirmClicked();
    void renewClicked();

private:
    ActivityCalendar calendar_;
    std::optional<CleanupTrustSummary> summary_;
    QVBoxLayout* sections_;
    WhatChangesRows* whatChanges_;
    // Lives as long as the form, so the rows' focus and the page's scroll outlast a new summary.
    TrustSection* whatChangesSection_;
    KVButton* cancel_;
    KVButton* confirm_;
    QWidget* progress_;
    QProgressBar* progressBar_;
    KVText* progressText_;
    bool renews_ = false;
};

} // namespace korvane::desktop
