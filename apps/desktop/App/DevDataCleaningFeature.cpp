// The clean sheet's one session, and what follows its end.
#include "App/DevDataCleaningFeature.hpp"

#include "App/ReliefFeature.hpp"
#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>

namespace korvane::desktop {

DevDataCleaningFeature::DevDataCleaningFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      relief_(dependencies.relief),
      history_(dependencies.history),
      hooks_(std::move(dependencies.hooks))
{
}

// Takes the same way out as the application's close, with no other sessions. With no session open
// the list stays empty and endRuns is not called.
DevDataCleaningFeature::~DevDataCleaningFeature() { endSessions({}); }

// Puts the sheet's own session ahead of the others and ends them all in one endRuns call. The list
// holds plain pointers, so session_ is reset only after that call. The other sessions stay with
// their owners, and sessionChanged is not emitted here.
void DevDataCleaningFeature::endSessions(std::vector<DevDataCleaningSession*> others)
{
    if (session_) others.insert(others.begin(), session_.get());
    if (!others.empty()) DevDataCleaningSession::endRuns(others);
    session_.reset();
}

bool DevDataCleaningFeature::isCleaning() const { return session_ && session_->state().isRunning(); }

std::optional<std::string> DevDataCleaningFeature::sessionID() const
{
    if (!session_) return std::nullopt;
    return session_->id();
}

std::optional<DevDataCleaningPlan> DevDataCleaningFeature::plan() const
{
    if (!session_) return std::nullopt;
    return session_->plan();
}

DevDataCleaningState DevDataCleaningFeature::state() const
{
    return session_ ? session_->state() : DevDataCleaningState{};
}

QString DevDataCleaningFeature::log() const { return session_ ? session_->log() : QString(); }

bool DevDataCleaningFeature::run() { return session_ && session_->run(); }

void DevDataCleaningFeature::review(const DevDataCleaningPlan& plan)
{
    if (isCleaning()) return;

    auto environment = relief_.sessionEnvironment();
    // The sheet's run asks the same gate as every other cleaning, for the plan's tool.
    environment.gate = relief_.toolGate();
    environment.tool = cleaningTool(plan);
    auto session = std::make_unique<DevDataCleaningSession>(plan, std::nullopt, std::move(environment));
    // The check starts before the signals are connected below. A change emitted during this call
    // is not forwarded, and views catch up when sessionChanged makes them read the state.
    session->checkInUse();

    QPointer<DevDataCleaningFeature> self(this);
    session->onFinished = [self](DevDataCleaningSession& ended) {
        if (!self) return;
        const auto plan = ended.plan();
        self->relief_.developerDataCleaningFinished(plan);
        // Relief has been told of the end by now, whatever the outcome. Only a Finished state
        // carries freed bytes, so any other end is neither announced nor given a toast.
        const auto* finished = std::get_if<DevDataCleaningState::Finished>(&ended.state().value);
        if (!finished) return;
        const auto bytes = byteText(finished->freedBytes);
        if (plan.trashItems.empty()) {
            self->hooks_.announce("Freed " + bytes + " from " + plan.name + ".");
            return;
        }
        self->hooks_.announce("Moved " + bytes + " of " + plan.name + " to the Trash.");
        // The receipt's id is copied into the callback because the ended session may be gone once
        // the receipts are reloaded. Without an id, or with no receipt matching it, the toast is
        // built from an empty list.
        self->history_.reloadReceipts([self, receiptID = ended.receiptID()] {
            if (!self) return;
            std::vector<records::CleanupReceipt> matching;
            if (receiptID)
                for (const auto& receipt : self->history_.receipts())
                    if (receipt.id == *receiptID) matching.push_back(receipt);
            self->hooks_.showToast(CleanupToast::moved(matching));
        });
    };
    connect(session.get(), &DevDataCleaningSession::stateChanged, this, &DevDataCleaningFeature::stateChanged);
    connect(session.get(), &DevDataCleaningSession::logChanged, this, &DevDataCleaningFeature::logChanged);
    // This destroys the session held before. The isCleaning check at the top ensures that one was
    // not running.
    session_ = std::move(session);
    emit sessionChanged();
}

void DevDataCleaningFeature::close()
{
    // A running cleaning is never dropped: it would end without its receipt or its result.
    if (isCleaning()) return;
    session_.reset();
    emit sessionChanged();
}

void DevDataCleaningFeature::freeSpaceNow()
{
    if (isCleaning()) return;
    close();
    relief_.openRelief();
}

void DevDataCleaningFeature::checkAgain()
{
    if (session_) session_->checkInUse();
}

} // namespace korvane::desktop
