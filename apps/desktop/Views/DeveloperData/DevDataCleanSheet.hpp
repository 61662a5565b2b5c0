#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataCleaningState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane::desktop {

class KVLiveLog;

class KVButton;

// The sheet that reviews one developer-data cleaning, runs it with the tools' live log and
// reports how it ended. It draws the plan, the state and the log it is given and says what
// the user asked; the session (or whoever binds it) does the rest.
class DevDataCleanSheet : public QWidget {
    Q_OBJECT

public:
    explicit DevDataCleanSheet(DevDataCleaningPlan plan, QWidget* parent = nullptr);

    void setState(const DevDataCleaningState& state);
    // The whole log as the session keeps it; new output is added at the end and kept in view.
    void setLog(const QString& log);

    const DevDataCleaningState& state() const { return state_; }
    // Closing by Escape or the window's close is refused while a run is on.
    bool isDismissable() const { return !state_.isRunning(); }
    QPlainTextEdit* logView() const { return log_; }
    // Whether all of the log given is in the view: a flood reaches it a batch per turn.
    bool isLogShown() const;
    // The button of the footer that carries Return, if any.
    KVButton* defaultButton() const { return defaultButton_; }

signals:
    void runRequested();
    void checkAgainRequested();
    // Cancel, Done or Close.
    void dismissRequested();
    // Free Space Now, offered when the cleaning could not be recorded for a full disk.
    void freeSpaceRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* review(const DevDataCleaningState::Review& state);
    QWidget* running();
    QWidget* finished(std::uint64_t freed, const std::optional<std::string>& problem);
    QWidget* failed(const DevDataCleaningState::Failed& state);
    QWidget* footer(const std::vector<QWidget*>& trailing, QWidget* leading = nullptr);
    QWidget* logBox(QWidget* parent);

    DevDataCleaningPlan plan_;
    DevDataCleaningState state_;
    QVBoxLayout* layout_;
    QWidget* current_ = nullptr;
    QPlainTextEdit* log_;
    KVLiveLog* liveLog_;
    KVButton* defaultButton_ = nullptr;
    KVButton* cancelButton_ = nullptr;
};

} // namespace korvane::desktop
