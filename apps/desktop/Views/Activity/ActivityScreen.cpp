#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/Activity/ActivityView.hpp"

namespace korvane::desktop {

QWidget* makeActivityScreen(AppModel& model, QWidget* parent)
{
    auto* activity = new ActivityView(SystemClock::shared(), ActivityCalendar{}, model.home().path(), parent);
    auto& history = model.history();
    auto feed = [activity, &history] { activity->setReceipts(history.receipts()); };
    QObject::connect(&history, &HistoryStore::receiptsChanged, activity, feed);
    feed();
    return activity;
}

} // namespace korvane::desktop
