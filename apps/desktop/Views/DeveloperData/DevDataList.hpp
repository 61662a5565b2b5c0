#pragma once

#include <QWidget>

#include "Presentation/DevDataTexts.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class KVRowList;
struct KVRowItem;

// The list mode below the figures: one section per category with its rows, painted from an
// item model that takes each new measurement as a change by id. A row is a location: its tick
// for Clean, name and summary, what it frees with a caption, and "Clean…" (or, for shown-only
// data, the file manager). Arrows choose the row the inspector shows, Space ticks it, Return
// presses its button.
class DevDataList : public QWidget {
    Q_OBJECT

public:
    explicit DevDataList(QWidget* parent = nullptr);

    void show(const std::vector<devdata::DevDataMeasurement>& measurements, const std::set<std::string>& ticked,
              const std::optional<std::string>& inspected, const DevDataGrowthMap& growth, records::Date now);
    KVRowList* view() const { return view_; }
    // The rows of locations, without the section headers.
    std::vector<const KVRowItem*> rows() const;
    const KVRowItem* row(const std::string& id) const;
    QStringList sectionTitles() const { return sectionTitles_; }

signals:
    void toggleRequested(const std::string& id);
    void selectRequested(const std::string& id);
    void reviewRequested(const std::string& id, devdata::DevDataCleanLevel level);
    void showInFileManagerRequested(const std::string& id);

private:
    KVRowList* view_;
    std::map<std::string, devdata::DevDataCleanLevel> levels_;
    std::set<std::string> shownOnly_;
    QStringList sectionTitles_;
};

} // namespace korvane::desktop
