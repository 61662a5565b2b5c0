/*
 * Builds inputs and expected values for cleanup tests: a canned Git answerer, project records with
 * generated items, a directory snapshot, a timestamp nudge and an independent fingerprint
 * calculation. Items from `eligible` or `excluded` go into `project`, which turns their relative
 * paths into folder URLs under one root. The resulting record can then go to
 * `documentedFingerprint`, which reads the live file system, so its result depends on the state of
 * the disk at the moment of the call. Comparing two `tree` results shows what changed between
 * them.
 */
#pragma once

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/Processes.hpp"
#include "korvane/testing/Results.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryHome.hpp"

#include "korvane/records/FileURL.hpp"
#include "korvane/records/GeneratedItem.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/platform/Sha256.hpp"
#include "korvane/safety/GitTrackingProviding.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cleanup_test {

using namespace korvane::testing;
using korvane::records::FileURL;

// Answers like Git for a folder outside any repository, or as the top level of
// one that tracks nothing and ignores every asked name.
class FakeGit : public korvane::safety::GitTrackingProviding {
public:
    explicit FakeGit(korvane::safety::WorkingTreeLocation location) : location_(location) {}
    // The folder asked about is ignored; every call returns the location given at construction.
    korvane::safety::WorkingTreeLocation workingTreeLocation(const FileURL&) const override { return location_; }
    std::map<std::string, std::int64_t> trackedFileCounts(const FileURL&, const std::vector<std::string>& names) const override
    {
        std::map<std::string, std::int64_t> out;
        // Each asked name gets an explicit zero, so a caller can tell "nothing tracked" from a
        // name with no entry. Repeated names collapse into one key.
        for (const auto& name : names) out[name] = 0;
        return out;
    }
    std::set<std::string> ignoredEntryNames(const FileURL&, const std::vector<std::string>& names) const override
    {
        return {names.begin(), names.end()};
    }

private:
    korvane::safety::WorkingTreeLocation location_;
};

// Leaves `exclusion` untouched, which is what sets this item apart from one made by `excluded`.
inline korvane::records::GeneratedItem eligible(const std::string& relativePath,
                                               korvane::records::GeneratedItemKind kind =
                                                   korvane::records::GeneratedItemKind::dependencies)
{
    korvane::records::GeneratedItem item;
    item.relativePath = relativePath;
    item.kind = kind;
    item.isDirectory = true;
    return item;
}

inline korvane::records::GeneratedItem excluded(const std::string& relativePath, const std::string& message)
{
    auto item = eligible(relativePath, korvane::records::GeneratedItemKind::buildOutput);
    // The code is fixed to the not-ignored case; just the message varies between callers.
    item.exclusion = korvane::records::GeneratedItemExclusion{korvane::records::GeneratedItemExclusion::Code::notIgnoredByGit,
                                                             message};
    return item;
}

inline korvane::records::ProjectRecord project(const std::string& root, std::vector<korvane::records::GeneratedItem> items,
                                              korvane::records::PackageManager manager =
                                                  korvane::records::PackageManager::npm)
{
    korvane::records::ProjectRecord record;
    record.id = korvane::records::stableIdentifier(root);
    record.repositoryName = "shop";
    record.branchName = "main";
    record.path = FileURL::directory(root);
    record.packageManager = manager;
    // Must run before `items` is moved from below. The paths keep the order of the items: root
    // "/w/shop" with item "dist" gives "/w/shop/dist".
    for (const auto& item : items) record.generatedPaths.push_back(FileURL::directory(root + "/" + item.relativePath));
    record.generatedItems = std::move(items);
    return record;
}

// Every file below `root` with its bytes, keyed by relative path; links by target.
inline std::map<std::string, std::string> tree(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        auto relative = fs::relative(it->path(), root).string();
        // The link test comes first because is_regular_file follows links, and a link to a file
        // would otherwise be recorded by its target's bytes. The iterator does not descend into
        // linked directories by default.
        if (it->is_symlink()) out[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file()) out[relative] = readFile(it->path().string());
        else out[relative] = "<dir>";
    }
    return out;
}

// Moves the modification time of `path` by one nanosecond.
inline void touchByOneNanosecond(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // The access time is passed back as read, so the modification time is the one that is altered.
    // lstat and AT_SYMLINK_NOFOLLOW both act on a link itself, not on its target.
    timespec times[2] = {info.st_atim, info.st_mtim};
    // The remainder keeps the field below 1000000000, as utimensat requires.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The fingerprint as documented: SHA-256 of id|path|mode, then per path (in path
// order) the path and its lstat kind, device:inode and seconds.nanoseconds, then its pin.
// `pinned` false gives the form of a plan stored before pins were kept.
inline std::string documentedFingerprint(const korvane::records::ProjectRecord& record, std::vector<std::string> paths,
                                         const std::string& mode, bool pinned = true)
{
    // `paths` is a by-value copy, so sorting makes the result independent of the caller's order
    // without disturbing the caller's list.
    std::sort(paths.begin(), paths.end());
    auto text = record.id + "|" + record.path.path() + "|" + mode;
    for (const auto& path : paths) {
        text += "|" + path;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            // A path that lstat cannot read still contributes its name and this marker, but no
            // kind, identity, time or pin.
            text += "|unreadable";
            continue;
        }
        // A plain folder yields "|true|false|" and a link "|false|true|", since lstat does not
        // follow links. Nanoseconds are not zero-padded: 5 seconds and 7 nanoseconds become "5.7".
        text += std::string(S_ISDIR(info.st_mode) ? "|true" : "|false") + (S_ISLNK(info.st_mode) ? "|true|" : "|false|") +
                std::to_string(korvane::platform::encodedDevice(info.st_dev)) + ":" + std::to_string(info.st_ino) + "|" +
                std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        // A plan pins each folder it can read, and its parent: device:inode:birth time, "-" for none.
        auto item = korvane::platform::entryStatusWithoutLinks(path);
        auto parent = korvane::platform::entryStatusWithoutLinks(fs::path(path).parent_path().string());
        // Without both the item and its parent the pin is left out entirely, with no marker in its
        // place.
        if (!pinned || !item || !parent) continue;
        auto identity = [](const korvane::platform::ItemIdentity& i) {
            return std::to_string(i.file.device) + ":" + std::to_string(i.file.inode) + ":" +
                   (i.birthTime ? std::to_string(*i.birthTime) : std::string("-"));
        };
        // The parent's identity precedes the item's; swapping them would change the hash.
        text += "|pin|" + identity(parent->identity) + "|" + identity(item->identity);
    }
    return korvane::platform::sha256Hex(text);
}

} // namespace cleanup_test
