#include "korvane/platform/FlatpakInstallation.hpp"

#include "TextFile.hpp"

#include "korvane/platform/DesktopEntry.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace korvane::platform {

namespace {

bool isDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> sortedVisibleNames(const std::string& folder)
{
    auto names = directoryEntryNames(folder);
    if (!names) return {};
    std::vector<std::string> out;
    for (auto& name : *names)
        if (!name.empty() && name.front() != '.') out.push_back(std::move(name));
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> exportedName(const FlatpakApp& app)
{
    const std::string file = app.id + ".desktop";
    for (const auto& path : {app.installation + "/exports/share/applications/" + file,
                             app.deployFolder + "/export/share/applications/" + file})
        if (auto entry = readDesktopEntry(path, file); entry && !entry->name.empty()) return entry->name;
    return std::nullopt;
}

std::optional<std::string> shippedVersion(const FlatpakApp& app)
{
    const std::string share = app.deployFolder + "/files/share/";
    for (const auto& path : {share + "metainfo/" + app.id + ".metainfo.xml", share + "metainfo/" + app.id + ".appdata.xml",
                             share + "appdata/" + app.id + ".appdata.xml"})
        if (auto xml = readTextFile(path))
            if (auto version = appStreamReleaseVersion(*xml)) return version;
    return std::nullopt;
}

} // namespace

std::optional<std::string> appStreamReleaseVersion(const std::string& xml)
{
    std::size_t at = 0;
    while ((at = xml.find("<release", at)) != std::string::npos) {
        at += 8;
        if (at >= xml.size() || (xml[at] != ' ' && xml[at] != '\t' && xml[at] != '\n' && xml[at] != '\r')) continue;
        auto close = xml.find('>', at);
        std::string_view tag(xml.data() + at, (close == std::string::npos ? xml.size() : close) - at);
        for (std::size_t key = tag.find("version="); key != std::string_view::npos; key = tag.find("version=", key + 1)) {
            if (key > 0 && tag[key - 1] != ' ' && tag[key - 1] != '\t' && tag[key - 1] != '\n' && tag[key - 1] != '\r')
                continue;
            auto quoteAt = key + 8;
            if (quoteAt >= tag.size() || (tag[quoteAt] != '"' && tag[quoteAt] != '\'')) continue;
            auto end = tag.find(tag[quoteAt], quoteAt + 1);
            if (end == std::string_view::npos || end == quoteAt + 1) return std::nullopt;
            return std::string(tag.substr(quoteAt + 1, end - quoteAt - 1));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<FlatpakApp> flatpakApps(const std::string& installation)
{
    std::vector<FlatpakApp> out;
    for (const auto& id : sortedVisibleNames(installation + "/app")) {
        const std::string active = installation + "/app/" + id + "/current/active";
        std::string deploy = resolvingSymbolicLinks(active);
        if (!isDirectory(deploy)) continue;
        FlatpakApp app{.id = id, .installation = installation, .deployFolder = std::move(deploy)};
        app.name = exportedName(app);
        app.version = shippedVersion(app);
        out.push_back(std::move(app));
    }
    return out;
}

std::vector<std::string> flatpakRefIDs(const std::string& installation)
{
    auto out = sortedVisibleNames(installation + "/app");
    for (auto& id : sortedVisibleNames(installation + "/runtime")) out.push_back(std::move(id));
    return out;
}

} // namespace korvane::platform
