#pragma once

#include "Controllers/DiskNotifying.hpp"
#include "Presentation/NotificationAction.hpp"
#include "Services/NotificationServer.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::desktop {

// The application's only link to the desktop's notifications: posts each alert with the actions of its
// category and turns the user's choice back into an action for the model.
class SystemNotifier final : public DiskNotifying {
public:
    using Action = NotificationAction;

    static constexpr std::string_view cleanupReadyCategory = "korvane.cleanup-ready";
    static constexpr std::string_view diskWarningCategory = "korvane.disk-warning";
    static constexpr std::string_view diskReportCategory = "korvane.disk-report";
    // The key the server sends for a click on the notification's body.
    static constexpr std::string_view defaultActionKey = "default";

    static std::string_view rawValue(Action action);
    static std::optional<Action> action(std::string_view rawValue);
    static std::string_view title(Action action);
    // Free Space… and Clean Up… bring the application to the front; Snooze is handled in the background.
    static bool opensApplication(Action action);

    static std::string_view category(const DiskAlert& alert);
    // What is sent for an alert; `replacesID` is the id of a shown warning it updates, else 0.
    static NotificationRequest request(const DiskAlert& alert, std::uint32_t replacesID);

    explicit SystemNotifier(std::shared_ptr<NotificationServer> server);
    ~SystemNotifier() override;
    SystemNotifier(const SystemNotifier&) = delete;
    SystemNotifier& operator=(const SystemNotifier&) = delete;

    void authorization(std::function<void(NotificationAuthorization)> done) override;
    void requestPermission(std::function<void(std::optional<bool>)> done) override;
    void post(const DiskAlert& alert, std::function<void()> done) override;

    // The model's response handler; an absent action is a click on the body of a warning or a report.
    void setOnAction(std::function<void(std::optional<Action>)> onAction);

    // The id of the disk warning on screen, which the next warning updates.
    std::optional<std::uint32_t> shownWarningID() const { return shownWarning_; }

private:
    void actionInvoked(std::uint32_t id, const QString& key);
    void closed(std::uint32_t id);
    void remember(std::uint32_t id, std::string_view category);

    std::shared_ptr<NotificationServer> server_;
    std::shared_ptr<bool> alive_;
    std::function<void(std::optional<Action>)> onAction_;
    // Category of each notification of ours still known to be shown, so a click on its body maps
    // by category, and other programs' notifications are left alone.
    std::map<std::uint32_t, std::string_view> posted_;
    std::deque<std::uint32_t> postedOrder_;
    std::optional<std::uint32_t> shownWarning_;
};

} // namespace korvane::desktop
