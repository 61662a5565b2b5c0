/*
 * Builds issue records that convert to and from JSON, and a set of folder paths that a scan leaves
 * out. Both standardize a URL before using it, so different spellings of one place give the same
 * id or the same lookup key. The skip set is filled once, in the constructor, and shouldSkip then
 * tests exact membership.
 */
#include "korvane/records/ScanIssue.hpp"
#include "korvane/records/ScanSkipList.hpp"

namespace korvane::records {

using json::Json;

ScanIssue::ScanIssue(const FileURL& path, Kind kind, std::string message)
    : path_(path.standardized()), kind_(kind), message_(std::move(message))
{
    // Uses the standardized member, not the argument, so staleWorktree with /work/app/../lib gives
    // staleWorktree:/work/lib.
    id_ = std::string(rawValue(kind_)) + ":" + path_.path();
}

Json ScanIssue::toJSON() const
{
    return Json{{"id", id_}, {"path", json::encodeURL(path_)}, {"kind", rawValue(kind_)}, {"message", message_}};
}

ScanIssue ScanIssue::fromJSON(const Json& value)
{
    FileURL path = json::decodeURL(json::require(value, "path"));
    std::string message = json::decodeString(json::require(value, "message"));
    Kind kind = Kind::unreadable;
    // A missing kind stays unreadable, while an unknown one throws. A stored id is not read,
    // because the constructor derives it again.
    if (const Json* raw = json::optional(value, "kind")) kind = json::decodeRaw<Kind>(*raw, fromRawValue<Kind>);
    return ScanIssue(path, kind, std::move(message));
}

namespace {

std::vector<std::string> components(const FileURL& url)
{
    auto all = url.standardized().pathComponents();
    std::vector<std::string> out;
    out.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i == 0 || all[i] != "/") out.push_back(all[i]);
    return out;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A file name cannot hold a NUL, so it keeps the borders between components; without it
        // ab, c and a, bc would share a key.
        if (i) out.push_back('\0');
        out += parts[i];
    }
    return out;
}

} // namespace

std::vector<FileURL> ScanSkipList::candidateFolders(const FileURL& home, const FileURL& dataHome)
{
    return {
        home.appending("Library", true),
        home.appending(".Trash", true),
        FileURL::directory("/System"),
        FileURL::directory("/Library"),
        FileURL::directory("/private"),
        FileURL::directory("/usr"),
        FileURL::directory("/bin"),
        FileURL::directory("/sbin"),
        FileURL::directory("/Volumes"),
        FileURL::directory("/proc"),
        FileURL::directory("/sys"),
        FileURL::directory("/dev"),
        FileURL::directory("/run"),
        FileURL::directory("/boot"),
        dataHome.appending("Trash", true),
    };
}

ScanSkipList::ScanSkipList(const FileURL& scanRoot, const FileURL& home, const FileURL& dataHome)
{
    const auto root = components(scanRoot);
    for (const auto& candidate : candidateFolders(home, dataHome)) {
        auto parts = components(candidate);
        // The size test must come first, or std::equal would read past a shorter root. For root
        // /Volumes/External/code the candidate /Volumes is a prefix, so it is not added and the
        // root stays reachable.
        bool rootInside = root.size() >= parts.size() && std::equal(parts.begin(), parts.end(), root.begin());
        if (!rootInside) skippedPaths_.insert(joined(parts));
    }
}

ScanSkipList::ScanSkipList(const FileURL& scanRoot, const FileURL& home)
    : ScanSkipList(scanRoot, home, home.appending(".local/share", true))
{
}

bool ScanSkipList::shouldSkip(const FileURL& url) const
{
    return skippedPaths_.count(joined(components(url))) > 0;
}

} // namespace korvane::records
