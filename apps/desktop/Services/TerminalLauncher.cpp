/*
 * Finds a terminal program and starts it, detached, in a given folder. The search tries the user's
 * own choice first and then a fixed list, and its result is what open() takes to launch. Failures
 * come back as text ready to show, and an empty optional means the start succeeded.
 */
#include "Services/TerminalLauncher.hpp"

#include "korvane/platform/ToolLookup.hpp"

#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvane::desktop {

const std::vector<std::string>& knownTerminals()
{
    // The order is the preference: findTerminal takes the first name that is found.
    static const std::vector<std::string> terminals{"x-terminal-emulator", "gnome-terminal", "konsole", "kitty",
                                                    "alacritty", "wezterm", "foot", "xterm"};
    return terminals;
}

namespace {

// Someone else's terminal would run as this user in the folder it opens.
std::optional<std::string> lookUp(const std::string& name, const std::string& searchPath)
{
    return platform::findTool(name, searchPath).path;
}

std::string lastComponent(const std::string& path)
{
    // "/usr/bin/kitty" gives "kitty"; a name without a slash is returned whole.
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::optional<TerminalApplication> findTerminal(const std::optional<std::string>& terminalVariable,
                                                const std::string& searchPath)
{
    if (terminalVariable) {
        // A variable naming nothing that can be found is not an error: the search goes on with the
        // known names.
        if (auto program = lookUp(*terminalVariable, searchPath))
            return TerminalApplication{lastComponent(*terminalVariable), *program};
    }
    for (const auto& name : knownTerminals()) {
        if (auto program = lookUp(name, searchPath)) return TerminalApplication{name, *program};
    }
    return std::nullopt;
}

std::optional<TerminalApplication> findTerminal()
{
    const char* terminal = std::getenv("TERMINAL");
    const char* path = std::getenv("PATH");
    // An unset TERMINAL skips straight to the known names; an unset PATH becomes an empty search
    // path, since a std::string can't be built from null.
    return findTerminal(terminal ? std::optional<std::string>(terminal) : std::nullopt, path ? path : "");
}

std::optional<std::string> ProcessTerminalLauncher::open(const records::FileURL& folder, const TerminalApplication& terminal)
{
    auto failure = [&](const std::string& reason) { return "Couldn't open " + terminal.name + ": " + reason; };
    // Checked here too, so the reason names the folder rather than whatever the start-up step met.
    struct stat info {};
    if (::stat(folder.path().c_str(), &info) != 0) return failure(folder.path() + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return failure(folder.path() + ": " + std::strerror(ENOTDIR));

    QProcess process;
    process.setProgram(QFile::decodeName(QByteArray::fromStdString(terminal.program)));
    // With no arguments, the working directory alone tells the terminal which folder to open in.
    process.setArguments({});
    process.setWorkingDirectory(QFile::decodeName(QByteArray::fromStdString(folder.path())));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The member startDetached carries over the directory and redirections set above, and the
    // terminal outlives this local QProcess. Only a failure to start is seen here, not a later
    // exit.
    if (!process.startDetached()) return failure(process.errorString().toStdString());
    return std::nullopt;
}

} // namespace korvane::desktop
