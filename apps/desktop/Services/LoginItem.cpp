#include "Services/LoginItem.hpp"

#include "korvane/records/Text.hpp"
#include "korvane/platform/DesktopEntry.hpp"
#include "korvane/platform/Paths.hpp"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace korvane::desktop {

namespace {

namespace fs = std::filesystem;

// One Exec argument: always quoted, the four characters the rules reserve inside quotes escaped and
// "%" doubled, then escaped once more as a string value (backslashes doubled, line breaks written out).
std::string quotedExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // A line break in the path must not end the line and start a key of its own.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\n') escaped += "\\n";
        else if (c == '\r') escaped += "\\r";
        else if (c == '\t') escaped += "\\t";
        else {
            if (c == '\\') escaped += '\\';
            escaped += c;
        }
    }
    return escaped;
}

// Why no entry can start `executable`, or nothing. An entry is UTF-8 text; a control character other
// than a tab or a line break has no escape in it. GLib takes the program from Exec before it reads
// "%%" back, so a path with "%" is started through env, which would read a path that also holds
// "=" as a variable to set.
std::optional<std::string> unwritableReason(const std::string& executable)
{
    if (!records::isValidUTF8(executable)) return "it isn't valid UTF-8 text";
    for (unsigned char c : executable)
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) return "it holds a control character";
    if (executable.find('%') != std::string::npos && executable.find('=') != std::string::npos)
        return "it holds both \"%\" and \"=\"";
    return std::nullopt;
}

std::string problem(const std::string& what, const std::string& path, int error)
{
    return "Korvane couldn't " + what + " its login item " + path + ": " + std::strerror(error);
}

} // namespace

SystemLoginItem::SystemLoginItem(std::string executable) : executable_(std::move(executable)) {}

std::string SystemLoginItem::entryPath() { return platform::configHome() + "/autostart/korvane.desktop"; }

std::string SystemLoginItem::entryText(const std::string& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Korvane\n"
           "Comment=Watch free space and give back rebuildable developer data\n"
           "Exec=" +
           std::string(executable.find('%') != std::string::npos ? "/usr/bin/env " : "") + quotedExecArgument(executable) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool SystemLoginItem::isEnabled() const
{
    const auto path = entryPath();
    auto entry = platform::readDesktopEntry(path, "korvane.desktop");
    return entry && entry->type == "Application" && !entry->hidden;
}

void SystemLoginItem::setEnabled(bool enabled)
{
    const auto path = entryPath();
    if (!enabled) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw std::runtime_error(problem("remove", path, errno));
        return;
    }
    auto executable = executable_;
    if (executable.empty() && QCoreApplication::instance())
        executable = QCoreApplication::applicationFilePath().toStdString();
    if (executable.empty()) throw std::runtime_error("Korvane couldn't find its own program to open at login.");
    if (auto reason = unwritableReason(executable))
        throw std::runtime_error("Korvane can't open at login from where it is installed: its program's path can't be "
                                 "written in a login item, because " +
                                 *reason + ". Move it to a folder without such characters.");

    const auto folder = fs::path(path).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error(problem("write", path, error.value()));

    // Written beside the entry and renamed over it, so a session starting meanwhile reads a whole entry.
    const auto temporary = folder / ".korvane.desktop.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::runtime_error(problem("write", path, errno));
    const auto text = entryText(executable);
    std::size_t written = 0;
    int failure = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(problem("write", path, failure));
    }
}

} // namespace korvane::desktop
