#pragma once

#include <QTreeWidget>

#include "Presentation/DiskBreakdown.hpp"

#include <set>
#include <string>

namespace korvane::desktop {

// The disk map as an outline: each folder with its share of its parent and its size, opening into its largest
// subfolders. A row's menu shows it in the file manager or copies its path. From the keyboard the
// outline is one Tab stop: the arrows walk its rows, Return or Space opens or closes a row as a
// click does.
class SpaceMapTree final : public QTreeWidget {
    Q_OBJECT

public:
    enum Column { nameColumn, shareColumn, sizeColumn };
    static constexpr int pathRole = Qt::UserRole;
    static constexpr int fractionRole = Qt::UserRole + 1;

    SpaceMapTree(const devdata::DiskMap& map, const std::string& home, const std::set<std::string>& expanded,
                 QWidget* parent = nullptr);

    QTreeWidgetItem* itemForPath(const QString& path) const;
    // The menu a row offers, for the pointer or a test.
    QMenu* menuFor(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void expandedChanged(const QString& path, bool expanded);
    void revealRequested(const QString& path);
    void copyRequested(const QString& text);

private:
    void add(QTreeWidgetItem* parent, const devdata::DiskMapNode& node, std::uint64_t parentBytes, int depth,
             const std::string& home, const std::set<std::string>& expanded);
};

} // namespace korvane::desktop
