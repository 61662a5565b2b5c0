#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::devdata {

// A large data folder that nothing installed claims.
struct AppLeftover {
    records::FileURL url{};
    // The display kind of the data folder it lies in.
    std::string kind{};
    std::uint64_t bytes = 0;
    std::optional<records::Date> lastModified{};

    const std::string& id() const { return url.path(); }
    std::string name() const { return url.lastPathComponent(); }

    bool operator==(const AppLeftover&) const = default;
};

} // namespace korvane::devdata
