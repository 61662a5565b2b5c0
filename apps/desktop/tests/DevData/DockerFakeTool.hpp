#pragma once

// The fake docker of the engine's tests, on a PATH of its own, printing Docker's recorded output.
#include "../../../../packages/devdata/tests/DockerInventoryFakeTool.hpp"

namespace korvane::desktop::testing {

using devdata::testing::FakeTool;
using devdata::testing::fixture;
using devdata::testing::fixturePath;

// A fake docker that answers the three inventory commands with the recorded outputs.
inline void answerInventory(FakeTool& docker)
{
    docker.answer("system df", fixturePath("docker/system-df-v.json"))
        .answer("image ls", fixturePath("docker/image-ls.txt"))
        .answer("info", fixturePath("docker/info-engine.txt"));
}

} // namespace korvane::desktop::testing
