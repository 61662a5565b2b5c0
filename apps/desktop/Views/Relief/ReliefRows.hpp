#pragma once

#include "Presentation/ReliefSheetPresentation.hpp"

#include <QWidget>

#include <functional>

namespace korvane::desktop {

// The 22-point mark of a step's status: a check, a warning, a spinner or an empty ring.
class StepMark : public QWidget {
    Q_OBJECT

public:
    explicit StepMark(const ReliefRowStatus& status, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Look { done, problem, running, waiting };
    Look look_;
};

// The ring of the running phase: the share of finished steps, the bytes freed in its centre.
class ReliefProgressRing : public QWidget {
    Q_OBJECT

public:
    ReliefProgressRing(double fraction, const QString& freed, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

struct SuggestionActions {
    std::function<void(const std::string& id)> toggle;
    std::function<void(const std::vector<std::string>& projectIDs)> review;
    std::function<void(const std::string& targetID)> show;
};

QWidget* suggestionRow(const ReliefSuggestion& suggestion, bool isSelected, const SuggestionActions& actions);
QWidget* stepRow(const ReliefSheetRow& row);
QWidget* opensLastRow(const QString& title, const QString& note);
// `rerun` is disabled while `isBusy`.
QWidget* problemRow(const ReliefSheetRow& row, bool isBusy, std::function<void(const std::string& id)> rerun);
QWidget* coveredItems(const ReliefSheetRow& row);
QWidget* beforeAfter(std::uint64_t total, std::uint64_t before, std::uint64_t after, std::uint64_t freed);

} // namespace korvane::desktop
