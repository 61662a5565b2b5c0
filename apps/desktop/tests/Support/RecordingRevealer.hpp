#pragma once

#include "Services/ItemRevealer.hpp"

#include <string>
#include <vector>

namespace korvane::desktop::testing {

// Shows nothing; keeps what each call asked to show, and answers that it was shown.
class RecordingRevealer final : public ItemRevealer {
public:
    std::vector<std::vector<std::string>> asked;
    void reveal(const std::vector<std::string>& paths, QObject*, Done done) override
    {
        asked.push_back(paths);
        done(true);
    }
};

} // namespace korvane::desktop::testing
