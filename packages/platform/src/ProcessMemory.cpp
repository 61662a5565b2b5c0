/*
 * Reads a proc tree into a list of processes with their executable path, resident memory and
 * cgroup, and finds an application's id in a cgroup path. readProcessMemory walks the numbered
 * folders and asks one helper for each fact. A process whose exe link or statm can't be read is
 * left out, while an unreadable cgroup file only leaves that field empty. applicationScopeID works
 * on text alone, so it needs no process to be running.
 */
#include "korvane/platform/ProcessMemory.hpp"

#include "TextFile.hpp"

#include "korvane/platform/DirectoryWalker.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace korvane::platform {

namespace {

// The whole name must be a positive decimal number: "812" passes, while "self", "12a", "0" and a
// number too big for 32 bits give nothing.
std::optional<std::int32_t> parsePID(std::string_view text)
{
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

std::optional<std::string> executable(const std::string& folder)
{
    std::string target(512, '\0');
    // readlink doesn't say when it cuts a target short, so a result that fills the buffer may be
    // incomplete: 512 bytes grow to 1024 and the link is read again.
    for (;;) {
        ssize_t n = ::readlink((folder + "/exe").c_str(), target.data(), target.size());
        if (n <= 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // Linux adds this to the link when the program's file has been unlinked while it runs; without
    // it the path is the one the program was started from.
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    return target;
}

// statm's second field counts resident pages.
std::optional<std::uint64_t> residentBytes(const std::string& folder)
{
    auto text = readTextFile(folder + "/statm");
    if (!text) return std::nullopt;
    auto space = text->find(' ');
    if (space == std::string::npos) return std::nullopt;
    auto start = text->data() + space + 1;
    std::uint64_t pages = 0;
    auto [end, error] = std::from_chars(start, text->data() + text->size(), pages);
    if (error != std::errc() || end == start) return std::nullopt;
    // Asked for once, as the page size doesn't change while the system runs. With 4096-byte pages,
    // 250 pages make 1024000 bytes.
    static const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return pages * pageSize;
}

std::string cgroupPath(const std::string& folder)
{
    auto text = readTextFile(folder + "/cgroup");
    if (!text) return {};
    std::string systemd;
    for (auto line : nonEmptyLines(*text)) {
        // The unified hierarchy's line wins wherever it stands, so it returns at once; the named
        // systemd hierarchy is only kept in case no such line follows.
        if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
        constexpr std::string_view named = ":name=systemd:";
        if (auto at = line.find(named); at != std::string_view::npos) systemd = line.substr(at + named.size());
    }
    return systemd;
}

std::string unescapedUnitName(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // All four characters of an escape must be there. "a\x2db" becomes "a-b", and a broken
        // escape is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            unsigned value = 0;
            auto [end, error] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
            if (error == std::errc() && end == text.data() + i + 4) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

std::optional<std::string> applicationScopeID(std::string_view cgroupPath)
{
    constexpr std::string_view prefix = "app-";
    constexpr std::string_view suffix = ".scope";
    // Goes from the last component up towards the root, so the innermost matching scope gives the
    // id.
    while (!cgroupPath.empty()) {
        auto slash = cgroupPath.rfind('/');
        auto component = slash == std::string_view::npos ? cgroupPath : cgroupPath.substr(slash + 1);
        cgroupPath = slash == std::string_view::npos ? std::string_view() : cgroupPath.substr(0, slash);
        if (component.size() <= prefix.size() + suffix.size() || component.substr(0, prefix.size()) != prefix ||
            component.substr(component.size() - suffix.size()) != suffix)
            continue;
        auto body = component.substr(prefix.size(), component.size() - prefix.size() - suffix.size());
        // Dashes inside the id are escaped, so the plain ones part launcher, id and random tail.
        auto last = body.rfind('-');
        if (last == std::string_view::npos || last == 0 || last + 1 == body.size()) continue;
        auto head = body.substr(0, last);
        auto first = head.find('-');
        // "app-launcher-editor-42.scope" has the body "launcher-editor-42"; the last dash cuts off
        // "42", the first one "launcher", and "editor" is left. In "app-editor-42.scope" no
        // launcher is named and the whole head is the id.
        auto id = first == std::string_view::npos ? head : head.substr(first + 1);
        if (id.empty()) continue;
        return unescapedUnitName(id);
    }
    return std::nullopt;
}

std::optional<std::vector<ProcessMemory>> readProcessMemory(const std::string& procRoot)
{
    auto names = directoryEntryNames(procRoot);
    if (!names) return std::nullopt;
    std::vector<ProcessMemory> out;
    for (const auto& name : *names) {
        auto pid = parsePID(name);
        if (!pid) continue;
        const std::string folder = procRoot + "/" + name;
        auto path = executable(folder);
        // A process can exit between the listing and this read, so a failure skips it and doesn't
        // end the walk.
        if (!path) continue;
        auto resident = residentBytes(folder);
        if (!resident) continue;
        out.push_back(ProcessMemory{.pid = *pid, .executablePath = std::move(*path), .residentBytes = *resident,
                                    .cgroup = cgroupPath(folder)});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return out;
}

} // namespace korvane::platform
