#pragma once

#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"

#include "TemporaryFolder.hpp"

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

// Captured tool outputs, and fake tools on a PATH of their own that print them.
namespace korvane::devdata::testing {

inline std::string fixturePath(const std::string& relative)
{
    return (std::filesystem::path(KORVANE_SOURCE_DIR) / "packages/devdata/tests/fixtures" / relative).string();
}

inline std::string fixture(const std::string& relative)
{
    std::ifstream in(fixturePath(relative), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// A tool in `<temp>/bin` that appends its arguments to a log, one call per line, and answers
// each command whose arguments start with a given text with a file's contents, an extra text
// on standard error and an exit status. Anything else fails with status 1.
class FakeTool {
public:
    FakeTool(const TemporaryFolder& temp, std::string name)
        : temp_(temp), name_(std::move(name)), log_(temp.path("calls-" + name_ + ".log"))
    {
        temp_.makeFolder("bin");
        install();
    }

    FakeTool& answer(const std::string& argumentsStart, const std::string& stdoutFile, int status = 0,
                     const std::string& stderrText = "")
    {
        answers_.push_back({argumentsStart, stdoutFile, status, stderrText, ""});
        install();
        return *this;
    }

    // Runs a shell snippet instead of printing a file.
    FakeTool& perform(const std::string& argumentsStart, const std::string& script)
    {
        answers_.push_back({argumentsStart, "", 0, "", script});
        install();
        return *this;
    }

    std::string path() const { return temp_.path("bin") + ":/usr/bin:/bin"; }

    std::vector<std::string> calls() const
    {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    std::function<ToolCommandResult(const ToolCommand&)> run(double timeout = 30, int limit = 1 << 20) const
    {
        return [path = path(), timeout, limit](const ToolCommand& command) {
            return ToolCommandRunner::runBlocking(command, path, timeout, limit);
        };
    }

private:
    struct Answer {
        std::string start;
        std::string file;
        int status = 0;
        std::string stderrText;
        std::string script;
    };

    void install() const
    {
        std::string body = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + shellQuoted(log_) + "\ncase \"$*\" in\n";
        for (const auto& a : answers_) {
            body += "  " + shellQuoted(a.start) + "*)\n";
            if (!a.script.empty()) body += a.script + "\n";
            if (!a.file.empty()) body += "    cat " + shellQuoted(a.file) + "\n";
            if (!a.stderrText.empty()) body += "    printf '%s' " + shellQuoted(a.stderrText) + " >&2\n";
            body += "    exit " + std::to_string(a.status) + " ;;\n";
        }
        body += "esac\necho \"" + name_ + ": unknown command: $*\" >&2\nexit 1\n";
        auto file = temp_.writeFile("bin/" + name_, body);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
    }

    const TemporaryFolder& temp_;
    std::string name_;
    std::string log_;
    std::vector<Answer> answers_;
};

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
