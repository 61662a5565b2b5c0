#pragma once

// A fake docker on a PATH of its own, printing Docker's recorded output.
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/RecordedOutputs.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace korvane::desktop::testing {

using korvane::testing::FakeTool;
// Tools run only in a folder no other user can change: this gives the fake docker one, and says
// why not where the build folder can't give one.
using PrivateToolFolder = korvane::testing::FakeProgramFolder;

using korvane::testing::fixture;
using korvane::testing::fixturePath;

// A fake docker that answers the inventory's commands with the recorded outputs.
inline void answerInventory(FakeTool& docker)
{
    docker.answer("system df --format", fixturePath("docker/system-df.json"))
        .answer("system df", fixturePath("docker/system-df-v.json"))
        .answer("image ls", fixturePath("docker/image-ls.txt"))
        .answer("image inspect", fixturePath("docker/image-inspect-layers.txt"))
        .answer("history", fixturePath("docker/history-postgres.txt"))
        .answer("info", fixturePath("docker/info-engine.txt"));
}

} // namespace korvane::desktop::testing
