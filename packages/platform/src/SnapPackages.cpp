/*
 * Lists installed snaps by reading each folder's "current" link for the revision and its snap.yaml
 * for version and type. Folders are taken in name order, and one without a usable link is skipped.
 */
#include "korvane/platform/SnapPackages.hpp"

#include "korvane/platform/DirectoryWalker.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace korvane::platform {

namespace {

std::optional<std::string> linkTarget(const std::string& path)
{
    char buffer[4096];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    // A full buffer may hold a cut target, so it is refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// A top-level "key: value" of snap.yaml, quotes removed.
std::optional<std::string> yamlValue(const std::string& line, std::string_view key)
{
    // The key must start the line and be followed by the colon, so indented keys of nested
    // sections don't match.
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != ':') return std::nullopt;
    std::string_view value(line);
    value.remove_prefix(key.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    // Quotes go only as a matching pair: '"1.2"' gives 1.2.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

} // namespace

std::vector<SnapPackage> snapPackages(const std::string& mountFolder, const std::string& filesFolder)
{
    auto names = directoryEntryNames(mountFolder);
    if (!names) return {};
    std::sort(names->begin(), names->end());
    std::vector<SnapPackage> out;
    for (const auto& name : *names) {
        if (name.empty() || name.front() == '.' || name == "bin") continue;
        auto revision = linkTarget(mountFolder + "/" + name + "/current");
        // The revision becomes part of a file name, so it must be a bare one: "x12" for "editor"
        // gives "editor_x12.snap".
        if (!revision || revision->find('/') != std::string::npos) continue;
        SnapPackage snap{.name = name, .revision = *revision, .snapFile = filesFolder + "/" + name + "_" + *revision + ".snap"};
        std::ifstream yaml(mountFolder + "/" + name + "/current/meta/snap.yaml");
        std::string line;
        // If the file can't be opened the loop doesn't run, and the snap is still listed, without
        // these details.
        while (std::getline(yaml, line)) {
            if (auto version = yamlValue(line, "version")) snap.version = version;
            else if (auto type = yamlValue(line, "type")) snap.type = *type;
        }
        out.push_back(std::move(snap));
    }
    return out;
}

} // namespace korvane::platform
