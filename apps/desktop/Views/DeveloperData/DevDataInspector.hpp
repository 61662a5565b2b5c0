#pragma once

#include <QWidget>

#include "Presentation/DevDataTexts.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane::desktop {

// The inspector column: one location explained (figures, why it is safe, how it cleans at
// each level, what happens afterwards, where it lives), or the placeholder without one.
class DevDataInspector : public QWidget {
    Q_OBJECT

public:
    explicit DevDataInspector(QWidget* parent = nullptr);

    void setMeasurement(const std::optional<devdata::DevDataMeasurement>& measurement, bool isScanning);
    const std::optional<devdata::DevDataMeasurement>& measurement() const { return measurement_; }
    // The section headers shown, in order.
    QStringList sectionTitles() const;

signals:
    void reviewRequested(const std::string& id, devdata::DevDataCleanLevel level);
    void showInFileManagerRequested(const QString& path);

private:
    void showEmpty();
    void build(const devdata::DevDataMeasurement& measurement);
    void takeContent();
    QWidget* section(const QString& title, QWidget* content, const std::optional<QString>& footer);

    std::optional<devdata::DevDataMeasurement> measurement_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QStringList sectionTitles_;
    // What the built widgets show, and how each of their changing parts is set from a measurement.
    std::string builtShape_;
    std::vector<std::function<void(const devdata::DevDataMeasurement&, bool isScanning)>> fills_;
};

} // namespace korvane::desktop
