/*
 * Keeps at most one wake session and shows it to the sheet. A wake request builds the session,
 * setSession() installs and connects it, and start and cancel are passed on to it. The getters
 * read the session live and fall back to fixed values without one, so a view can query them at any
 * time. When a run ends, the scan and the disk figures are refreshed.
 */
#include "App/WakeFeature.hpp"

#include "Controllers/DiskState.hpp"
#include "App/FeedbackFeature.hpp"
#include "Controllers/ScanController.hpp"

#include <QPointer>

namespace korvane::desktop {

WakeFeature::WakeFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      scanController_(dependencies.scanController),
      feedback_(dependencies.feedback),
      options_(std::move(dependencies.options)),
      diskState_(dependencies.diskState)
{
}

WakeFeature::~WakeFeature() = default;

void WakeFeature::wake(const records::ProjectRecord& project)
{
    // A running session keeps its sheet: replacing it would leave its command with no Stop.
    if (session_ && (session_->state().kind == WakeSession::State::Kind::running ||
                     session_->state().kind == WakeSession::State::Kind::waiting))
        return;
    auto session = WakeSession::make(project, options_);
    // Without a new session the old one is left alone: a finished session stays on the sheet and
    // no sessionChanged is sent.
    if (!session) {
        feedback_.setErrorMessage(project.repositoryName +
                                  " has no lockfile, so its dependencies can't be reinstalled automatically.");
        return;
    }
    setSession(std::move(session));
}

void WakeFeature::setSession(std::unique_ptr<WakeSession> value)
{
    // The assignment destroys the previous session, and Qt drops its connections with it. Pointers
    // obtained earlier from session() are invalid from here on, so holders must fetch the new one
    // on sessionChanged.
    session_ = std::move(value);
    if (session_) {
        // What the install put back shows at once, not at the next scan.
        QPointer<WakeFeature> self(this);
        // The handler doesn't look at how the run ended; whenever runEnded arrives, both refreshes
        // follow.
        connect(session_.get(), &WakeSession::runEnded, this, [self] {
            if (!self) return;
            self->scanController_.scan();
            self->diskState_.refresh();
        });
        connect(session_.get(), &WakeSession::stateChanged, this, &WakeFeature::stateChanged);
        connect(session_.get(), &WakeSession::logChanged, this, &WakeFeature::logChanged);
    }
    // Emitted last, so a listener that reads the getters finds the new session already connected.
    emit sessionChanged();
}

void WakeFeature::close() { setSession(nullptr); }

std::string WakeFeature::sessionID() const { return session_ ? session_->id() : std::string(); }

std::string WakeFeature::projectName() const { return session_ ? session_->projectName() : std::string(); }

safety::WakePlan WakeFeature::plan() const { return session_ ? session_->plan() : safety::WakePlan{}; }

bool WakeFeature::isExact() const { return !session_ || session_->isExact(); }

WakeSheetPresentation::State WakeFeature::state() const
{
    using K = WakeSession::State::Kind;
    using S = WakeSheetPresentation::State;
    if (!session_) return S::ready;
    // There is no default case, so compilers that check enum switches can report a new Kind left
    // out here. The return below covers a value outside the enum.
    switch (session_->state().kind) {
    case K::ready: return S::ready;
    case K::waiting: return S::waiting;
    case K::running: return S::running;
    case K::succeeded: return S::succeeded;
    case K::failed: return S::failed;
    case K::cancelled: return S::cancelled;
    }
    return S::ready;
}

std::string WakeFeature::failure() const { return session_ ? session_->state().message : std::string(); }

QString WakeFeature::log() const { return session_ ? session_->log() : QString(); }

// Without a session the right side isn't evaluated and the answer is false.
bool WakeFeature::start() { return session_ && session_->start(); }

void WakeFeature::cancel()
{
    if (session_) session_->cancel();
}

} // namespace korvane::desktop
