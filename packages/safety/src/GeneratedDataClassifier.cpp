/*
 * Decides which entries of a project folder are generated data that may be cleaned, and gives the
 * others that match a rule an exclusion with its reason. classify matches names against the rules,
 * then checks entry type, project boundary, nested repositories and readability, and asks Git last
 * about what is left. classifyNested gathers the inputs for subprojects by measuring their
 * matching folders, and revalidate repeats the decision for one folder with fresh inputs. An item
 * without an exclusion counts as cleanable, so a Git check or a measurement that fails is turned
 * into an unverified exclusion.
 */
#include "korvane/safety/GeneratedDataClassifier.hpp"

#include "korvane/records/Cancellation.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/safety/EntryType.hpp"
#include "korvane/safety/GeneratedDataRules.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

namespace korvane::safety {

using records::FileURL;
using records::GeneratedItem;
using records::GeneratedItemExclusion;
using Code = GeneratedItemExclusion::Code;

namespace {

// Both Git errors are caught in classify, which puts their text into the "Couldn't check Git"
// reason of every candidate.
struct MissingGitProvider : std::runtime_error {
    MissingGitProvider() : std::runtime_error("Korvane wasn't given a way to run Git") {}
};

struct MissingGitAnswer : std::runtime_error {
    MissingGitAnswer() : std::runtime_error("Git didn't report on every folder") {}
};

// An entry that matched a rule, kept with its rule and parent folder until Git has answered. An
// empty exclusion means that no check has ruled it out so far.
struct Match {
    std::string name;
    FileURL folder;
    GeneratedDataRule rule;
    bool isDirectory;
    std::uint64_t bytes;
    std::optional<GeneratedItemExclusion> exclusion;
};

// Ignores case, so ".GIT" counts too. The length is tested first, so names of another length are
// never lowercased.
bool isGitEntryName(std::string_view name) { return name.size() == 4 && records::lowercased(name) == ".git"; }

std::string reason(const std::exception& error)
{
    auto text = records::trimmedDescription(error.what());
    return text.empty() ? std::string("unknown error") : text;
}

GeneratedItemExclusion trackedExclusion(std::int64_t count)
{
    std::string noun = count == 1 ? " file" : " files";
    return {Code::trackedByGit, "Contains " + std::to_string(count) + noun + " tracked by Git."};
}

// A name Git gave no count for is an error, not zero: taken as zero, a folder whose tracked files
// are unknown could pass.
std::int64_t countFor(const std::map<std::string, std::int64_t>& counts, const std::string& name)
{
    auto found = counts.find(name);
    if (found == counts.end()) throw MissingGitAnswer();
    return found->second;
}

// Asks Git once about the remaining candidates of one folder; one answer per match.
std::vector<std::optional<GeneratedItemExclusion>> gitExclusions(const GitTrackingProviding* provider,
                                                                 const std::vector<const Match*>& matches)
{
    if (!provider) throw MissingGitProvider();
    // One location and one count query serve all matches, so they must share a folder. Entries
    // from two folders throw here, and classify then marks all the candidates unverified.
    if (matches.empty()) throw MissingGitAnswer();
    const FileURL& folder = matches.front()->folder;
    for (const Match* match : matches)
        if (!(match->folder == folder)) throw MissingGitAnswer();

    std::vector<std::optional<GeneratedItemExclusion>> answers;
    const WorkingTreeLocation location = provider->workingTreeLocation(folder);
    if (location == WorkingTreeLocation::notInRepository) {
        // Without a repository the tier alone decides: build outputs are excluded because there is
        // no Git answer to confirm them, and the other tiers pass.
        for (const Match* match : matches) {
            if (match->rule.tier == GeneratedDataTier::buildOutputs)
                answers.push_back(GeneratedItemExclusion{
                    Code::notIgnoredByGit, "Not in a Git repository, so Korvane can't confirm this folder is generated."});
            else
                answers.emplace_back();
        }
        return answers;
    }

    std::vector<std::string> names;
    for (const Match* match : matches) names.push_back(match->name);
    const auto counts = provider->trackedFileCounts(folder, names);

    std::set<std::string> ignored;
    // The ignore query is made only at the top level of a working tree and only for build outputs.
    // Elsewhere the set stays empty, and the insideWorkingTree case below is settled before the
    // set is looked at.
    if (location == WorkingTreeLocation::topLevel) {
        std::vector<std::string> buildOutputNames;
        for (const Match* match : matches)
            if (match->rule.tier == GeneratedDataTier::buildOutputs) buildOutputNames.push_back(match->name);
        if (!buildOutputNames.empty()) ignored = provider->ignoredEntryNames(folder, buildOutputNames);
    }

    // The order of the cases matters. Tracked files exclude a folder in every tier, even an
    // ignored one, because Git keeps tracking files that were added despite an ignore rule: a
    // count of 2 gives "Contains 2 files tracked by Git." Only then do the other tiers pass, while
    // a build output must also lie at the top level and be ignored.
    for (const Match* match : matches) {
        std::int64_t count = countFor(counts, match->name);
        if (count >= 1) {
            answers.push_back(trackedExclusion(count));
        } else if (match->rule.tier != GeneratedDataTier::buildOutputs) {
            answers.emplace_back();
        } else if (location == WorkingTreeLocation::insideWorkingTree) {
            answers.push_back(GeneratedItemExclusion{
                Code::notIgnoredByGit, "Inside a larger Git repository, so Korvane can't confirm this folder is generated."});
        } else if (ignored.count(match->name)) {
            answers.emplace_back();
        } else {
            answers.push_back(GeneratedItemExclusion{Code::notIgnoredByGit, "Not listed in .gitignore — it may contain source files."});
        }
    }
    return answers;
}

// Repositories that builds produce: Cargo build scripts' checkouts below
// target/<profile>/build/<name>/out/, and SwiftPM's checkouts/<package>/.git.
bool isBuildProducedRepository(const std::vector<std::string>& components, std::string_view ruleName)
{
    if (ruleName == "target") {
        auto build = std::find(components.begin(), components.end(), "build");
        if (build == components.end()) return false;
        // With "build" at i, the build's name is at i + 1, "out" must be at i + 2, and at least
        // one more component must follow. debug/build/foo-1/out/repo/.git has "build" at 1, "out"
        // at 3 and six components, more than the 4 needed, so it counts.
        auto i = static_cast<std::size_t>(build - components.begin());
        return components.size() > i + 3 && components[i + 2] == "out";
    }
    // checkouts/pkg/.git has three components and counts; checkouts/pkg/sub/.git has four and
    // doesn't.
    if (ruleName == ".build") return components.size() == 3 && components[0] == "checkouts";
    return false;
}

// Walks the folder until it meets a repository that isn't in a place builds are known to use. A
// walk that reports an error for the root also returns true, so a folder that couldn't be examined
// keeps its nested-repository mark.
bool containsRepositoryOutsideBuildProducts(const FileURL& folder, std::string_view ruleName)
{
    using platform::DirectoryWalker;
    const std::string root = folder.standardized().path();
    // The length of the root and its slash, cut off to make paths relative; "/" already ends in
    // its slash. For /p/target it is 10, so /p/target/debug becomes debug.
    const std::size_t prefix = root == "/" ? 1 : root.size() + 1;
    bool found = false;
    if (platform::isBareRepositoryLayout(AT_FDCWD, root.c_str())) return true;
    int rootError = DirectoryWalker::walk(root, [&](DirectoryWalker::Entry& entry) {
        if (entry.isSymbolicLink()) return DirectoryWalker::Action::skipDescendants;
        // A bare repository's HEAD stands where a ".git" would.
        const bool bare = entry.name() == "HEAD" && !entry.isDirectory() && platform::isBareRepositoryLayout(entry.directoryDescriptor());
        if (!bare && !isGitEntryName(entry.name())) return DirectoryWalker::Action::proceed;
        std::vector<std::string> components;
        std::string_view relative = entry.path().substr(prefix);
        // The last piece ends at relative.size(), which puts start past the end and finishes the
        // loop. "debug/build" gives two components.
        for (std::size_t start = 0; start <= relative.size();) {
            auto end = std::min(relative.find('/', start), relative.size());
            components.emplace_back(relative.substr(start, end - start));
            start = end + 1;
        }
        if (!isBuildProducedRepository(components, ruleName)) {
            found = true;
            return DirectoryWalker::Action::stop;
        }
        // The walk goes on after a build-produced repository, because another one found later may
        // not be.
        return DirectoryWalker::Action::skipDescendants;
    });
    return rootError != 0 || found;
}

// Drops "target" and ".build" when every folder of that name holds only repositories its build produced.
std::set<std::string> withoutBuildProducedRepositories(std::set<std::string> names, const std::vector<FileURL>& entries)
{
    for (std::string ruleName : {"target", ".build"}) {
        if (!names.count(ruleName)) continue;
        // Starts false so that a name without a matching entry keeps its mark. Where "Target" and
        // "target" stand side by side, both must pass: the first that fails sets this back to
        // false and ends the loop.
        bool onlyBuildProduced = false;
        for (const auto& entry : entries) {
            if (records::lowercased(entry.lastPathComponent()) != ruleName) continue;
            if (containsRepositoryOutsideBuildProducts(entry, ruleName)) {
                onlyBuildProduced = false;
                break;
            }
            onlyBuildProduced = true;
        }
        if (onlyBuildProduced) names.erase(ruleName);
    }
    return names;
}

std::set<std::string> lowercasedNames(const std::vector<std::string>& names)
{
    std::set<std::string> out;
    for (const auto& name : names) out.insert(records::lowercased(name));
    return out;
}

FileURL resolvedFolder(const FileURL& folder)
{
    return FileURL::directory(platform::resolvingSymbolicLinks(folder.standardized().path())).standardized();
}

} // namespace

GeneratedDataClassifier::GeneratedDataClassifier(const FileURL& projectRoot, const std::set<std::string>& customGeneratedNames,
                                                 std::shared_ptr<const GitTrackingProviding> gitProvider)
    : projectRoot_(projectRoot.standardized()),
      gitProvider_(std::move(gitProvider)),
      boundary_(ProjectBoundary::forProject(projectRoot))
{
    for (const auto& name : customGeneratedNames) customGeneratedNames_.insert(records::lowercased(name));
}

// Nested and unreadable names must come in lowercase, because they are looked up by the lowercased
// entry name; one in mixed case would not match, and its folder would miss that exclusion. Entries
// that match no rule or no longer exist give no item.
std::vector<GeneratedItem> GeneratedDataClassifier::classify(const std::vector<FileURL>& entries,
                                                             const storage::EntryByteMap& allocatedBytesByName,
                                                             const std::set<std::string>& nestedRepositoryNames,
                                                             const std::set<std::string>& unreadableEntryNames,
                                                             const std::optional<std::set<std::string>>& siblingNames) const
{
    std::set<std::string> siblings;
    // Given siblings take the place of the entries' own names. revalidate depends on this: it
    // passes a single entry, while the rule for it may depend on files beside it that classify
    // would not see.
    if (siblingNames) {
        siblings = *siblingNames;
    } else {
        for (const auto& entry : entries) siblings.insert(records::lowercased(entry.lastPathComponent()));
    }
    const auto nested = withoutBuildProducedRepositories(nestedRepositoryNames, entries);

    std::vector<Match> matches;
    for (const auto& entry : entries) {
        const std::string name = entry.lastPathComponent();
        auto rule = GeneratedDataRules::rule(name, siblings, customGeneratedNames_);
        if (!rule) continue;
        const EntryType type = entryType(entry);
        if (type == EntryType::missing) continue;
        const std::string key = records::lowercased(name);

        std::optional<GeneratedItemExclusion> exclusion;
        if (type == EntryType::symbolicLink) {
            exclusion = GeneratedItemExclusion{Code::symbolicLink, "Symbolic links are never followed during cleanup."};
        } else if (type == EntryType::file) {
            exclusion = GeneratedItemExclusion{Code::notADirectory, "Is a file, not a folder — only generated folders are cleaned."};
        } else {
            // Resolves the parent only and appends the name, so a link above the entry can't make
            // a folder elsewhere look as if it lay in the project. The first check below that
            // applies gives the reason shown.
            const FileURL location = resolvedFolder(entry.deletingLastPathComponent()).appending(name, true);
            if (!boundary_.isGeneratedEntryLocation(location))
                exclusion = GeneratedItemExclusion{Code::outsideProject, "Outside the selected project boundary."};
            else if (boundary_.isProtected(location))
                exclusion = GeneratedItemExclusion{Code::protectedName, boundary_.protectionReason(location)};
            else if (nested.count(key))
                exclusion = GeneratedItemExclusion{Code::nestedRepository, "Contains a nested Git repository."};
            else if (unreadableEntryNames.count(key) || isMountedFolder(entry))
                // A mount is never walked into, so what it holds is unknown.
                exclusion = GeneratedItemExclusion{Code::unverified, "Couldn't read everything inside this folder."};
        }
        matches.push_back({name, entry.deletingLastPathComponent().standardized(), *rule, type == EntryType::directory,
                           allocatedBytesByName.bytesOfEntry(name), std::move(exclusion)});
    }

    // Only matches without an exclusion go to Git. positions remembers where each one came from:
    // if matches 0 and 2 remain, answers[1] goes back to matches[2]. The pointers stay valid
    // because matches no longer grows.
    std::vector<const Match*> candidates;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (matches[i].exclusion) continue;
        candidates.push_back(&matches[i]);
        positions.push_back(i);
    }
    if (!candidates.empty()) {
        std::vector<std::optional<GeneratedItemExclusion>> answers;
        auto unverified = [&](const std::string& why) {
            // Replaces the whole list, so a failed query leaves an exclusion for every candidate,
            // and the loop that copies answers back finds one at each index.
            answers.assign(candidates.size(), GeneratedItemExclusion{Code::unverified, "Couldn't check Git: " + why + "."});
        };
        try {
            answers = gitExclusions(gitProvider_.get(), candidates);
        } catch (const std::exception& error) {
            unverified(reason(error));
        } catch (...) {
            unverified("unknown error");
        }
        for (std::size_t i = 0; i < positions.size(); ++i) matches[positions[i]].exclusion = std::move(answers[i]);
    }

    std::vector<GeneratedItem> items;
    items.reserve(matches.size());
    for (auto& match : matches)
        items.push_back({match.name, match.rule.kind, match.bytes, match.isDirectory, std::move(match.exclusion)});
    return items;
}

std::vector<GeneratedItem> GeneratedDataClassifier::classifyNested(const std::vector<FileURL>& subprojects,
                                                                   const storage::StorageMeasurer& measurer,
                                                                   const storage::CancellationTest& isCancelled) const
{
    auto cancelled = [&] { return isCancelled && isCancelled(); };
    std::vector<GeneratedItem> all;
    for (const auto& given : subprojects) {
        const FileURL subproject = given.standardized();
        // Cancellation throws instead of returning what was gathered, so a partial list can't be
        // taken for a complete one.
        if (cancelled()) throw records::CancellationError();
        const FileURL resolved = resolvedFolder(subproject);
        // A subproject that a link leads out of the project is passed over and gives no items.
        if (!boundary_.contains(resolved)) continue;

        std::vector<std::string> names = platform::directoryEntryNames(subproject.path()).valueOr(std::vector<std::string>{});
        std::stable_sort(names.begin(), names.end());
        std::vector<FileURL> entries;
        for (const auto& name : names) entries.push_back(subproject.appending(name));
        // Built from all the names before any are filtered out, because a rule may depend on a
        // neighbour that isn't generated itself.
        const auto siblings = lowercasedNames(names);

        storage::EntryByteMap bytes;
        std::set<std::string> nested;
        std::set<std::string> unreadable;
        for (const auto& entry : entries) {
            const std::string name = entry.lastPathComponent();
            if (!GeneratedDataRules::rule(name, siblings, customGeneratedNames_)) continue;
            // Only folders are measured; classify gives links and files their exclusion without a
            // size.
            if (entryType(entry) != EntryType::directory) continue;
            const std::string key = records::lowercased(name);
            storage::StorageMeasurement measurement;
            try {
                measurement = measurer.measure(entry, isCancelled);
            } catch (const std::exception&) {
                // measure may have thrown because of the cancellation. Asking again tells that
                // from a failed read, which only marks this folder unreadable and lets the others
                // go on.
                if (cancelled()) throw records::CancellationError();
                unreadable.insert(key);
                continue;
            }
            bytes.add(key, name, measurement.generatedAllocatedBytes.sum());
            // The folder may be a repository itself or hold one further down, and either one marks
            // it.
            if (isRepositoryFolder(entry) || !measurement.nestedRepositoryNames.empty()) nested.insert(key);
            if (!measurement.unreadableEntryNames.empty()) unreadable.insert(key);
        }

        std::string prefix;
        auto rootComponents = boundary_.root.pathComponents();
        auto components = resolved.pathComponents();
        // The components beyond the root's make the path relative to the project: root /p and
        // subproject /p/apps/web give "apps/web/", so its node_modules is reported as
        // apps/web/node_modules. For the root itself the prefix stays empty.
        for (std::size_t i = rootComponents.size(); i < components.size(); ++i) prefix += components[i] + "/";

        for (auto& item : classify(entries, bytes, nested, unreadable, siblings)) {
            item.relativePath = prefix + item.relativePath;
            all.push_back(std::move(item));
        }
    }
    return all;
}

// Sends one folder through classify again with freshly read inputs. An empty result means it may
// still be cleaned, so each failure on the way has to end in an exclusion.
std::optional<GeneratedItemExclusion> GeneratedDataClassifier::revalidate(const FileURL& entry,
                                                                          const storage::StorageMeasurer& measurer) const
{
    const FileURL url = entry.standardized();
    const std::string key = records::lowercased(url.lastPathComponent());
    std::set<std::string> nested;
    std::set<std::string> unreadable;
    if (entryType(url) == EntryType::directory) {
        auto names = platform::directoryEntryNames(url.path());
        if (!names) {
            unreadable.insert(key);
        } else {
            try {
                auto measurement = measurer.measure(url);
                // Catches ".git" in any letter case among the direct entries, where
                // isRepositoryFolder asks for that exact spelling.
                bool holdsGit = std::any_of(names->begin(), names->end(), [](const std::string& n) { return isGitEntryName(n); });
                if (holdsGit || isRepositoryFolder(url) || !measurement.nestedRepositoryNames.empty()) nested.insert(key);
                if (!measurement.unreadableEntryNames.empty()) unreadable.insert(key);
            } catch (const std::exception&) {
                unreadable.insert(key);
            }
        }
    }
    // The byte map is left empty because only the exclusion is read from the result.
    auto items = classify({url}, {}, nested, unreadable, siblingNames(url));
    // No item means that the folder is gone or its name no longer matches a rule, for instance
    // because a neighbouring file the rule relied on was removed. Returning an empty value here
    // would approve it.
    if (items.empty()) return GeneratedItemExclusion{Code::unverified, "Korvane couldn't re-check this folder."};
    return items.front().exclusion;
}

std::set<std::string> GeneratedDataClassifier::siblingNames(const FileURL& url)
{
    auto names = platform::directoryEntryNames(url.deletingLastPathComponent().path());
    // With an unreadable parent the set is empty, so a rule that looks for a sibling finds none.
    if (!names) return {};
    return lowercasedNames(*names);
}

} // namespace korvane::safety
