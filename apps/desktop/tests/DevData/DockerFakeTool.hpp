#pragma once

// The fake docker of the engine's tests, on a PATH of its own, printing Docker's recorded output.
#include "../../../../packages/devdata/tests/DockerInventoryFakeTool.hpp"

#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <optional>
#include <string>

namespace korvane::desktop::testing {

using devdata::testing::FakeTool;
using devdata::testing::fixture;
using devdata::testing::fixturePath;

// Tools run only in a folder no other user can change: this gives the fake docker one, as the
// neighbouring tests have theirs, and says why not where the build folder can't give one.
class PrivateToolFolder {
public:
    std::optional<std::string> whyNot() const
    {
        auto probe = platform::makePrivateFolder((folder_.path() / "probe").string());
        if (probe.path) return std::nullopt;
        return "the build folder is not private here: " + probe.error;
    }

private:
    korvane::testing::TemporaryFolder folder_{korvane::testing::testProgramFolder()};
    korvane::testing::ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", folder_.path().string()};
};

// In a test body: skips, with the reason, where the fake docker can't run.
#define KORVANE_SKIP_UNLESS_TOOLS_RUN()                                                                                \
    ::korvane::desktop::testing::PrivateToolFolder privateToolFolder;                                                  \
    if (auto why = privateToolFolder.whyNot()) GTEST_SKIP() << *why

// A fake docker that answers the three inventory commands with the recorded outputs.
inline void answerInventory(FakeTool& docker)
{
    docker.answer("system df", fixturePath("docker/system-df-v.json"))
        .answer("image ls", fixturePath("docker/image-ls.txt"))
        .answer("info", fixturePath("docker/info-engine.txt"));
}

} // namespace korvane::desktop::testing
