/*
 * Turns disk alerts into desktop notifications and the user's response back into an action. An
 * alert's category decides its buttons, and post sends the request and remembers the id the server
 * returns with that category. When the server reports a click, the id is looked up and the key is
 * checked against what that category offers before the handler runs. A close report forgets the
 * id. Server callbacks hold a weak token, so a late one does nothing after the notifier is gone.
 */
#include "Controllers/SystemNotifier.hpp"

#include "Models/QtText.hpp"

#include <algorithm>

namespace korvane::desktop {

namespace {

// A server that never reports closing would otherwise make the list grow for the whole run.
constexpr std::size_t rememberedLimit = 64;

bool isUrgent(const DiskAlert& alert)
{
    return alert.level == advisor::DiskLevel::critical || alert.level == advisor::DiskLevel::emergency;
}

// Must agree with the buttons that request adds for each category: a button added there but not
// here would be shown, yet its click would be dropped.
bool offers(std::string_view kind, SystemNotifier::Action action)
{
    using Action = SystemNotifier::Action;
    if (kind == SystemNotifier::cleanupReadyCategory) return action == Action::cleanUp;
    if (kind == SystemNotifier::diskWarningCategory) return action == Action::freeSpace || action == Action::snooze;
    return false;
}

} // namespace

std::string_view SystemNotifier::rawValue(Action action)
{
    switch (action) {
    case Action::freeSpace: return "korvane.free";
    case Action::snooze: return "korvane.snooze";
    case Action::cleanUp: return "korvane.cleanup";
    }
    return "";
}

// The inverse of rawValue, found by trying each candidate. An action left out of this list could
// be sent as a button but not recognised when its key comes back.
std::optional<SystemNotifier::Action> SystemNotifier::action(std::string_view raw)
{
    for (const Action candidate : {Action::freeSpace, Action::snooze, Action::cleanUp}) {
        if (rawValue(candidate) == raw) return candidate;
    }
    return std::nullopt;
}

std::string_view SystemNotifier::title(Action action)
{
    switch (action) {
    case Action::freeSpace: return "Free Space\u2026";
    case Action::snooze: return "Snooze 2 h";
    case Action::cleanUp: return "Clean Up\u2026";
    }
    return "";
}

bool SystemNotifier::opensApplication(Action action)
{
    return action != Action::snooze;
}

std::string_view SystemNotifier::category(const DiskAlert& alert)
{
    if (alert.isCleanupReady) return cleanupReadyCategory;
    if (alert.isWarning) return diskWarningCategory;
    return diskReportCategory;
}

NotificationRequest SystemNotifier::request(const DiskAlert& alert, std::uint32_t replacesID)
{
    NotificationRequest request;
    request.replacesID = replacesID;
    request.summary = QString::fromStdString(alert.title);
    request.body = QString::fromStdString(alert.body);
    const std::string_view kind = category(alert);
    request.category = q(kind);
    // Every kind opens something on a click of its body.
    request.actions << q(defaultActionKey) << QString();
    // The actions form a flat list of key followed by label, so both must be appended together.
    const auto add = [&request](Action action) { request.actions << q(rawValue(action)) << q(title(action)); };
    if (kind == cleanupReadyCategory) {
        add(Action::cleanUp);
    } else if (kind == diskWarningCategory) {
        add(Action::freeSpace);
        add(Action::snooze);
    }
    // The level counts only for disk warnings; a cleanup-ready alert at the critical level still
    // gets 1.
    request.urgency = kind == diskWarningCategory && isUrgent(alert) ? 2 : 1;
    return request;
}

SystemNotifier::SystemNotifier(std::shared_ptr<NotificationServer> server)
    : server_(std::move(server)), alive_(std::make_shared<bool>(true))
{
    // The server is shared and may outlive this object, so the handlers test the token before they
    // touch any member.
    std::weak_ptr<bool> alive = alive_;
    server_->setOnActionInvoked([this, alive](std::uint32_t id, const QString& key) {
        if (alive.lock()) actionInvoked(id, key);
    });
    server_->setOnClosed([this, alive](std::uint32_t id, std::uint32_t) {
        if (alive.lock()) closed(id);
    });
}

SystemNotifier::~SystemNotifier()
{
    server_->setOnActionInvoked({});
    server_->setOnClosed({});
}

void SystemNotifier::authorization(std::function<void(NotificationAuthorization)> done)
{
    server_->isAvailable([done = std::move(done)](std::optional<bool> available) {
        // No answer from the server counts as denied here, whereas requestPermission passes the
        // missing answer on.
        done(available.value_or(false) ? NotificationAuthorization::authorized : NotificationAuthorization::denied);
    });
}

void SystemNotifier::requestPermission(std::function<void(std::optional<bool>)> done)
{
    server_->isAvailable(std::move(done));
}

void SystemNotifier::post(const DiskAlert& alert, std::function<void()> done)
{
    const std::string_view kind = category(alert);
    const bool isWarning = kind == diskWarningCategory;
    // One disk warning on screen at a time: a new one updates it rather than piling up.
    const std::uint32_t replaces = isWarning ? shownWarning_.value_or(0) : 0;
    std::weak_ptr<bool> alive = alive_;
    // The callback and posted_ keep kind as a view, which holds because it refers to a static
    // category constant and not to text owned by the alert.
    server_->notify(request(alert, replaces), [this, alive, kind, isWarning, done = std::move(done)](
                                                  std::optional<std::uint32_t> id) {
        if (alive.lock() && id) {
            remember(*id, kind);
            if (isWarning) shownWarning_ = *id;
        }
        // Runs even when no id came back or the notifier is gone, so the caller isn't left
        // waiting.
        if (done) done();
    });
}

void SystemNotifier::setOnAction(std::function<void(std::optional<Action>)> onAction)
{
    onAction_ = std::move(onAction);
}

void SystemNotifier::remember(std::uint32_t id, std::string_view kind)
{
    // Only a new id joins the order. A warning updated under its old id keeps its place, so the
    // queue holds no duplicates.
    if (posted_.insert_or_assign(id, kind).second) postedOrder_.push_back(id);
    // The 65th id pushes out the oldest, and a later click on that notification is ignored.
    while (postedOrder_.size() > rememberedLimit) {
        posted_.erase(postedOrder_.front());
        postedOrder_.pop_front();
    }
}

void SystemNotifier::actionInvoked(std::uint32_t id, const QString& key)
{
    const auto found = posted_.find(id);
    if (found == posted_.end()) return;
    const std::string raw = key.toStdString();

    std::optional<Action> chosen = action(raw);
    // A snooze key for a cleanup-ready notification, for example, stops here.
    if (chosen && !offers(found->second, *chosen)) return;
    if (!chosen) {
        // Only a click on the body stands for no button; a key we never offered is not the user's choice.
        if (raw != defaultActionKey) return;
        if (found->second == cleanupReadyCategory) chosen = Action::cleanUp;
    }
    if (onAction_) {
        // Called through a copy, so a handler that calls setOnAction doesn't destroy the function
        // that is running.
        const auto handler = onAction_;
        handler(chosen);
    }
}

void SystemNotifier::closed(std::uint32_t id)
{
    if (posted_.erase(id) > 0) std::erase(postedOrder_, id);
    // With the id cleared, the next warning is posted as a new notification instead of replacing a
    // closed one.
    if (shownWarning_ == id) shownWarning_.reset();
}

} // namespace korvane::desktop
