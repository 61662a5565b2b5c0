#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QWidget>

#include "App/NavigationItem.hpp"
#include "Models/VolumeStorage.hpp"
#include "Models/KVColor.hpp"


#include <functional>
#include <map>
#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace korvane::desktop {

class CleanupFeature;
class NavigationFeature;
class ScanFeature;
class WorkspaceFeature;
class PlainLabel;

// The storage of the home volume under the sidebar and the local-only note.
class VolumeFooter : public QWidget {
    Q_OBJECT

public:
    VolumeFooter(ScanFeature& scan, CleanupFeature& cleanup, QWidget* parent = nullptr);

    // Used ÷ total, clamped to 0…1; 0 without a total.
    static double usedFraction(const VolumeStorage& storage);
    // Danger only above 0.9: exactly 0.9 is still the accent.
    static const KVDynamicColor& barColor(double fraction);

    QWidget* storageBlock() const { return storage_; }
    QLabel* usedLabel() const { return used_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* trashLink() const { return trash_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ScanFeature& scan_;
    CleanupFeature& cleanup_;
    QWidget* storage_;
    QLabel* available_;
    QLabel* used_;
    QProgressBar* bar_;
    QPushButton* trash_;
};

// The navigation list with its sections and badges, and the volume footer below it.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    // How many application leftovers the Apps row counts; its owner calls `refreshBadges` when
    // that changes.
    using AppsLeftoverCount = std::function<long long()>;

    SidebarView(NavigationFeature& navigation, ScanFeature& scan, WorkspaceFeature& workspace, CleanupFeature& cleanup,
                AppsLeftoverCount appsLeftovers, QWidget* parent = nullptr);

    // The row's badge: a byte text or a count of 1 or more; empty for none.
    QString badgeText(NavigationItem item) const;
    static QString countBadge(long long count);

    QListWidget* list() const { return list_; }
    QLabel* badge(NavigationItem item) const;
    VolumeFooter* footer() const { return footer_; }

    void refreshBadges();

private:
    void refreshSelection();
    void refreshStyle();

    NavigationFeature& navigation_;
    WorkspaceFeature& workspace_;
    CleanupFeature& cleanup_;
    AppsLeftoverCount appsLeftovers_;
    QListWidget* list_;
    VolumeFooter* footer_;
    std::map<NavigationItem, QListWidgetItem*> items_;
    std::map<NavigationItem, QLabel*> badges_;
    bool selectionQueued_ = false;
};

} // namespace korvane::desktop
