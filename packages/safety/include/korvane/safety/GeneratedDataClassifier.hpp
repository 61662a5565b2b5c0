#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/GeneratedItem.hpp"
#include "korvane/safety/GitTrackingProviding.hpp"
#include "korvane/safety/ProjectBoundary.hpp"
#include "korvane/storage/EntryByteMap.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::safety {

// Decides which entries of a project folder are generated data and whether each may be
// cleaned: local checks first (type, boundary, protected names, nested repositories,
// unreadable contents), then one batched confirmation by Git per folder. Immutable.
class GeneratedDataClassifier {
public:
    // Standardizes the root, lowercases the custom names, and bounds the project at the
    // root with symbolic links resolved. Without a provider every Git confirmation fails.
    GeneratedDataClassifier(const records::FileURL& projectRoot, const std::set<std::string>& customGeneratedNames,
                            std::shared_ptr<const GitTrackingProviding> gitProvider);

    const records::FileURL& projectRoot() const { return projectRoot_; }
    const std::set<std::string>& customGeneratedNames() const { return customGeneratedNames_; }
    const std::shared_ptr<const GitTrackingProviding>& gitProvider() const { return gitProvider_; }
    const ProjectBoundary& boundary() const { return boundary_; }

    // One item per entry (of one folder) whose name matches a rule, in entry order, with
    // `relativePath` the entry's name. Bytes come from the map (a measurement's
    // generatedAllocatedBytes), by the entry's own spelling when recorded. Names in the two
    // sets and the siblings are lowercased; without siblings the entries' own names serve.
    // Never throws: Git failures become "unverified" exclusions.
    std::vector<records::GeneratedItem> classify(const std::vector<records::FileURL>& entries,
                                                const storage::EntryByteMap& allocatedBytesByName,
                                                const std::set<std::string>& nestedRepositoryNames,
                                                const std::set<std::string>& unreadableEntryNames,
                                                const std::optional<std::set<std::string>>& siblingNames = std::nullopt) const;

    // Items of every subproject, measured here, with paths relative to the project root
    // ("packages/web/node_modules"): subprojects in the given order, then by entry name.
    // Throws only records::CancellationError.
    std::vector<records::GeneratedItem> classifyNested(const std::vector<records::FileURL>& subprojects,
                                                      const storage::StorageMeasurer& measurer,
                                                      const storage::CancellationTest& isCancelled = {}) const;

    // Repeats every check against the disk as it is now, just before the folder moves:
    // none when still eligible, otherwise the reason it must stay. Never throws.
    std::optional<records::GeneratedItemExclusion> revalidate(const records::FileURL& entry,
                                                             const storage::StorageMeasurer& measurer) const;

    // Lowercased names of every entry of the URL's parent folder, its own included; empty when unlistable.
    static std::set<std::string> siblingNames(const records::FileURL& url);

private:
    records::FileURL projectRoot_;
    std::set<std::string> customGeneratedNames_;
    std::shared_ptr<const GitTrackingProviding> gitProvider_;
    ProjectBoundary boundary_;
};

} // namespace korvane::safety
