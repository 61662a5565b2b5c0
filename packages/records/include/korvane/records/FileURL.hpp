#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::records {

// An absolute file location, kept as given until standardized. Two values are
// equal when their URL texts are equal, so "/a/b" and "/a/b/" differ.
class FileURL {
public:
    // The file-system root.
    FileURL();

    // A relative path is taken against the current working folder.
    static FileURL path(std::string_view path, bool isDirectory = false);
    static FileURL directory(std::string_view path) { return FileURL::path(path, true); }

    // Reads an absolute "file://" URL text; nothing for anything else.
    static std::optional<FileURL> parse(std::string_view absoluteString);

    // The path without scheme, percent-encoding or trailing "/" (except for the root).
    const std::string& path() const { return path_; }
    bool isDirectory() const { return directory_; }
    std::string absoluteString() const;

    // Removes "." and resolves ".." against the preceding component without touching the disk.
    FileURL standardized() const;

    // "/" first, then each named component.
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;

    // `component` may hold several components separated by "/".
    FileURL appending(std::string_view component, bool isDirectory = false) const;
    FileURL deletingLastPathComponent() const;

    bool operator==(const FileURL& other) const { return path_ == other.path_ && directory_ == other.directory_; }
    std::strong_ordering operator<=>(const FileURL& other) const;

private:
    FileURL(std::string path, bool isDirectory) : path_(std::move(path)), directory_(isDirectory) {}

    std::string path_;
    bool directory_ = false;
};

std::string percentEncodePath(std::string_view path);
std::optional<std::string> percentDecode(std::string_view text);

} // namespace korvane::records

template <>
struct std::hash<korvane::records::FileURL> {
    std::size_t operator()(const korvane::records::FileURL& url) const noexcept
    {
        return std::hash<std::string>{}(url.path()) ^ static_cast<std::size_t>(url.isDirectory());
    }
};
