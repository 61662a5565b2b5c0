#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

// A program looked up on a search path as execvp would, and judged before it may run.
struct FoundTool {
    // The file to run; absent when nothing of that name is there, or when it may not run.
    std::optional<std::string> path;
    // Why it may not run, as sentences; empty when it may, and when nothing was found.
    std::string problem;

    // The line for the tool log and the result: "Korvane won't run npm: …".
    std::string refusal(std::string_view name) const;
};

// The first file of that name in the absolute entries of `searchPath` that may be executed,
// then judged: it and the way to it must pass checkToolFile, and so must the interpreter its
// first line names (`#!/usr/bin/env node` looks `node` up on the same path), since that is
// what runs. The first one found is the one a terminal would run, so a refused one is never
// passed over for another. A name with a slash is taken as the path of the file, and must be
// absolute.
FoundTool findTool(std::string_view name, std::string_view searchPath);

} // namespace korvane::platform
