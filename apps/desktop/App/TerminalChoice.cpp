/*
 * Turns a stored program name into a terminal that can be launched. The constructor loads the
 * name, the setter writes it back, and both lookups send names through one replaceable function,
 * by default a walk over the search path. The walk is repeated on each call, so a terminal
 * installed or removed meanwhile is noticed. The stored name need not be installed, nor appear in
 * the table.
 */
#include "App/TerminalChoice.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace korvane::desktop {

namespace {

constexpr const char* terminalKey = "Korvane.terminalBundleID";

} // namespace

TerminalChoice::TerminalChoice(std::shared_ptr<SettingsStore> defaults, Workspace workspace, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), workspace_(std::move(workspace))
{
    // Calling an empty std::function throws, so the fallback is in place before a lookup can run.
    if (!workspace_) workspace_ = &TerminalChoice::findOnSearchPath;
    terminalBundleID_ = defaults_->stringValue(terminalKey).value_or(defaultTerminal);
}

const std::vector<TerminalChoice::Terminal>& TerminalChoice::terminals()
{
    static const std::vector<Terminal> table{
        {"x-terminal-emulator", "Terminal"}, {"gnome-terminal", "GNOME Terminal"}, {"konsole", "Konsole"},
        {"kitty", "kitty"},                   {"alacritty", "Alacritty"},           {"wezterm", "WezTerm"},
        {"foot", "foot"},                     {"xterm", "XTerm"},
    };
    return table;
}

std::optional<std::string> TerminalChoice::findOnSearchPath(const std::string& name)
{
    // A slash would let the name leave the folder it is appended to, as "../tool" does.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= entries.size()) {
        // The last entry has no colon, so npos is clamped to the length. With "/a:/b" the ends are
        // 2 and 5, and start then becomes 6, past the size of 5, which stops the loop.
        const auto end = std::min(entries.find(':', start), entries.size());
        const auto folder = entries.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry would make the result depend on the working directory.
        if (folder.empty() || folder.front() != '/') continue;
        const auto candidate = folder + "/" + name;
        struct stat info {};
        // Folders can pass X_OK too, hence the regular file test; stat follows links, so a link to
        // a program counts.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

void TerminalChoice::setTerminalBundleID(const std::string& value)
{
    if (terminalBundleID_ == value) return;
    terminalBundleID_ = value;
    defaults_->setString(terminalKey, value);
    emit terminalBundleIDChanged();
}

std::vector<TerminalChoice::Terminal> TerminalChoice::installedTerminals() const
{
    std::vector<Terminal> out;
    for (const auto& row : terminals())
        if (workspace_(row.bundleID)) out.push_back(row);
    return out;
}

std::optional<TerminalChoice::ResolvedTerminal> TerminalChoice::resolvedTerminal() const
{
    if (auto program = workspace_(terminalBundleID_)) {
        for (const auto& row : terminals())
            if (row.bundleID == terminalBundleID_) return ResolvedTerminal{*program, row.displayName};
        // A stored name outside the table still works and is shown as it is.
        return ResolvedTerminal{*program, terminalBundleID_};
    }
    // Else the desktop's own choice: $TERMINAL, then the table in order.
    if (const char* variable = std::getenv("TERMINAL"); variable && *variable) {
        std::string name = variable;
        // Only the last part is looked up: "/opt/bin/kitty" becomes "kitty", found wherever the
        // lookup has it.
        if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
        if (auto program = workspace_(name)) return ResolvedTerminal{*program, name};
    }
    for (const auto& row : terminals())
        if (auto program = workspace_(row.bundleID)) return ResolvedTerminal{*program, row.displayName};
    return std::nullopt;
}

} // namespace korvane::desktop
