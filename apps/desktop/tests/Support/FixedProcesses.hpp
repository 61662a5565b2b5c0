#pragma once

#include "korvane/devdata/InUseGuard.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane::desktop::testing {

// A process table that always lists the same processes.
class FixedProcesses : public devdata::RunningProcessSource {
public:
    explicit FixedProcesses(std::vector<devdata::RunningProcess> list) : list_(std::move(list)) {}
    std::optional<std::vector<devdata::RunningProcess>> processes() const override { return list_; }

private:
    std::vector<devdata::RunningProcess> list_;
};

// An in-use guard that sees a process of each name running from /usr/bin.
inline devdata::InUseGuard guardOver(std::vector<std::string> running = {})
{
    std::vector<devdata::RunningProcess> list;
    for (const auto& name : running)
        list.push_back(devdata::RunningProcess{
            .pid = 4242, .name = name, .executablePath = "/usr/bin/" + name, .commandName = name});
    return devdata::InUseGuard(std::make_shared<FixedProcesses>(std::move(list)));
}

} // namespace korvane::desktop::testing
