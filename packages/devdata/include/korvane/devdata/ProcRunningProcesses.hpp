#pragma once

#include "korvane/devdata/RunningProcess.hpp"
#include "korvane/platform/ProcessTable.hpp"

namespace korvane::devdata {

// The current user's processes from /proc. Processes whose executable cannot be read
// (non-dumpable ones among them) are left out: they match neither by name nor by folder.
class ProcRunningProcesses : public RunningProcessSource {
public:
    ProcRunningProcesses();
    explicit ProcRunningProcesses(platform::ProcessTableOptions options) : options_(std::move(options)) {}

    std::optional<std::vector<RunningProcess>> processes() const override;

private:
    platform::ProcessTableOptions options_;
};

} // namespace korvane::devdata
