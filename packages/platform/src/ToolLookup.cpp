/*
 * Finds a tool by absolute path or along a search path and decides whether it may be run. lookUp
 * locates the file, judged checks it with checkToolFile, and interpreterProblem sends a script's
 * interpreter back through lookUp, so the three call each other with a growing depth. A result
 * carries a path, a problem when the file was found but refused, or neither when nothing was
 * found.
 */
#include "korvane/platform/ToolLookup.hpp"

#include "korvane/platform/PrivateFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace korvane::platform {

namespace {

// The kernel follows no more than this many interpreters.
constexpr int deepestInterpreter = 4;

bool isExecutableFile(const std::string& path)
{
    struct stat status {};
    // The regular-file test is needed because folders usually pass the execute check too.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        auto end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        out.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return out;
}

// The `#!` line's interpreter and, for env, the program it looks up; nothing for a binary.
struct Interpreter {
    std::string path;
    std::string program;
};

std::optional<Interpreter> interpreterOf(const std::string& file)
{
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO with no writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    char buffer[256];
    ssize_t got;
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 2 || buffer[0] != '#' || buffer[1] != '!') return std::nullopt;
    std::string_view line(buffer + 2, static_cast<std::size_t>(got) - 2);
    line = line.substr(0, line.find_first_of("\r\n"));
    const auto parts = words(line);
    if (parts.empty()) return std::nullopt;
    Interpreter out{parts[0], {}};
    const auto slash = out.path.rfind('/');
    // Compared by the last component, so env is recognised in whichever folder it lies.
    if (out.path.substr(slash == std::string::npos ? 0 : slash + 1) == "env") {
        // env's options and VAR=value settings come first; -S only splits what follows.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            // For "#!/usr/bin/env -S A=1 tool -v" this skips "-S" and "A=1" and takes "tool"; the
            // rest are the tool's arguments.
            if (parts[i].front() == '-' || parts[i].find('=') != std::string::npos) continue;
            out.program = parts[i];
            break;
        }
    }
    return out;
}

FoundTool judged(const std::string& file, std::string_view searchPath, int depth);
FoundTool lookUp(std::string_view name, std::string_view searchPath, int depth);

// What a file starts, judged as the file is: the interpreter, and the program env finds.
std::string interpreterProblem(const std::string& file, std::string_view searchPath, int depth)
{
    const auto interpreter = interpreterOf(file);
    if (!interpreter) return {};
    // The tool itself has depth 0, so a file at depth 4 may still be a binary but not another
    // script. This also ends a loop of scripts that name each other.
    if (depth >= deepestInterpreter) return file + " starts too many interpreters in turn.";
    for (const auto& name : {interpreter->path, interpreter->program}) {
        if (name.empty()) continue;
        const auto found = lookUp(name, searchPath, depth + 1);
        // Only a refusal stops here; a name that isn't found has an empty problem. The texts are
        // joined, so the message shows the chain from the script down to the refused file.
        if (!found.problem.empty()) return file + " starts " + name + ". " + found.problem;
    }
    return {};
}

FoundTool judged(const std::string& file, std::string_view searchPath, int depth)
{
    const auto check = checkToolFile(file);
    if (!check.usable) return {std::nullopt, check.problem};
    if (auto problem = interpreterProblem(file, searchPath, depth); !problem.empty()) return {std::nullopt, problem};
    return {file, {}};
}

FoundTool lookUp(std::string_view name, std::string_view searchPath, int depth)
{
    if (name.empty()) return {};
    if (name.find('/') != std::string_view::npos) {
        // A relative path would depend on the working folder, so it is refused with a reason and
        // not just reported as missing.
        if (name.front() != '/') return {std::nullopt, std::string(name) + " is not an absolute path."};
        if (!isExecutableFile(std::string(name))) return {};
        return judged(std::string(name), searchPath, depth);
    }
    std::size_t start = 0;
    // The comparison includes the size itself, so the empty entry after a final colon is visited
    // and then skipped like other empty ones.
    while (start <= searchPath.size()) {
        auto end = searchPath.find(':', start);
        if (end == std::string_view::npos) end = searchPath.size();
        const auto folder = searchPath.substr(start, end - start);
        start = end + 1;
        // Empty and relative entries would name the tool's working folder.
        if (folder.empty() || folder.front() != '/') continue;
        auto candidate = std::string(folder);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        // The first executable match decides, even when it is refused: later folders aren't tried
        // in its place.
        if (isExecutableFile(candidate)) return judged(candidate, searchPath, depth);
    }
    return {};
}

} // namespace

std::string FoundTool::refusal(std::string_view name) const
{
    // Makes sense only when `problem` is filled; a tool that wasn't found would give a sentence
    // without a reason.
    return "Korvane won't run " + std::string(name) + ": " + problem;
}

FoundTool findTool(std::string_view name, std::string_view searchPath) { return lookUp(name, searchPath, 0); }

} // namespace korvane::platform
