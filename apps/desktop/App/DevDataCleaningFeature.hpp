#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QString>

#include "Presentation/CleanupToast.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataCleaningState.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

class DevDataCleaningSession;
class HistoryStore;
class ReliefFeature;

// The clean sheet of developer data: its one session, from review through the in-use check to the
// run and its receipt. Main thread only.
class DevDataCleaningFeature final : public QObject {
    Q_OBJECT

public:
    // What lives in other areas of the application.
    struct Hooks {
        std::function<void(std::string text)> announce;
        std::function<void(std::optional<CleanupToast> toast)> showToast;
    };

    struct Dependencies {
        ReliefFeature& relief;
        HistoryStore& history;
        Hooks hooks;
    };

    explicit DevDataCleaningFeature(Dependencies dependencies, QObject* parent = nullptr);
    ~DevDataCleaningFeature() override;

    // Opens the session for `plan`, in review, checking what's running; ignored while a session
    // runs.
    void review(const DevDataCleaningPlan& plan);
    DevDataCleaningSession* session() const { return session_.get(); }
    // The sheet closes with nothing; notifies on every assignment. Ignored while it runs.
    void close();
    // The sheet makes way for Free Space Now, whose Trash emptying frees room without a receipt.
    void freeSpaceNow();
    // Check Again: the in-use check once more, off the main thread; the session takes the verdict
    // only while it is still the one shown and still in review.
    void checkAgain();
    // Whether the sheet's cleaning runs now.
    bool isCleaning() const;
    // What the sheet shows of the session open now, and its Run; none open: no sheet.
    // The log and the state's texts come from the tools: views show them as plain text.
    std::optional<std::string> sessionID() const;
    std::optional<DevDataCleaningPlan> plan() const;
    DevDataCleaningState state() const;
    QString log() const;
    // Starts the open session from a review without a blocking reason; answers whether it started.
    bool run();

    // Ends the sheet's session together with `others` (the running steps' sessions), as the
    // application closes.
    void endSessions(std::vector<DevDataCleaningSession*> others);

signals:
    void sessionChanged();
    void stateChanged();
    void logChanged();

private:
    ReliefFeature& relief_;
    HistoryStore& history_;
    Hooks hooks_;
    std::unique_ptr<DevDataCleaningSession> session_;
};

} // namespace korvane::desktop
