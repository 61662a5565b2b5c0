#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// The keys Korvane reads of a freedesktop.org desktop entry's [Desktop Entry] group.
struct DesktopEntry {
    // The desktop-file id: the path below "applications" with "/" turned into "-".
    std::string id{};
    std::string path{};
    std::string type{};
    // The unlocalized Name.
    std::string name{};
    std::optional<std::string> exec{};
    std::optional<std::string> tryExec{};
    bool noDisplay = false;
    bool hidden = false;
    // X-Flatpak and X-SnapInstanceName, written by the two stores when they export an entry.
    std::optional<std::string> flatpakID{};
    std::optional<std::string> snapInstanceName{};

    bool isShownApplication() const { return type == "Application" && !noDisplay && !hidden; }

    // TryExec, else the first word of Exec that is neither `env` nor one of its options and
    // assignments; absent without either.
    std::optional<std::string> program() const;

    // `id` and `path` are left empty.
    static DesktopEntry parse(std::string_view text);

    bool operator==(const DesktopEntry&) const = default;
};

// Exec split into its arguments: double quotes group, a backslash inside them escapes
// the next character, field codes (%f, %U, ...) are dropped and "%%" stands for "%", inside
// quotes as well.
std::vector<std::string> desktopExecArguments(std::string_view exec);

// Absent when the file cannot be read.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::string id);

// Every entry of "<folder>/applications" and its subfolders, for each folder in order
// (names sorted within a folder). The first file of an id wins, hidden ones included,
// since an entry that hides an application masks the same id in later folders.
std::vector<DesktopEntry> desktopEntries(const std::vector<std::string>& dataFolders);

} // namespace korvane::platform
