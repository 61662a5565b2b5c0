// Stands in for git during one probed scan: runs the real git named in the file "target"
// beside this executable, then appends the run's duration in nanoseconds and Git's
// subcommand to "calls.log" there. Exit status and signals pass through unchanged.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string besideSelf(const char* name)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// The first argument that is neither an option nor the value of "-c" or "-C".
std::string subcommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "-c" || argument == "-C") {
            ++i;
            continue;
        }
        if (!argument.starts_with("-")) return std::string(argument);
    }
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    std::string git;
    std::getline(std::ifstream(besideSelf("target")), git);
    if (git.empty()) return 127;

    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) return 127;
    if (child == 0) {
        std::vector<char*> arguments(argv, argv + argc);
        arguments[0] = git.data();
        arguments.push_back(nullptr);
        execv(git.c_str(), arguments.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);

    std::string line = std::to_string(nanoseconds.count()) + " " + subcommand(argc, argv) + "\n";
    int log = open(besideSelf("calls.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log >= 0) {
        [[maybe_unused]] auto written = write(log, line.data(), line.size());
        close(log);
    }

    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
