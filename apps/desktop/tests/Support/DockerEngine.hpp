#pragma once

// A private Docker Engine for the tests: its own data, exec root, pid file and socket in a
// fresh temporary folder, no network set-up of its own, ended when the object goes. Images are
// made without a registry: a tarball of Debian's static busybox is imported, and images are
// built on top of it with no network.
#include "korvane/devdata/DockerSize.hpp"
#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace korvane::desktop::testing {

class DockerEngine {
public:
    struct Answer {
        int status = -1;
        std::string output;
        bool succeeded() const { return status == 0; }
    };

    static constexpr const char* daemon = "/usr/sbin/dockerd";
    static constexpr const char* client = "/usr/bin/docker";
    static constexpr const char* busybox = "/bin/busybox";

    // Starts one, or answers why none can start here.
    static std::unique_ptr<DockerEngine> start(std::string& whyNot)
    {
        if (::geteuid() != 0) return fail(whyNot, "dockerd needs root and this test runs as another user");
        for (const char* needed : {daemon, client, busybox})
            if (::access(needed, X_OK) != 0) return fail(whyNot, std::string(needed) + " is not installed");
        std::unique_ptr<DockerEngine> engine(new DockerEngine);
        for (const char* driver : {"overlay2", "vfs"}) {
            if (engine->launch(driver, whyNot)) return engine;
            engine->stop();
        }
        return nullptr;
    }

    ~DockerEngine()
    {
        stop();
        std::error_code ignored;
        // The daemon's mounts are gone once it ended; a folder left mounted is not followed.
        std::filesystem::remove_all(folder_, ignored);
    }

    DockerEngine(const DockerEngine&) = delete;
    DockerEngine& operator=(const DockerEngine&) = delete;

    // "unix://…": what DOCKER_HOST takes.
    std::string host() const { return "unix://" + (folder_ / "docker.sock").string(); }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& storageDriver() const { return driver_; }

    // The client with these arguments, standard error merged.
    Answer docker(const std::vector<std::string>& arguments, const std::string& environment = "") const
    {
        std::string line = environment + (environment.empty() ? "" : " ") + client + " -H " + quoted(host());
        for (const auto& argument : arguments) line += " " + quoted(argument);
        return shell(line);
    }

    // Asserting form: throws with Docker's words when the command fails.
    std::string must(const std::vector<std::string>& arguments, const std::string& environment = "") const
    {
        auto answer = docker(arguments, environment);
        if (!answer.succeeded()) {
            std::string line;
            for (const auto& argument : arguments) line += argument + " ";
            throw std::runtime_error("docker " + line + "failed: " + answer.output);
        }
        return answer.output;
    }

    // Everything the engine holds goes, so each test starts from an empty engine.
    void empty() const
    {
        auto containers = must({"ps", "-aq"});
        std::istringstream ids(containers);
        std::vector<std::string> remove{"rm", "-f"};
        for (std::string id; std::getline(ids, id);)
            if (!id.empty()) remove.push_back(id);
        if (remove.size() > 2) must(remove);
        must({"system", "prune", "-af", "--volumes"});
        must({"builder", "prune", "-af"});
    }

    // The busybox base image, imported under `reference`; another `marker` makes another layer,
    // a base of a family of its own.
    void importBase(const std::string& reference, const std::string& marker = "") const
    {
        const auto root = folder_ / "base";
        std::filesystem::create_directories(root / "bin");
        std::error_code gone;
        std::filesystem::remove(root / "marker", gone);
        if (!marker.empty()) korvane::testing::writeFile(root / "marker", marker);
        std::filesystem::copy_file(busybox, root / "bin/busybox", std::filesystem::copy_options::overwrite_existing);
        for (const char* applet : {"sh", "sleep", "head", "true"}) {
            std::error_code ignored;
            std::filesystem::create_symlink("busybox", root / "bin" / applet, ignored);
        }
        auto made = shell("tar -C " + quoted(root.string()) + " -cf " + quoted((folder_ / "base.tar").string()) + " .");
        if (!made.succeeded()) throw std::runtime_error("tar failed: " + made.output);
        must({"import", (folder_ / "base.tar").string(), reference});
    }

    // An image on top of `from` with a layer of `bytes` random bytes, built by BuildKit, which
    // leaves build cache behind. Answers the image's full id.
    std::string build(const std::string& reference, const std::string& from, std::size_t bytes) const
    {
        const auto context = folder_ / ("context-" + std::to_string(++builds_));
        std::filesystem::create_directories(context);
        korvane::testing::writeFile(context / "Dockerfile", "FROM " + from +
                                                        "\nRUN [\"/bin/busybox\", \"sh\", \"-c\", \"head -c " +
                                                        std::to_string(bytes) + " /dev/urandom > /layer-" +
                                                        std::to_string(builds_) + "\"]\n");
        must({"build", "--network", "none", "-q", "-t", reference, context.string()}, "DOCKER_BUILDKIT=1");
        return imageID(reference);
    }

    std::string imageID(const std::string& reference) const
    {
        return trimmed(must({"image", "inspect", "--format", "{{.Id}}", reference}));
    }

    // The bytes of all the image's layers, as the engine counts them.
    std::uint64_t imageSize(const std::string& reference) const
    {
        return std::stoull(trimmed(must({"image", "inspect", "--format", "{{.Size}}", reference})));
    }

    // Docker's own summary: the size of each kind, in the order it prints them.
    std::vector<std::pair<std::string, std::uint64_t>> kindSizes() const
    {
        std::istringstream lines(must({"system", "df", "--format", "{{.Type}}\t{{.Size}}"}));
        std::vector<std::pair<std::string, std::uint64_t>> rows;
        for (std::string line; std::getline(lines, line);) {
            const auto tab = line.find('\t');
            if (tab == std::string::npos) continue;
            rows.emplace_back(line.substr(0, tab), devdata::DockerSize::bytes(line.substr(tab + 1)));
        }
        return rows;
    }

    // The repository:tag names `docker image ls` lists.
    std::vector<std::string> imageNames() const
    {
        std::istringstream lines(must({"image", "ls", "--format", "{{.Repository}}:{{.Tag}}"}));
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) names.push_back(line);
        return names;
    }

    // A container of `image` that runs until removed; answers its full id.
    std::string runContainer(const std::string& name, const std::string& image,
                             const std::vector<std::string>& options = {}) const
    {
        std::vector<std::string> arguments{"run", "-d", "--network", "none", "--name", name};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {image, "/bin/sleep", "100000"});
        return trimmed(must(arguments));
    }

    // A volume holding `bytes` bytes, written by a container that is gone again.
    void volume(const std::string& name, std::size_t bytes, const std::string& image) const
    {
        must({"volume", "create", name});
        if (bytes == 0) return;
        must({"run", "--rm", "--network", "none", "-v", name + ":/data", image, "/bin/sh", "-c",
              "head -c " + std::to_string(bytes) + " /dev/urandom > /data/fill"});
    }

    // The PATH for Korvane's tool runs: this engine's client first.
    static std::string toolPath() { return "/usr/bin:/bin"; }

    // Runs a command as Korvane runs tools, with this engine's client.
    static devdata::ToolCommandResult run(const devdata::ToolCommand& command)
    {
        return devdata::ToolCommandRunner::runBlocking(command, toolPath(), 90, 64 * 1024 * 1024);
    }

private:
    DockerEngine()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvdocker-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
    }

    static std::unique_ptr<DockerEngine> fail(std::string& whyNot, std::string reason)
    {
        whyNot = std::move(reason);
        return nullptr;
    }

    static std::string quoted(const std::string& text)
    {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    static std::string trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
        return text;
    }

    static Answer shell(const std::string& line)
    {
        Answer answer;
        FILE* pipe = ::popen((line + " 2>&1").c_str(), "r");
        if (!pipe) return answer;
        std::array<char, 4096> buffer{};
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) answer.output.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return answer;
    }

    bool launch(const std::string& driver, std::string& whyNot)
    {
        driver_ = driver;
        const auto data = folder_ / ("data-" + driver);
        const auto log = (folder_ / ("dockerd-" + driver + ".log")).string();
        std::vector<std::string> arguments{daemon,
                                           "--data-root", data.string(),
                                           "--exec-root", (folder_ / "exec").string(),
                                           "--pidfile", (folder_ / "dockerd.pid").string(),
                                           "-H", host(),
                                           "--iptables=false", "--ip6tables=false", "--bridge=none",
                                           "--storage-driver", driver};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so the daemon and its containerd are ended together.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int spawned = ::posix_spawn(&pid_, daemon, &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            pid_ = -1;
            whyNot = "dockerd could not be started";
            return false;
        }

        // Ready when the client gets an answer, or given up when the daemon ended or a minute passed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                whyNot = "dockerd ended at start with the " + driver + " driver: " + lastLines(log);
                return false;
            }
            if (docker({"version", "--format", "{{.Server.Version}}"}).succeeded()) return true;
        }
        whyNot = "dockerd did not answer within a minute: " + lastLines(log);
        return false;
    }

    void stop()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        // dockerd ends its containers and containerd before it exits.
        ::waitpid(pid_, &status, 0);
        ::kill(-pid_, SIGKILL);
        pid_ = -1;
        shell("umount -R " + quoted(folder_.string()) + " 2>/dev/null; true");
    }

    static std::string lastLines(const std::string& file)
    {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::string out;
        for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) out += lines[i] + " ";
        return out;
    }

    std::filesystem::path folder_;
    std::string driver_;
    pid_t pid_ = -1;
    mutable int builds_ = 0;
};

} // namespace korvane::desktop::testing
