#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The process table as /proc shows it.
namespace korvane::platform {

struct ProcessEntry {
    std::int32_t pid = 0;
    // 0 for processes the kernel started itself.
    std::int32_t parentPID = 0;
    std::uint32_t realUID = 0;
    // Owner of /proc/<pid>. The kernel hands the entries of a non-dumpable
    // process (ssh-agent, a setuid program) to root.
    std::uint32_t entriesOwnerUID = 0;
    // `comm`, else the executable's base name, else "unknown process".
    std::string name;
    // Target of /proc/<pid>/exe; absent when it cannot be read.
    std::optional<std::string> executablePath;
    // Target of /proc/<pid>/cwd, exactly as the kernel gives it (a removed
    // folder carries " (deleted)"); absent when it cannot be read.
    std::optional<std::string> currentDirectory;
    // errno of reading the current folder when it is absent; ENOENT or ESRCH
    // means the process exited meanwhile.
    int currentDirectoryError = 0;

    // Entries owned by root although the process runs as someone else: only a
    // privileged reader can see its folder, whatever its real uid.
    bool isNonDumpable() const { return entriesOwnerUID == 0 && realUID != 0; }
    bool exitedWhileRead() const;

    bool operator==(const ProcessEntry&) const = default;
};

struct ProcessTableOptions {
    // A folder laid out like /proc; tests point it elsewhere.
    std::string procRoot = "/proc";
    // Only processes with this real uid get their name, executable and folder
    // read; the others are left out.
    std::optional<std::uint32_t> onlyRealUID;
};

// One reading of the table, in ascending pid order. Absent when the table
// itself cannot be listed, so "unreadable" never looks like "no processes".
// A process that exits during the reading is left out.
std::optional<std::vector<ProcessEntry>> readProcessTable(const ProcessTableOptions& options = {});

// One process; absent when it does not exist (any more) or its status is unreadable.
std::optional<ProcessEntry> readProcess(std::int32_t pid, const std::string& procRoot = "/proc");

// PPid of /proc/<pid>/status; absent when it cannot be read.
std::optional<std::int32_t> parentProcessID(std::int32_t pid, const std::string& procRoot = "/proc");

} // namespace korvane::platform
