#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>

namespace korvane::devdata {

// An installer, package or disk image lying in the download folder.
struct DownloadedInstaller {
    records::FileURL url{};
    std::uint64_t bytes = 0;
    // The file's modification date.
    std::optional<records::Date> downloadedAt{};

    const std::string& id() const { return url.path(); }

    bool operator==(const DownloadedInstaller&) const = default;
};

} // namespace korvane::devdata
