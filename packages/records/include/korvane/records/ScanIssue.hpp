#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/RawValue.hpp"

#include <string>

namespace korvane::records {

// A problem met while scanning; the scan goes on past it.
struct ScanIssue {
    enum class Kind { gitFailed, staleWorktree, unreadable, permissionDenied };

    // Standardizes the path and forms the id from the kind and that path.
    ScanIssue(const FileURL& path, Kind kind, std::string message);

    const std::string& id() const { return id_; }
    const FileURL& path() const { return path_; }
    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }

    bool operator==(const ScanIssue&) const = default;

    json::Json toJSON() const;
    // The stored id is never read: it is formed again.
    static ScanIssue fromJSON(const json::Json& value);

private:
    std::string id_;
    FileURL path_;
    Kind kind_;
    std::string message_;
};

template <>
struct RawValues<ScanIssue::Kind> {
    using K = ScanIssue::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 4> table{{
        {K::gitFailed, "gitFailed"},
        {K::staleWorktree, "staleWorktree"},
        {K::unreadable, "unreadable"},
        {K::permissionDenied, "permissionDenied"},
    }};
};

} // namespace korvane::records
