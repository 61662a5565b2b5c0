#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// Outputs recorded from the real tools the developer-data engine reads (docker among them), kept
// beside that engine's tests and read by every test that fakes those tools.
namespace korvane::testing {

inline std::string fixturePath(const std::string& relative)
{
    return (std::filesystem::path(KORVANE_SOURCE_DIR) / "packages/devdata/tests/fixtures" / relative).string();
}

inline std::string fixture(const std::string& relative)
{
    std::ifstream in(fixturePath(relative), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace korvane::testing
