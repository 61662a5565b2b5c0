#pragma once

#include "korvane/models/Date.hpp"
#include "korvane/models/FileURL.hpp"

#include <cstdint>
#include <optional>

namespace korvane::devdata {

// An installer, package or disk image lying in the download folder.
struct DownloadedInstaller {
    models::FileURL url{};
    std::uint64_t bytes = 0;
    // The file's modification date.
    std::optional<models::Date> downloadedAt{};

    const std::string& id() const { return url.path(); }

    bool operator==(const DownloadedInstaller&) const = default;
};

} // namespace korvane::devdata
