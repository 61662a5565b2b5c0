/*
 * Reads processes from a proc tree: the whole table, one process, or just a parent's id.
 * readProcessTable first collects and sorts the pids, then closes nothing until it returns and
 * reads each process through readEntry, which readProcess shares. Processes come and go meanwhile,
 * so an entry whose folder or status can't be read is dropped, while missing links and names are
 * tolerated. Errors travel through errno and the entry's currentDirectoryError, which
 * exitedWhileRead interprets.
 */
#include "korvane/platform/ProcessTable.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>

namespace korvane::platform {

namespace {

std::optional<std::int32_t> parsePID(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// Reads a small /proc file whole; errno tells why when absent.
std::optional<std::string> readSmallFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may change errno, and the caller is to see why the read failed.
            int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

// Sets `error` on both outcomes, to 0 on success, so a value left from an earlier call can't be
// mistaken for this one's.
std::optional<std::string> readLink(const std::string& path, int& error)
{
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        // A target that exactly fills the buffer may have been cut, so only a shorter one is
        // accepted; otherwise the buffer doubles and the link is read again.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            error = 0;
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The value after "<key>:" on its own line of a status file.
std::optional<std::string_view> statusField(std::string_view status, std::string_view key)
{
    std::size_t start = 0;
    while (start < status.size()) {
        auto end = status.find('\n', start);
        if (end == std::string_view::npos) end = status.size();
        auto line = status.substr(start, end - start);
        // The colon must come right after the key, so a longer field name that merely begins with
        // the key doesn't match.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            auto value = line.substr(key.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            return value;
        }
        start = end + 1;
    }
    return std::nullopt;
}

template <typename Int>
std::optional<Int> leadingNumber(std::string_view text)
{
    // Takes the first of several columns: "1000\t1001\t1001\t1001" gives 1000. In the Uid line
    // that first column is the real user id.
    auto stop = text.find_first_of(" \t");
    if (stop != std::string_view::npos) text = text.substr(0, stop);
    Int value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string baseName(std::string_view path)
{
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string processFolder(const std::string& procRoot, std::int32_t pid)
{
    return procRoot + "/" + std::to_string(pid);
}

struct StatusFields {
    std::int32_t parent = 0;
    std::uint32_t realUID = 0;
};

// Both fields must be present and numeric; half a status counts as none.
std::optional<StatusFields> readStatus(const std::string& folder)
{
    auto status = readSmallFile(folder + "/status");
    if (!status) return std::nullopt;
    auto ppid = statusField(*status, "PPid");
    auto uid = statusField(*status, "Uid");
    if (!ppid || !uid) return std::nullopt;
    auto parent = leadingNumber<std::int32_t>(*ppid);
    auto realUID = leadingNumber<std::uint32_t>(*uid);
    if (!parent || !realUID) return std::nullopt;
    return StatusFields{*parent, *realUID};
}

std::optional<ProcessEntry> readEntry(std::int32_t pid, const std::string& procRoot, std::optional<std::uint32_t> onlyUID)
{
    auto folder = processFolder(procRoot, pid);
    struct stat info {};
    // The folder's owner is kept apart from the real user id because they can differ: Linux may
    // give root the entries of a process that isn't dumpable.
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    auto status = readStatus(folder);
    if (!status) return std::nullopt;
    // Filtered before the links and the name are read, which spares those reads for other users'
    // processes.
    if (onlyUID && status->realUID != *onlyUID) return std::nullopt;

    ProcessEntry entry;
    entry.pid = pid;
    entry.parentPID = status->parent;
    entry.realUID = status->realUID;
    entry.entriesOwnerUID = info.st_uid;

    int error = 0;
    entry.executablePath = readLink(folder + "/exe", error);
    // Must stay after the exe read: both write `error`, and the next line needs the one from cwd.
    entry.currentDirectory = readLink(folder + "/cwd", error);
    entry.currentDirectoryError = entry.currentDirectory ? 0 : error;

    if (auto comm = readSmallFile(folder + "/comm")) {
        std::string name = *comm;
        // The kernel ends comm with a newline, which isn't part of the name.
        if (!name.empty() && name.back() == '\n') name.pop_back();
        entry.name = std::move(name);
    }
    // The name falls back from comm to the executable's last path component, then to a fixed text,
    // so it is never empty.
    if (entry.name.empty() && entry.executablePath) entry.name = baseName(*entry.executablePath);
    if (entry.name.empty()) entry.name = "unknown process";
    return entry;
}

} // namespace

bool ProcessEntry::exitedWhileRead() const
{
    // Only "no such file" and "no such process" count as an exit. A refused permission leaves the
    // directory unknown too, but the process may well be running.
    return !currentDirectory && (currentDirectoryError == ENOENT || currentDirectoryError == ESRCH);
}

std::optional<std::vector<ProcessEntry>> readProcessTable(const ProcessTableOptions& options)
{
    struct CloseDirectory {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, CloseDirectory> directory(::opendir(options.procRoot.c_str()));
    if (!directory) return std::nullopt;

    std::vector<std::int32_t> pids;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call, since parsing and storing a pid in between may set it.
    errno = 0;
    while (dirent* item = ::readdir(directory.get())) {
        if (auto pid = parsePID(item->d_name)) pids.push_back(*pid);
        errno = 0;
    }
    // A listing that broke off is refused whole, so a caller never takes part of the table for all
    // of it.
    if (errno != 0) return std::nullopt;
    std::sort(pids.begin(), pids.end());

    std::vector<ProcessEntry> entries;
    entries.reserve(pids.size());
    for (auto pid : pids) {
        if (auto entry = readEntry(pid, options.procRoot, options.onlyRealUID)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<ProcessEntry> readProcess(std::int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    return readEntry(pid, procRoot, std::nullopt);
}

// Reads only the status file, so it works even where the process's links may not be read.
std::optional<std::int32_t> parentProcessID(std::int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    auto status = readStatus(processFolder(procRoot, pid));
    if (!status) return std::nullopt;
    return status->parent;
}

} // namespace korvane::platform
