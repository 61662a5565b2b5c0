/*
 * Lists the running programs whose real user is the one this process runs as. The constructor
 * fixes that user in the options, and processes() reads the process table with them anew on each
 * call, giving nullopt when the table can't be read.
 */
#include "korvane/devdata/ProcRunningProcesses.hpp"

#include <unistd.h>

namespace korvane::devdata {

namespace {

// The kernel marks an executable replaced on disk (a tool upgraded while it runs).
std::string withoutDeletedMark(std::string path)
{
    constexpr std::string_view mark = " (deleted)";
    // Strictly longer, so a path that is only the mark stays whole instead of becoming empty.
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0)
        path.resize(path.size() - mark.size());
    return path;
}

} // namespace

ProcRunningProcesses::ProcRunningProcesses() { options_.onlyRealUID = static_cast<std::uint32_t>(getuid()); }

std::optional<std::vector<RunningProcess>> ProcRunningProcesses::processes() const
{
    auto table = platform::readProcessTable(options_);
    if (!table) return std::nullopt;
    std::vector<RunningProcess> out;
    out.reserve(table->size());
    for (const auto& entry : *table) {
        if (entry.pid <= 0 || !entry.executablePath || entry.executablePath->empty()) continue;
        auto path = withoutDeletedMark(*entry.executablePath);
        auto slash = path.rfind('/');
        RunningProcess process;
        process.pid = entry.pid;
        // "/usr/bin/git" gives "git"; a path without a slash is the name itself.
        process.name = slash == std::string::npos ? path : path.substr(slash + 1);
        process.appName = RunningProcess::applicationName(path);
        process.commandName = entry.name;
        // Moved last, since the names above are still read from path.
        process.executablePath = std::move(path);
        out.push_back(std::move(process));
    }
    return out;
}

} // namespace korvane::devdata
