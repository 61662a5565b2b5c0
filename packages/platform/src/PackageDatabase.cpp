#include "korvane/platform/PackageDatabase.hpp"

#include "TextFile.hpp"

#include "korvane/platform/ProcessLauncher.hpp"

#include <charconv>

namespace korvane::platform {

namespace {

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

} // namespace

DpkgPackageDatabase::DpkgPackageDatabase(std::string dpkgQuery, double timeLimitSeconds)
    : dpkgQuery_(std::move(dpkgQuery)), timeLimit_(timeLimitSeconds)
{
}

std::vector<InstalledPackage> DpkgPackageDatabase::parsePackages(std::string_view output)
{
    std::vector<InstalledPackage> out;
    for (auto line : nonEmptyLines(output)) {
        auto parts = fields(line);
        if (parts.size() < 4 || parts[0].size() < 2 || parts[1].empty()) continue;
        // The second letter is the state: not installed and configuration files only mean gone.
        const char state = parts[0][1];
        if (state == 'n' || state == 'c') continue;
        InstalledPackage package{.name = std::string(parts[1]), .version = std::string(parts[2])};
        std::uint64_t kibibytes = 0;
        auto size = parts[3];
        auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), kibibytes);
        if (error == std::errc() && end == size.data() + size.size() && !size.empty() && kibibytes < (UINT64_MAX >> 10))
            package.installedBytes = kibibytes * 1024;
        if (parts.size() > 4) {
            auto maker = parts[4].substr(0, parts[4].find('<'));
            while (!maker.empty() && (maker.back() == ' ' || maker.back() == '"')) maker.remove_suffix(1);
            while (!maker.empty() && (maker.front() == ' ' || maker.front() == '"')) maker.remove_prefix(1);
            package.maker = std::string(maker);
        }
        out.push_back(std::move(package));
    }
    return out;
}

std::map<std::string, std::string> DpkgPackageDatabase::parseOwners(std::string_view output)
{
    std::map<std::string, std::string> out;
    for (auto line : nonEmptyLines(output)) {
        if (line.substr(0, 13) == "diversion by ") continue;
        auto separator = line.find(": /");
        if (separator == std::string_view::npos || separator == 0) continue;
        auto packages = line.substr(0, separator);
        auto first = packages.substr(0, packages.find(", "));
        first = first.substr(0, first.find(':'));
        if (first.empty()) continue;
        out.emplace(std::string(line.substr(separator + 2)), std::string(first));
    }
    return out;
}

std::vector<InstalledPackage> DpkgPackageDatabase::installedPackages() const
{
    ProcessRequest request;
    request.executable = dpkgQuery_;
    request.arguments = {"-W", "-f=" + std::string(packageFormat)};
    request.environment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
    request.deadline = ProcessRequest::deadlineAfter(std::chrono::duration<double>(timeLimit_));
    auto result = ProcessLauncher::run(request);
    if (result.outcome != ProcessOutcome::exited || result.signaled || result.status != 0) return {};
    return parsePackages(result.standardOutput);
}

std::map<std::string, std::string> DpkgPackageDatabase::owners(const std::vector<std::string>& paths) const
{
    ProcessRequest request;
    request.executable = dpkgQuery_;
    request.arguments = {"-S", "--"};
    // dpkg-query takes any of these as a pattern rather than a path.
    for (const auto& path : paths)
        if (!path.empty() && path.front() == '/' && path.find_first_of("*?[\\\n") == std::string::npos)
            request.arguments.push_back(path);
    if (request.arguments.size() == 2) return {};
    request.environment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
    request.deadline = ProcessRequest::deadlineAfter(std::chrono::duration<double>(timeLimit_));
    auto result = ProcessLauncher::run(request);
    // Status 1 only says that some paths have no owner.
    if (result.outcome != ProcessOutcome::exited || result.signaled || result.status > 1) return {};
    return parseOwners(result.standardOutput);
}

} // namespace korvane::platform
