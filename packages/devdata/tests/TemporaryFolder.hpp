/*
 * Adds string paths and helpers that create missing parent folders to the shared temporary folder,
 * which the tests in this namespace use under the same name.
 */
#pragma once

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvane::devdata::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder : public korvane::testing::TemporaryFolder {
public:
    using korvane::testing::TemporaryFolder::TemporaryFolder;

    // The base is named in full because the path below hides its own; a plain path() would call
    // back here without end.
    const std::filesystem::path& root() const { return korvane::testing::TemporaryFolder::path(); }
    std::string path(const std::string& relative = "") const
    {
        // Joining an empty path would leave a slash at the end.
        return relative.empty() ? root().string() : (root() / relative).string();
    }

    std::string makeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(root() / relative);
        return path(relative);
    }

    std::string writeFile(const std::string& relative, const std::string& contents = "x") const
    {
        auto file = root() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << contents;
        return file.string();
    }
};

} // namespace korvane::devdata::testing
