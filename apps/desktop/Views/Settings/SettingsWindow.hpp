#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QWidget>

#include "Presentation/SettingsPresentation.hpp"

#include "korvane/records/Date.hpp"

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane::desktop {

class AppSettings;
class KVButton;
class ScanFeature;
class WorkspaceFeature;
class KVText;
class MenuCommands;

// A threshold stepper: a label with its value text and a pair of step buttons.
class ThresholdStepper : public QWidget {
    Q_OBJECT

public:
    ThresholdStepper(const QString& label, SettingsPresentation::StepperRange range, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }
    KVText* valueText() const { return valueText_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // The value one step away, for the owner to store.
    void stepRequested(double value);

private:
    SettingsPresentation::StepperRange range_;
    double value_ = 0;
    KVText* valueText_;
    QToolButton* down_;
    QToolButton* up_;
};

// The settings window: General, Disk, Safety and About, each control editing a preference at once.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize fixedSize{540, 600};
    enum Tab { general, disk, safety, about };

    // What the Disk tab says of Autopilot's last automatic prune; its owner calls
    // `refreshLastAutoPrune` when that changes.
    struct AutoPruneReport {
        struct Run {
            std::uint64_t freedBytes = 0;
            records::Date at;
        };
        // Nothing before the first run.
        std::function<std::optional<Run>()> lastRun;
        // The clock the run's time is told against.
        std::function<records::Date()> now;
    };

    SettingsWindow(AppSettings& settings, ScanFeature& scan, WorkspaceFeature& workspace, MenuCommands& commands,
                   AutoPruneReport autoPrune, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    void showTab(Tab tab);

    QComboBox* appearancePicker() const { return appearance_; }
    QCheckBox* toggle(const QString& name) const;
    ThresholdStepper* lowStepper() const { return low_; }
    ThresholdStepper* criticalStepper() const { return critical_; }
    KVButton* resetButton() const { return reset_; }
    QWidget* locationsList() const { return locations_; }

    void refreshLastAutoPrune();

private:
    QWidget* buildGeneral();
    QWidget* buildDisk();
    QWidget* buildSafety();
    QWidget* buildAbout();
    QCheckBox* makeToggle(const QString& name, const QString& text, QWidget* parent);
    void refresh();
    void refreshLocations();
    void showEvent(QShowEvent* event) override;
    void refreshTerminals();

    AppSettings& settings_;
    ScanFeature& scan_;
    WorkspaceFeature& workspace_;
    MenuCommands& commands_;
    AutoPruneReport autoPrune_;
    QTabWidget* tabs_;
    QComboBox* appearance_ = nullptr;
    QComboBox* terminal_ = nullptr;
    QWidget* locations_ = nullptr;
    QVBoxLayout* locationRows_ = nullptr;
    ThresholdStepper* low_ = nullptr;
    ThresholdStepper* critical_ = nullptr;
    KVButton* reset_ = nullptr;
    QWidget* thresholds_ = nullptr;
    KVText* loginProblem_ = nullptr;
    KVText* lastAutoPrune_ = nullptr;
};

} // namespace korvane::desktop
