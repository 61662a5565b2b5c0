/*
 * Checks how scan caches, snapshots and cleanup manifests reach the database, by saving through
 * the store and then reading through the store or with plain SQL. Saving under an existing key
 * replaces the row: the folder is the key for the cache, the id for the other two. The raw queries
 * pin the stored form, which a round trip through the store alone would not reveal.
 */
#include "TestSupport.hpp"

#include "korvane/persistence/SQLiteStore.hpp"

#include <gtest/gtest.h>

using korvane::records::Date;
using korvane::records::FileURL;
using korvane::persistence::CleanupManifest;
using korvane::persistence::ScanCacheRecord;
using korvane::persistence::ScanSnapshot;
using korvane::persistence::SQLiteStore;
using namespace korvane::persistence::testing;

namespace {

class ScanStorage : public StoreTest {};

} // namespace

TEST_F(ScanStorage, TheCacheKeepsTheLastPayloadOfEachFolder)
{
    // The explicit length keeps the bytes from the NUL on: seven characters of JSON and three more
    // bytes make 10. Built from the literal alone, the string would end at the NUL.
    const std::string binary("{\"a\":1}\0\xff\x01", 10);
    store.saveScanCache(FileURL::directory("/w/projects"), 1, Date{700000000.0}, "{\"first\":true}");
    // This spelling resolves to /w/projects, so it overwrites the row above. The count of 2 below
    // proves that no third row was added.
    store.saveScanCache(FileURL::directory("/w/./other/../projects"), 2, Date{700000100.25}, binary);
    store.saveScanCache(FileURL::directory("/w/elsewhere"), 1, Date{700000000.0}, "{}");

    auto record = store.scanCache(FileURL::directory("/w/projects/."));

    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (ScanCacheRecord{FileURL::directory("/w/projects"), 2, Date{700000100.25}, binary}));
    EXPECT_EQ(rawConnection(path).execAndGet("SELECT count(*) FROM scan_cache").getInt(), 2);
    EXPECT_EQ(store.scanCache(FileURL::directory("/w/never")), std::nullopt);
}

TEST_F(ScanStorage, AnEmptyPayloadIsAZeroLengthBlob)
{
    store.saveScanCache(FileURL::directory("/w"), 1, Date{1.0}, "");

    auto db = rawConnection(path);
    // A NULL payload would turn the whole concatenation into NULL, and one stored as text would
    // start with "text", so this accepts nothing but a real empty blob.
    EXPECT_EQ(db.execAndGet("SELECT typeof(payload) || ':' || length(payload) FROM scan_cache").getString(), "blob:0");
    auto record = store.scanCache(FileURL::directory("/w"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->payload, "");
}

TEST_F(ScanStorage, SnapshotsAndManifestsAreStoredAndReplacedById)
{
    // Unlike the cache's folder key, a snapshot's root keeps its ".." as given.
    store.save(ScanSnapshot{"s1", FileURL::directory("/w/a/../b"), Date{700000000.0}, 12, 3, std::nullopt});
    store.save(ScanSnapshot{"s2", FileURL::directory("/w/c"), Date{700000001.0}, 1, 1, std::string("hi\0\xfb", 4)});
    store.save(ScanSnapshot{"s2", FileURL::directory("/w/c"), Date{700000002.0}, 5, 2, std::string("hi\0\xfb", 4)});
    store.save(CleanupManifest{"m1", "r1", "p1", Date{700000000.0}, {"/w/a/node_modules"}});
    store.save(CleanupManifest{"m1", "r1", "p1", Date{700000000.0}, {"/w/a/node_modules", "/w/a/dist"}});

    auto db = rawConnection(path);
    SQLite::Statement scans(db, "SELECT id, root, scanned_at, project_count, repository_count, "
                                "coalesce(payload, 'NULL') FROM scans ORDER BY id");
    std::vector<std::string> rows;
    while (scans.executeStep()) {
        rows.push_back(scans.getColumn(0).getString() + " " + scans.getColumn(1).getString() + " " +
                       std::to_string(scans.getColumn(2).getInt64()) + " " + scans.getColumn(3).getString() + " " +
                       scans.getColumn(4).getString() + " " + scans.getColumn(5).getString());
    }
    // Date's braces count from the start of 2001 while the column holds Unix time, so 700000000 +
    // 978307200 gives 1678307200. The payload is stored as Base64 text: the bytes 68 69 00 fb
    // become "aGkA+w==", so the NUL and the non-UTF-8 byte survive.
    EXPECT_EQ(rows, (std::vector<std::string>{"s1 /w/a/../b 1678307200 12 3 NULL", "s2 /w/c 1678307202 5 2 aGkA+w=="}));
    SQLite::Statement manifests(db, "SELECT id, receipt_id, project_id, created_at, paths_json FROM cleanup_manifests");
    ASSERT_TRUE(manifests.executeStep());
    EXPECT_EQ(manifests.getColumn(4).getString(), "[\"/w/a/node_modules\",\"/w/a/dist\"]");
    EXPECT_DOUBLE_EQ(manifests.getColumn(3).getDouble(), 1678307200.0);
    // No second row may follow: the second save of "m1" replaced the first, along with its shorter
    // path list.
    EXPECT_FALSE(manifests.executeStep());
}
