/*
 * Finds the Unix socket of a Docker engine, tells whether the current user can reach it, and
 * separately looks for a docker program on a search path. The search makes a short list of
 * candidates and takes the first one that is a socket; only that one is probed, by a connect that
 * sends no data. The probe's answer is returned together with the path, so a socket that refuses
 * the user is still reported as found.
 */
#include "korvane/devdata/DevDataScannerDocker.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane::devdata {

namespace {

bool isSocket(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

std::optional<DockerEngineSocket> DockerEngineSocket::find(const Environment& environment, const records::FileURL& home,
                                                           std::string_view systemSocket)
{
    std::vector<std::string> candidates;
    static constexpr std::string_view unixScheme = "unix://";
    auto host = environment.find("DOCKER_HOST");
    if (host != environment.end() && host->second.starts_with(unixScheme)) {
        // The CLI uses exactly this socket, so no other one stands in for it.
        auto path = host->second.substr(unixScheme.size());
        if (!path.starts_with('/')) return std::nullopt;
        candidates.push_back(path);
    } else {
        candidates.emplace_back(systemSocket);
        candidates.push_back(home.appending(".docker/desktop/docker.sock").path());
    }
    for (const auto& path : candidates)
        if (isSocket(path)) return DockerEngineSocket{path, probe(path)};
    return std::nullopt;
}

DockerEngineSocket::Access DockerEngineSocket::probe(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the closing zero, so a path exactly as long as the array is already
    // too long for the copy of size() + 1 bytes below.
    if (path.size() >= sizeof(address.sun_path)) return Access::notAnswering;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return Access::notAnswering;
    int result = connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // errno is saved before close, which may overwrite it.
    int error = result == 0 ? 0 : errno;
    close(descriptor);
    // On this non-blocking socket EAGAIN means a listener exists but its queue is full, so the
    // engine counts as answering.
    if (result == 0 || error == EAGAIN || error == EINPROGRESS) return Access::answering;
    if (error == EACCES || error == EPERM) return Access::refusesUser;
    return Access::notAnswering;
}

bool DockerEngineSocket::cliIsOnPath(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        auto folder = path.substr(start, end - start);
        // Empty and relative entries, which a shell would read against the current folder, are
        // passed over.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate = std::string(folder) + "/docker";
            struct stat info {};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace korvane::devdata
