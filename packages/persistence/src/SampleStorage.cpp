/*
 * Keeps two kinds of measurements in the history database, byte sizes per target and daily values
 * per series and key, and reads them back from a given time on, oldest first. Both writers refuse
 * on a nearly full disk, then insert and trim in one transaction, so a failure leaves the old rows
 * as they were. Neither goes through write(), so samples never use up the reserve kept for
 * receipts.
 */
#include "korvane/persistence/SQLiteStore.hpp"

#include "Sql.hpp"

#include <algorithm>

namespace korvane::persistence {

void SQLiteStore::saveDevDataSizes(const std::map<std::string, std::uint64_t>& sizes, records::Date measuredAt,
                                   double keepingSeconds)
{
    requireRoomToSpare();
    auto& db = *database_;
    sql::inTransaction(db, [&] {
        auto insert =
            sql::prepare(db, "INSERT OR REPLACE INTO devdata_sizes (target_id, measured_at, bytes) VALUES (?, ?, ?)");
        for (const auto& [targetID, bytes] : sizes) {
            // SQLite refuses to bind to a statement that has been stepped and not reset; on the
            // first round the reset changes nothing.
            sql::reset(insert, db);
            sql::bindText(insert, 1, targetID);
            sql::bindDate(insert, 2, measuredAt);
            sql::bindInt64(insert, 3, sql::cappedByteCount(bytes));
            sql::stepDone(insert, db);
        }
        // A measurement dated ahead of the clock must not cut every target's history.
        auto remove = sql::prepare(db, "DELETE FROM devdata_sizes WHERE measured_at < ?");
        // With a clock at 900,000, a measurement dated 1,000,000 and 100,000 seconds to keep, rows
        // before 800,000 go; a row at exactly 800,000 stays.
        sql::bindDouble(remove, 1, std::min(measuredAt, records::Date::now()).unixTime() - keepingSeconds);
        sql::stepDone(remove, db);
    });
}

std::vector<DevDataSizeRecord> SQLiteStore::devDataSizes(records::Date since) const
{
    auto& db = *database_;
    auto query = sql::prepare(
        db, "SELECT target_id, measured_at, bytes FROM devdata_sizes WHERE measured_at >= ? ORDER BY measured_at");
    sql::bindDate(query, 1, since);
    std::vector<DevDataSizeRecord> out;
    // A failed step ends the loop like the last row does, so the caller gets the rows read so far
    // and no error.
    while (sql::stepRowQuietly(query))
        out.push_back({sql::columnText(query, 0), sql::columnDate(query, 1),
                       sql::byteCountFromColumn(sql::columnInt64(query, 2))});
    return out;
}

void SQLiteStore::saveDailySamples(const std::vector<DailySampleRecord>& samples, int keepingDays)
{
    // An empty list has no latest day: max_element would return end(), which must not be
    // dereferenced.
    if (samples.empty()) return;
    auto latest = std::max_element(samples.begin(), samples.end(),
                                   [](const auto& a, const auto& b) { return a.day < b.day; })
                      ->day;
    // A sample dated ahead of the clock (a clock jump) must not push the cut-off
    // past every series' real history.
    auto cutoffBase = std::min(latest, records::Date::now());
    requireRoomToSpare();
    auto& db = *database_;
    sql::inTransaction(db, [&] {
        auto insert =
            sql::prepare(db, "INSERT OR REPLACE INTO daily_samples (series, key, day, value) VALUES (?, ?, ?, ?)");
        for (const auto& sample : samples) {
            sql::reset(insert, db);
            sql::bindText(insert, 1, sample.series);
            sql::bindText(insert, 2, sample.key);
            sql::bindDate(insert, 3, sample.day);
            sql::bindInt64(insert, 4, sample.value);
            sql::stepDone(insert, db);
        }
        auto remove = sql::prepare(db, "DELETE FROM daily_samples WHERE day < ?");
        // Days count as 86,400 seconds each, so 30 days put the cut-off 2,592,000 seconds before
        // the base. It trims every series, also those absent from this batch.
        sql::bindDouble(remove, 1, cutoffBase.unixTime() + keepingDays * -86400.0);
        sql::stepDone(remove, db);
    });
}

std::vector<DailySampleRecord> SQLiteStore::dailySamples(const std::string& series, records::Date since) const
{
    auto& db = *database_;
    auto query =
        sql::prepare(db, "SELECT key, day, value FROM daily_samples WHERE series = ? AND day >= ? ORDER BY day");
    sql::bindText(query, 1, series);
    sql::bindDate(query, 2, since);
    std::vector<DailySampleRecord> out;
    while (sql::stepRowQuietly(query))
        out.push_back({series, sql::columnText(query, 0), sql::columnDate(query, 1), sql::columnInt64(query, 2)});
    return out;
}

} // namespace korvane::persistence
