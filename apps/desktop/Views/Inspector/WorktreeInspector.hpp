#pragma once

#include "Presentation/WorkspaceSnapshot.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"

#include "Views/DesignSystem/KVButton.hpp"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <set>

class QAbstractButton;
class QVBoxLayout;
class QLabel;

namespace korvane::desktop {

class TimerFactory;

// One titled part of the inspector: its title in the headline style over a card that holds
// the rows added to content().
class InspectorSection final : public QWidget {
    Q_OBJECT

public:
    InspectorSection(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QVBoxLayout* content() const { return content_; }

private:
    QString title_;
    QVBoxLayout* content_;
};

// The trailing column of the worktrees page: one worktree explained (storage, what was
// found, safety, location), or a sum of several, with the review bar at its foot.
class WorktreeInspector final : public QWidget {
    Q_OBJECT

public:
    explicit WorktreeInspector(QWidget* parent = nullptr);

    void setTimers(std::shared_ptr<TimerFactory> timers) { timers_ = std::move(timers); }
    void setHome(const records::FileURL& home) { home_ = home; }
    void setNow(std::function<records::Date()> now) { now_ = std::move(now); }
    void setContent(const WorkspaceSnapshot& snapshot, const std::set<std::string>& selection);
    void setReviewBusy(bool building, bool executing);

    InspectorPresentation::Content content() const { return content_; }
    QAbstractButton* reviewButton() const { return review_; }
    QLabel* reviewHelp() const { return help_; }
    // The titles of the shown sections, in order.
    QStringList sectionTitles() const;

signals:
    void reviewRequested(const QStringList& ids);
    void wakeRequested(const QString& id);
    // A generated folder shown selected in the file manager.
    void revealRequested(const QString& path);
    // The project folder itself opened in the file manager.
    void openFolderRequested(const QString& path);
    void openTerminalRequested(const QString& path);

private:
    void rebuild();
    QWidget* projectForm();
    QWidget* multipleForm();
    QWidget* placeholder();
    void updateReview();

    WorkspaceSnapshot snapshot_;
    std::set<std::string> selection_;
    InspectorPresentation::Content content_ = InspectorPresentation::Content::placeholder;
    // What the shown form was built from, so an unchanged rescan keeps it (and its Copied look).
    std::string builtFrom_;
    std::vector<records::ProjectRecord> projects_;
    std::uint64_t bytes_ = 0;
    bool building_ = false;
    bool executing_ = false;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    QWidget* bar_;
    KVButton* review_;
    QLabel* help_;
    std::shared_ptr<TimerFactory> timers_;
    records::FileURL home_;
    std::function<records::Date()> now_;
};

} // namespace korvane::desktop
