#pragma once

#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/records/FileURL.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::devdata {

// The socket of the Docker engine the docker CLI talks to. A native engine keeps no folder in
// the home folder, so on Linux the socket is how Docker is found.
struct DockerEngineSocket {
    enum class Access {
        // A connection was accepted (or the engine is too busy to accept one now).
        answering,
        // The socket exists but does not let this user in (not in the docker group).
        refusesUser,
        // The socket exists and nothing listens on it.
        notAnswering,
    };

    static constexpr std::string_view systemSocketPath = "/var/run/docker.sock";

    std::string path{};
    Access access = Access::notAnswering;

    // DOCKER_HOST when it names a unix socket; else the system socket, else Docker Desktop's
    // under ~/.docker/desktop. Nothing when that socket does not exist.
    static std::optional<DockerEngineSocket> find(const Environment& environment, const records::FileURL& home,
                                                  std::string_view systemSocket = systemSocketPath);

    // Connects once, without waiting, and closes again.
    static Access probe(const std::string& path);

    // An executable file named docker in one of the PATH's folders.
    static bool cliIsOnPath(std::string_view path);

    bool operator==(const DockerEngineSocket&) const = default;
};

} // namespace korvane::devdata
