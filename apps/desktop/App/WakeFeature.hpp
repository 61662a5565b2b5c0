#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QString>

#include "Controllers/WakeSession.hpp"

#include "Presentation/WorktreeScreenTexts.hpp"

#include "korvane/records/ProjectRecord.hpp"

#include <functional>
#include <memory>
#include <string>

namespace korvane::desktop {

class FeedbackFeature;
class DiskState;
class ScanController;

// The wake sheet of a project: its one session, which reinstalls the dependencies a cleanup took
// away, and the rescan once it ran. Main thread only.
class WakeFeature final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        ScanController& scanController;
        // Read again after a wake put dependencies back.
        DiskState& diskState;
        FeedbackFeature& feedback;
        WakeOptions options;
    };

    explicit WakeFeature(Dependencies dependencies, QObject* parent = nullptr);
    ~WakeFeature() override;

    // Opens the sheet for a project; refused while a wake runs.
    void wake(const records::ProjectRecord& project);
    WakeSession* session() const { return session_.get(); }
    // The sheet closes with nothing; notifies on every assignment.
    void close();
    // What the sheet shows of its session, and its buttons; the empty id and the ready state
    // while there is none.
    std::string sessionID() const;
    std::string projectName() const;
    safety::WakePlan plan() const;
    // False while the sheet offers the plain install of a project without a lockfile.
    bool isExact() const;
    WakeSheetPresentation::State state() const;
    // For the failed state: the sentence shown to the user.
    std::string failure() const;
    QString log() const;
    // Starts or restarts the command; refused (false) as the session refuses it.
    bool start();
    void cancel();

signals:
    void sessionChanged();
    // The open session's state or log changed.
    void stateChanged();
    void logChanged();

private:
    void setSession(std::unique_ptr<WakeSession> value);

    ScanController& scanController_;
    FeedbackFeature& feedback_;
    WakeOptions options_;
    DiskState& diskState_;
    std::unique_ptr<WakeSession> session_;
};

} // namespace korvane::desktop
