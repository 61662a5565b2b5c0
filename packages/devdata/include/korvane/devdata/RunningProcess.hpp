#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// One process of the current user, as the in-use guard sees it.
struct RunningProcess {
    std::int32_t pid = 0;
    // The last component of the executable's path.
    std::string name{};
    // The application the executable belongs to, from where it lies (see applicationName).
    std::optional<std::string> appName{};
    std::string executablePath{};
    // The kernel's name of the process: for a script it is the script's name where the
    // executable is its interpreter (npm runs as node).
    std::string commandName{};

    // Linux rules: a Flatpak id (".../flatpak/app/<id>/..."), "/opt/<name>/...", or an AppImage's
    // name without its version ("Cursor-0.42.3-x86_64.AppImage" gives "Cursor").
    static std::optional<std::string> applicationName(std::string_view executablePath);

    bool operator==(const RunningProcess&) const = default;
};

// A snapshot of the running processes; nothing when the process table cannot be read,
// which is a failure and not an empty list.
class RunningProcessSource {
public:
    virtual ~RunningProcessSource() = default;
    virtual std::optional<std::vector<RunningProcess>> processes() const = 0;
};

} // namespace korvane::devdata
