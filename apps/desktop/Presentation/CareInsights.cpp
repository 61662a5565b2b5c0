/*
 * Turns one snapshot of disk, Docker, growth, plan and receipt data into the rows Smart Care
 * shows, and hides those the user dismissed lately. CareInsights::make fixes the order of the rows
 * and asks a helper for most observations; a helper gives back nothing when its data is missing or
 * below its threshold. What counts as an Autopilot prune or as recovered space is left to
 * CareRecovery. A row's id is also the key CareDismissals looks up, so it has to keep its spelling
 * for an earlier dismissal to go on matching.
 */
#include "Presentation/CareInsights.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/Forecast.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korvane::desktop {

namespace {

using Kind = CareInsight::Kind;
using Action = CareInsight::Action;

// The whole part of a double as a byte count; negative as 0.
std::uint64_t wholeBytes(double value)
{
    // Negated so that NaN, which is not greater than 0 either, gives 0 instead of reaching the
    // cast.
    if (!(value > 0)) return 0;
    // As a double the literal rounds up to 2^64, one more than the type can hold. Casting a value
    // that large is undefined behaviour, so it is capped first.
    if (value >= 18'446'744'073'709'551'615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

std::optional<CareInsight> diskFilling(const CareInputs& inputs)
{
    // Both forecast calls get the same 14, so the days in the title and the daily loss in the
    // detail rest on the same setting.
    auto days = Forecast::daysUntilFull(inputs.free, 14);
    if (!days || *days > 30) return std::nullopt;
    auto slope = Forecast::slopePerDay(inputs.free, 14);
    // The empty test protects back() below, which is the newest point because free is ordered
    // oldest first.
    if (!slope || inputs.free.empty()) return std::nullopt;
    CareInsight insight;
    insight.id = "disk-filling";
    insight.kind = Kind::diskFilling;
    // A forecast of 0 days takes the second wording; 1 gives "in 1 day" and 12 gives "in 12 days".
    insight.title = *days >= 1 ? "Your disk is full in " + std::to_string(*days) + " day" + (*days == 1 ? "" : "s") +
                                     " at this pace"
                               : std::string("Your disk is full at this pace today");
    // Shrinking space has a negative slope, so it is negated: -2,000,000,000 is written as
    // 2,000,000,000 bytes a day.
    insight.detail = "Free space shrinks about " + byteText(wholeBytes(-*slope)) + " a day";
    insight.size = byteText(wholeBytes(inputs.free.back().value)) + " left";
    insight.actionTitle = "Free Space";
    insight.action = Action{Action::FreeSpace{}};
    return insight;
}

// Compares the newest cache reading with the one before it and speaks up only when the newest is
// from today, so yesterday's growth is not repeated as news.
std::optional<CareInsight> dockerCache(const CareInputs& inputs)
{
    // Sorted on a copy, since the inputs are const and dockerCache, unlike free, promises no
    // order.
    auto points = inputs.dockerCache;
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    if (points.size() < 2) return std::nullopt;
    const auto& last = points.back();
    const auto& before = points[points.size() - 2];
    if (!inputs.calendar.isSameDay(last.date, inputs.now)) return std::nullopt;
    // Readings of 2,000,000,000 and then 2,600,000,000 differ by 600,000,000 and pass; a shrinking
    // cache gives a negative difference and does not.
    if (!(last.value - before.value >= CareInsights::dockerGrowthThreshold)) return std::nullopt;
    CareInsight insight;
    insight.id = "docker-cache";
    insight.kind = Kind::dockerCacheGrew;
    insight.title = "Docker build cache grew";
    insight.detail = "Today, since " + inputs.calendar.weekdayName(before.date);
    insight.size = "+" + byteText(wholeBytes(last.value - before.value));
    insight.actionTitle = "Show";
    insight.action = Action{Action::Plan{CarePlanAction{CarePlanAction::Docker{}}}};
    return insight;
}

// Gives one row per target, at most three, with the largest gain first. Each id carries the
// target's own id, so dismissing one target leaves the others visible.
std::vector<CareInsight> growth(const CareInputs& inputs)
{
    std::vector<std::pair<std::string, std::int64_t>> grown;
    for (const auto& [id, bytes] : inputs.growth)
        if (bytes >= CareInsights::growthThreshold) grown.emplace_back(id, bytes);
    // Equal growth is ordered by id, so the three shown never change between two reads.
    std::sort(grown.begin(), grown.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<CareInsight> result;
    for (std::size_t i = 0; i < grown.size() && i < 3; ++i) {
        const auto& [id, bytes] = grown[i];
        // A target without a display name is shown under its id rather than dropped.
        auto name = inputs.names.find(id);
        CareInsight insight;
        insight.id = "grew-" + id;
        insight.kind = Kind::developerDataGrew;
        insight.title = (name != inputs.names.end() ? name->second : id) + " grew this week";
        insight.detail = "Developer Data";
        // The cast cannot wrap: whatever got into grown is at least growthThreshold, which is
        // positive.
        insight.size = "+" + byteText(static_cast<std::uint64_t>(bytes));
        insight.actionTitle = "Show";
        insight.action = Action{Action::Plan{CarePlanAction{CarePlanAction::ShowDeveloperData{id}}}};
        result.push_back(insight);
    }
    return result;
}

} // namespace

std::vector<CareInsight> CareInsights::make(const CareInputs& inputs)
{
    std::vector<CareInsight> result;
    if (auto insight = diskFilling(inputs)) result.push_back(*insight);
    if (inputs.readyBytes >= readyThreshold) {
        CareInsight insight;
        insight.id = "ready";
        insight.kind = Kind::readyToClean;
        insight.title = "Safe to clean whenever you like";
        insight.detail = "Caches, old builds and Docker leftovers that rebuild by themselves";
        insight.size = byteText(inputs.readyBytes);
        insight.actionTitle = "Review";
        insight.action = Action{Action::MyComputer{}};
        result.push_back(insight);
    }
    if (auto insight = dockerCache(inputs)) result.push_back(*insight);
    for (auto& insight : growth(inputs)) result.push_back(std::move(insight));

    struct PlanRowRule {
        const char* id;
        Kind kind;
        const char* actionTitle;
    };
    static constexpr PlanRowRule planRows[] = {
        {"projects-idle", Kind::idleProjects, "Review"},
        {"apps-leftovers", Kind::leftovers, "Show"},
        {"apps-installers", Kind::installers, "Show"},
    };
    // The table sets the order of these rows, however the plan itself is sorted. A rule whose id
    // the plan lacks adds nothing, and no minimum size applies here.
    for (const auto& rule : planRows) {
        auto item = std::find_if(inputs.plan.begin(), inputs.plan.end(), [&](const auto& row) { return row.id == rule.id; });
        if (item == inputs.plan.end()) continue;
        CareInsight insight;
        insight.id = item->id;
        insight.kind = rule.kind;
        insight.title = item->title;
        insight.detail = item->detail;
        insight.size = byteText(item->bytes);
        insight.actionTitle = rule.actionTitle;
        insight.action = Action{Action::Plan{CarePlanAction{CarePlanAction::PlanItem{item->id}}}};
        result.push_back(insight);
    }
    if (auto insight = autopilotRun(inputs)) result.push_back(*insight);
    return result;
}

// Sums up a week of Autopilot prunes in a single row. Prunes that freed 0 bytes are left out, so
// they neither bring up the row nor add a repository name to it.
std::optional<CareInsight> CareInsights::autopilotRun(const CareInputs& inputs)
{
    std::vector<records::CleanupReceipt> recent;
    // The look-back is 604,800 seconds, seven days of 24 hours and not calendar days; a receipt
    // exactly that old still counts.
    const auto since = inputs.now.addingTimeInterval(-autopilotLookBack);
    for (const auto& receipt : inputs.receipts)
        if (CareRecovery::isAutopilotPrune(receipt) && receipt.createdAt >= since &&
            CareRecovery::countsAsRecovered(receipt) && receipt.estimatedBytes != 0)
            recent.push_back(receipt);
    if (recent.empty()) return std::nullopt;

    // max_element gives the end iterator for an empty range, which must not be dereferenced; the
    // return above rules that out.
    auto latest = std::max_element(recent.begin(), recent.end(),
                                   [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; })
                      ->createdAt;
    // The set drops repeats and sorts, so three prunes of one repository name it once and the
    // order of the receipts does not change the title.
    std::set<std::string> names;
    for (const auto& receipt : recent)
        if (receipt.repositoryName && !receipt.repositoryName->empty()) names.insert(*receipt.repositoryName);

    CareInsight insight;
    insight.id = "autopilot";
    insight.kind = Kind::autopilot;
    if (names.empty()) {
        insight.title = "Autopilot pruned caches";
    } else {
        insight.title = "Autopilot pruned ";
        int taken = 0;
        // taken is read before it is raised: at 0 no comma is written, and at 3 the loop ends.
        // Repositories a, b, c and d give "Autopilot pruned a, b, c".
        for (const auto& name : names) {
            if (taken == 3) break;
            insight.title += (taken++ ? ", " : "") + name;
        }
    }
    insight.detail = korvaneActivity(latest);
    insight.size = "\u2212" + byteText(CareRecovery::recoveredBytes(recent));
    insight.actionTitle = "Show";
    insight.action = Action{Action::Activity{}};
    return insight;
}

// Keeps the order of the insights. A dismissed one comes back as soon as its dismissal is a full
// period old, the boundary included.
std::vector<CareInsight> CareDismissals::visible(const std::vector<CareInsight>& insights,
                                                 const std::map<std::string, records::Date>& dismissed, records::Date now)
{
    std::vector<CareInsight> result;
    for (const auto& insight : insights) {
        auto found = dismissed.find(insight.id);
        if (found == dismissed.end() || now.timeIntervalSince(found->second) >= period) result.push_back(insight);
    }
    return result;
}

// Returns a new map and leaves the one passed in alone, so the caller has to keep the result for
// the dismissal to last.
std::map<std::string, records::Date> CareDismissals::dismissing(const std::string& id,
                                                               const std::map<std::string, records::Date>& dismissed,
                                                               records::Date now)
{
    std::map<std::string, records::Date> result;
    // The opposite of the test in visible: entries that no longer hide anything are left behind,
    // which keeps old ids from piling up.
    for (const auto& [key, date] : dismissed)
        if (now.timeIntervalSince(date) < period) result.emplace(key, date);
    // Assigned after the copy because emplace would not replace an existing date. Dismissing the
    // same id again therefore restarts its week.
    result[id] = now;
    return result;
}

} // namespace korvane::desktop
