#pragma once

#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"

#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/RecordedOutputs.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Captured tool outputs, and the fake tools that print them run as the engine runs tools.
namespace korvane::devdata::testing {

using korvane::testing::fixture;
using korvane::testing::fixturePath;

using korvane::testing::shellQuoted;

using korvane::testing::FakeTool;

// A unix socket bound at `path`; listening unless told otherwise. Closing it leaves the file,
// as an engine that stopped leaves its socket.
class UnixSocket {
public:
    explicit UnixSocket(const std::string& path, bool listening = true)
    {
        descriptor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            throw std::runtime_error("bind failed for " + path);
        if (listening) listen(descriptor_, 4);
        else closeNow();
    }
    ~UnixSocket() { closeNow(); }
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    void closeNow()
    {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1;
};

} // namespace korvane::devdata::testing
