#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QWidget>

#include "App/NavigationItem.hpp"
#include "Models/VolumeStorage.hpp"
#include "Models/KVColor.hpp"


#include <map>
#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace korvane::desktop {

class AppModel;
class PlainLabel;

// The storage of the home volume under the sidebar and the local-only note.
class VolumeFooter : public QWidget {
    Q_OBJECT

public:
    explicit VolumeFooter(AppModel& model, QWidget* parent = nullptr);

    // Used ÷ total, clamped to 0…1; 0 without a total.
    static double usedFraction(const VolumeStorage& storage);
    // Danger only above 0.9: exactly 0.9 is still the accent.
    static const KVDynamicColor& barColor(double fraction);

    QWidget* storageBlock() const { return storage_; }
    QLabel* availableLabel() const { return available_; }
    QLabel* usedLabel() const { return used_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* trashLink() const { return trash_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppModel& model_;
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
    explicit SidebarView(AppModel& model, QWidget* parent = nullptr);

    // The row's badge: a byte text or a count of 1 or more; empty for none.
    static QString badgeText(NavigationItem item, const AppModel& model);
    static QString countBadge(long long count);

    QListWidget* list() const { return list_; }
    QLabel* badge(NavigationItem item) const;
    VolumeFooter* footer() const { return footer_; }

private:
    void refreshBadges();
    void refreshSelection();
    void refreshStyle();

    AppModel& model_;
    QListWidget* list_;
    VolumeFooter* footer_;
    std::map<NavigationItem, QListWidgetItem*> items_;
    std::map<NavigationItem, QLabel*> badges_;
};

} // namespace korvane::desktop
