/*
 * Stores scans, one cached scan payload per folder and the manifests of cleanups, and reads the
 * cached payload back. Scan data is refused on a nearly full disk, while a manifest goes through
 * write(), which may give back parts of the reserve to get it recorded.
 */
#include "korvane/persistence/SQLiteStore.hpp"

#include "Base64.hpp"
#include "Sql.hpp"

namespace korvane::persistence {

void SQLiteStore::saveScanCache(const records::FileURL& root, std::int64_t version, records::Date savedAt,
                                const std::string& payload)
{
    requireRoomToSpare();
    auto& db = *database_;
    auto insert =
        sql::prepare(db, "INSERT OR REPLACE INTO scan_cache (root, version, saved_at, payload) VALUES (?, ?, ?, ?)");
    // The path is standardized here and in scanCache() alike, so both sides must keep doing so for
    // a saved folder to be found again.
    sql::bindText(insert, 1, root.standardized().path());
    sql::bindInt64(insert, 2, version);
    sql::bindDate(insert, 3, savedAt);
    sql::bindBlob(insert, 4, payload);
    sql::stepDone(insert, db);
}

std::optional<ScanCacheRecord> SQLiteStore::scanCache(const records::FileURL& root) const
{
    auto& db = *database_;
    auto query = sql::prepare(db, "SELECT root, version, saved_at, payload FROM scan_cache WHERE root = ?");
    auto standardized = root.standardized();
    sql::bindText(query, 1, standardized.path());
    // A failed step reads as no cached scan, like a folder never saved.
    if (!sql::stepRowQuietly(query)) return std::nullopt;
    // The text column holds only the path, so whether it is a directory comes from the URL asked
    // for. The version is handed back unchecked; comparing it is left to the caller.
    return ScanCacheRecord{records::FileURL::path(sql::columnText(query, 0), standardized.isDirectory()),
                           sql::columnInt64(query, 1), sql::columnDate(query, 2), sql::columnBlob(query, 3)};
}

void SQLiteStore::save(const ScanSnapshot& scan)
{
    requireRoomToSpare();
    auto& db = *database_;
    auto insert = sql::prepare(db,
                               "INSERT OR REPLACE INTO scans (id, root, scanned_at, project_count, repository_count, "
                               "payload) VALUES (?, ?, ?, ?, ?, ?)");
    sql::bindText(insert, 1, scan.id);
    sql::bindText(insert, 2, scan.root.path());
    sql::bindDate(insert, 3, scan.scannedAt);
    sql::bindInt64(insert, 4, scan.projectCount);
    sql::bindInt64(insert, 5, scan.repositoryCount);
    // bindText() stops at the first NUL, so raw bytes could be cut short; Base64 has none. A scan
    // without a payload stores NULL.
    sql::bindOptionalText(insert, 6,
                          scan.payload ? std::optional<std::string>(base64Encoded(*scan.payload)) : std::nullopt);
    sql::stepDone(insert, db);
}

void SQLiteStore::save(const CleanupManifest& manifest)
{
    // Checked before write(), so a history from a newer version is refused with its own message
    // and no part of the reserve is given up for it.
    requireWritable();
    // On a full disk this body may run several times, so it prepares and binds its statement anew
    // on each attempt.
    write([&] {
        auto& db = *database_;
        auto insert = sql::prepare(db,
                                   "INSERT OR REPLACE INTO cleanup_manifests (id, receipt_id, project_id, created_at, "
                                   "paths_json) VALUES (?, ?, ?, ?, ?)");
        sql::bindText(insert, 1, manifest.id);
        sql::bindText(insert, 2, manifest.receiptID);
        sql::bindText(insert, 3, manifest.projectID);
        sql::bindDate(insert, 4, manifest.createdAt);
        sql::bindText(insert, 5, sql::encodeStrings(manifest.paths));
        sql::stepDone(insert, db);
    });
}

} // namespace korvane::persistence
