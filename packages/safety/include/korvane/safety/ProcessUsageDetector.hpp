#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::safety {

// One reading of the user's processes.
struct ProcessSnapshot {
    // Every process of the user whose current folder could be read, in table order.
    std::vector<ProcessUsage> processes;
    // Processes whose folder was unreadable for a reason other than having exited.
    int uninspectableCount = 0;

    bool operator==(const ProcessSnapshot&) const = default;
};

class ProcessSource {
public:
    virtual ~ProcessSource() = default;
    // Absent when the process list itself cannot be read.
    virtual std::optional<ProcessSnapshot> takeSnapshot() const = 0;
    virtual std::optional<std::int32_t> parentPID(std::int32_t pid) const = 0;
};

// The production source: /proc, processes whose real uid is the reader's.
class ProcProcessSource : public ProcessSource {
public:
    ProcProcessSource();
    // A folder laid out like /proc and the uid whose processes count.
    ProcProcessSource(std::string procRoot, std::uint32_t uid);

    // A process whose entries the kernel handed to root (non-dumpable) cannot be
    // inspected by its own unprivileged user either, and one the kernel refuses
    // even to root lies outside root's reach: both are passed over like another
    // user's process rather than making every project unconfirmable.
    std::optional<ProcessSnapshot> takeSnapshot() const override;
    std::optional<std::int32_t> parentPID(std::int32_t pid) const override;

private:
    std::string procRoot_;
    std::uint32_t uid_;
};

// Whether running programs have their current folder inside project folders.
class ProcessUsageDetector {
public:
    // Reads /proc; the own process is getpid().
    ProcessUsageDetector();
    ProcessUsageDetector(std::shared_ptr<const ProcessSource> source, std::int32_t ownPID);

    // One answer per distinct folder, keyed by the URL as passed in. One snapshot
    // serves every folder. Never throws.
    std::map<records::FileURL, ProjectUsage> usage(const std::vector<records::FileURL>& folders) const;

    static std::string uninspectableReason(int count);

    const std::shared_ptr<const ProcessSource>& source() const { return source_; }
    std::int32_t ownPID() const { return ownPID_; }

private:
    std::shared_ptr<const ProcessSource> source_;
    std::int32_t ownPID_;
};

} // namespace korvane::safety
