#pragma once

#include "Presentation/CleanupSheetPresentation.hpp"
#include "Presentation/CleanupTrustSummary.hpp"
#include "Presentation/ReceiptPresentation.hpp"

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
class KVButton;
class KVText;

// "<n> more worktrees" with their size: shows every group when pressed.
class MoreGroupsButton : public QAbstractButton {
    Q_OBJECT

public:
    MoreGroupsButton(const QString& title, std::uint64_t bytes, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The worktrees of a review and their folders, largest worktree first, five until asked for all.
class WhatChangesRows : public QWidget {
    Q_OBJECT

public:
    explicit WhatChangesRows(QWidget* parent = nullptr);

    // Keeps what the user opened while the review is the same one.
    void setGroups(const std::vector<CleanupTrustSummary::ChangeGroup>& groups, bool sameReview);

    bool showsAll() const { return showsAll_; }
    MoreGroupsButton* moreButton() const { return more_; }

private:
    void rebuild();

    std::vector<CleanupTrustSummary::ChangeGroup> groups_;
    bool showsAll_ = false;
    std::map<std::string, bool> expanded_;
    QVBoxLayout* layout_;
    MoreGroupsButton* more_ = nullptr;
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
    KVButton* cancel_;
    KVButton* confirm_;
    QWidget* progress_;
    QProgressBar* progressBar_;
    KVText* progressText_;
    bool renews_ = false;
};

} // namespace korvane::desktop
