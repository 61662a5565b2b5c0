/*
 * Decides whether something may be changed while programs are running. The check first compares
 * the given names and their aliases with the running processes, then looks for executables inside
 * the given paths, and the first hit ends it. A verdict gives a reason to stop both when something
 * is in use and when the processes could not be listed.
 */
#include "korvane/devdata/InUseGuard.hpp"
#include "korvane/devdata/LinuxPlatformTable.hpp"
#include "korvane/records/Text.hpp"

#include <map>

namespace korvane::devdata {

std::optional<std::string> InUseGuard::Verdict::blockingReason() const
{
    if (const auto* inUse = std::get_if<InUse>(&value)) return inUse->text;
    if (const auto* unknown = std::get_if<Unknown>(&value)) return unknown->text;
    return std::nullopt;
}

InUseGuard::InUseGuard(std::shared_ptr<const RunningProcessSource> source) : source_(std::move(source)) {}

InUseGuard::Verdict InUseGuard::check(const std::vector<std::string>& names,
                                      const std::vector<records::FileURL>& paths) const
{
    auto processes = source_ ? source_->processes() : std::nullopt;
    // No source and a failed listing end the same way: not knowing blocks the change, as a running
    // program would.
    if (!processes) return Verdict::unknown("Korvane couldn't check which apps are running, so it won't change anything.");

    // Lower-cased name -> the label for a process matched through an alias (empty: its own name).
    std::map<std::string, std::string> wanted;
    for (const auto& name : names) {
        auto key = records::lowercased(name);
        wanted.emplace(key, std::string());
        for (const auto& entry : linux_platform::processAliases()) {
            if (records::lowercased(entry.name) != key) continue;
            // emplace keeps the first entry for a key. Asking for "Google Chrome" adds "chrome"
            // with that label, so a process called chrome is reported as "Google Chrome".
            for (auto alias : entry.aliases) wanted.emplace(records::lowercased(alias), name);
        }
    }

    for (const auto& process : *processes) {
        std::vector<std::string_view> candidates;
        if (process.appName) candidates.push_back(*process.appName);
        candidates.push_back(process.name);
        if (!process.commandName.empty()) candidates.push_back(process.commandName);
        for (auto candidate : candidates) {
            auto match = wanted.find(records::lowercased(candidate));
            if (match == wanted.end()) continue;
            const std::string label =
                !match->second.empty() ? match->second : process.appName.value_or(std::string(candidate));
            return Verdict::inUse(label + " is running. Quit it, then try again.");
        }
    }

    std::vector<std::string> prefixes;
    for (const auto& url : paths) {
        auto prefix = url.standardized().path();
        // The closing slash keeps "/opt/app" from matching a program in "/opt/app2".
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
        prefixes.push_back(std::move(prefix));
    }
    for (const auto& process : *processes)
        for (const auto& prefix : prefixes)
            if (process.executablePath.rfind(prefix, 0) == 0)
                return Verdict::inUse(process.appName.value_or(process.name) +
                                      " is running from here. Quit it, then try again.");
    return Verdict::free();
}

} // namespace korvane::devdata
