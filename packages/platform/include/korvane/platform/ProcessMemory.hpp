#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// The resident memory of one process, with what tells whose it is.
struct ProcessMemory {
    std::int32_t pid = 0;
    // Target of exe, without the kernel's " (deleted)" mark.
    std::string executablePath{};
    std::uint64_t residentBytes = 0;
    // The process's cgroup path (the unified hierarchy's, else systemd's).
    std::string cgroup{};

    bool operator==(const ProcessMemory&) const = default;
};

// Every process whose executable and resident size can be read, in ascending pid order;
// kernel threads and processes the caller may not inspect are left out. Absent when the
// process table itself cannot be listed.
std::optional<std::vector<ProcessMemory>> readProcessMemory(const std::string& procRoot = "/proc");

// The application id of the nearest desktop application scope on a cgroup path:
// "app[-<launcher>]-<id>-<random>.scope", with systemd's "\x2d" escapes decoded, so
// ".../app-gnome-org.gnome.Terminal-4242.scope" gives "org.gnome.Terminal".
std::optional<std::string> applicationScopeID(std::string_view cgroupPath);

} // namespace korvane::platform
