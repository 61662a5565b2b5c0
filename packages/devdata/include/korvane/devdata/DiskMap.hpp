#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// One folder of the disk map with its largest sub-folders.
struct DiskMapNode {
    std::string path{};
    std::string name{};
    // Everything counted below the folder, listed as a child or not.
    std::uint64_t bytes = 0;
    // Largest first.
    std::vector<DiskMapNode> children{};

    const std::string& id() const { return path; }
    records::FileURL url() const { return records::FileURL::directory(path); }
    bool isHidden() const { return !name.empty() && name.front() == '.'; }

    // This node or the descendant kept in the tree whose path is `path`; nullptr when none
    // is. The pointer lives as long as this node.
    const DiskMapNode* node(std::string_view path) const;

    bool operator==(const DiskMapNode&) const = default;
};

// A generated folder (installed dependencies, a framework cache, confirmed build output).
struct GeneratedFolderFind {
    std::string path{};
    // The lower-case folder name of the rule, such as "node_modules".
    std::string ruleName{};
    std::uint64_t bytes = 0;
    // The folder's own modification time in whole seconds.
    std::optional<records::Date> lastModified{};

    const std::string& id() const { return path; }
    // The project that holds it.
    std::string projectPath() const;

    bool operator==(const GeneratedFolderFind&) const = default;
};

struct DiskMap {
    // One per root that could be walked, largest first.
    std::vector<DiskMapNode> roots{};
    // Largest first.
    std::vector<GeneratedFolderFind> generated{};
    // Folders that could not be read and entries that could not be examined.
    std::uint64_t unreadableCount = 0;
    // A hard-linked file counts once.
    std::uint64_t fileCount = 0;
    records::Date scannedAt{};
    double duration = 0;
    // Paths not entered because they are to be skipped, in ascending order.
    std::vector<std::string> skipped{};

    std::uint64_t totalBytes() const;
    std::uint64_t generatedBytes() const;
    // The node found by the first root whose subtree holds `path`.
    const DiskMapNode* node(std::string_view path) const;

    bool operator==(const DiskMap&) const = default;
};

// Counts run on across the roots of one scan.
struct DiskMapProgress {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    // The top-level folder being walked.
    std::string currentFolder{};

    bool operator==(const DiskMapProgress&) const = default;
};

} // namespace korvane::devdata
