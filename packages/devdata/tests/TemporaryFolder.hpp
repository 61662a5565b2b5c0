#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvane::devdata::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-devdata-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = std::filesystem::canonical(pattern);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& relative = "") const
    {
        return relative.empty() ? root_.string() : (root_ / relative).string();
    }

    std::string makeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(root_ / relative);
        return path(relative);
    }

    std::string writeFile(const std::string& relative, const std::string& contents = "x") const
    {
        auto file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << contents;
        return file.string();
    }

private:
    std::filesystem::path root_;
};

} // namespace korvane::devdata::testing
