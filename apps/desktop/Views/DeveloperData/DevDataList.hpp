#pragma once

#include <QWidget>

#include "Presentation/DevDataScreen.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace korvane::desktop {

class KVButton;
class KVText;

// One location in the list: its tick for Clean, name and summary, what it frees with a
// caption, and "Clean…" (or, for shown-only data, the file manager).
class DevDataRow : public QWidget {
    Q_OBJECT

public:
    DevDataRow(const devdata::DevDataMeasurement& measurement, bool isTicked, bool isInspected,
               const DevDataGrowthMap& growth, records::Date now, QWidget* parent = nullptr);

    const std::string& id() const { return id_; }
    // Absent for a location that cannot be ticked.
    QCheckBox* tick() const { return tick_; }
    KVButton* cleanButton() const { return clean_; }
    KVText* caption() const { return caption_; }

signals:
    void toggleRequested(const std::string& id);
    void selectRequested(const std::string& id);
    void reviewRequested(const std::string& id, devdata::DevDataCleanLevel level);
    void showInFileManagerRequested(const std::string& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::string id_;
    bool inspected_;
    QCheckBox* tick_ = nullptr;
    KVButton* clean_ = nullptr;
    KVText* caption_ = nullptr;
};

// The list mode below the figures: one section per category with its rows.
class DevDataList : public QWidget {
    Q_OBJECT

public:
    explicit DevDataList(QWidget* parent = nullptr);

    void show(const std::vector<devdata::DevDataMeasurement>& measurements, const std::set<std::string>& ticked,
              const std::optional<std::string>& inspected, const DevDataGrowthMap& growth, records::Date now);
    std::vector<DevDataRow*> rows() const { return rows_; }
    DevDataRow* row(const std::string& id) const;
    QStringList sectionTitles() const { return sectionTitles_; }

signals:
    void toggleRequested(const std::string& id);
    void selectRequested(const std::string& id);
    void reviewRequested(const std::string& id, devdata::DevDataCleanLevel level);
    void showInFileManagerRequested(const std::string& id);

private:
    QVBoxLayout* layout_;
    std::vector<DevDataRow*> rows_;
    QStringList sectionTitles_;
};

} // namespace korvane::desktop
