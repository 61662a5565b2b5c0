/*
 * Keeps an ordered list of folders, a root plus additional ones, and turns edits to it into saved
 * state, signals and a rescan. Adding and removing build a changed copy of the merged set and
 * commit it through one shared step, while selecting replaces the list outright. These edits first
 * ask whether change is allowed, then have the root recorded if it is new, and only then touch the
 * members, so a refusal leaves the list as it was. The rescan hook comes last, once members and
 * store hold the new folders.
 */
#include "Controllers/ScanLocations.hpp"

#include <utility>

namespace korvane::desktop {

using records::FileURL;

// Fills the members directly instead of through the setters, so no change signal fires. Without a
// store or a resolvable root the list starts empty and the additional folders are not read.
ScanLocations::ScanLocations(Environment environment, Hooks hooks, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), hooks_(std::move(hooks))
{
    if (!environment_.rootStore) return;
    root_ = environment_.rootStore->resolve();
    if (!root_) return;
    std::vector<FileURL> remembered{*root_};
    for (auto& folder : environment_.rootStore->resolveAdditional()) remembered.push_back(std::move(folder));
    // The root stays as it was resolved; only the others come from the merged set.
    const LocationSet set(remembered);
    additionalRoots_.assign(set.locations().begin() + 1, set.locations().end());
}

std::vector<FileURL> ScanLocations::locations() const
{
    if (!root_) return {};
    std::vector<FileURL> all{*root_};
    all.insert(all.end(), additionalRoots_.begin(), additionalRoots_.end());
    return all;
}

void ScanLocations::setScanLocations(ScanOptionalURL root, ScanURLList additionalRoots)
{
    setRoot(std::move(root));
    // Tests the member because the parameter has been moved from. Folders passed without a root
    // are dropped, which keeps additionalRoots_ empty whenever there is no root.
    setAdditionalRoots(root_ ? std::move(additionalRoots) : ScanURLList{});
}

void ScanLocations::send(const ScanEvent& event)
{
    if (hooks_.send) hooks_.send(event);
}

bool ScanLocations::rememberRoot(const FileURL& root)
{
    // With no store there is nothing to record, so the change goes ahead for this run.
    if (!environment_.rootStore) return true;
    // A settings file that cannot be written keeps the choice for this run, and the store tells
    // the user and saves it once it can; only a folder that cannot be recorded at all stops the change.
    if (environment_.rootStore->rememberRoot(root) == ProjectRootStore::Remembered::folderRecordFailed) {
        send(scan_events::RootAccessNotSaved{});
        return false;
    }
    return true;
}

void ScanLocations::applyLocations(const LocationSet& set)
{
    if (set.locations().empty()) return;
    const auto& first = set.locations().front();
    // The root may be held in the form it was chosen in, so it is normalized before comparing;
    // otherwise a mere difference in spelling would count as a new root. With /a and /b, removing
    // /a puts /b in front, so /b is recorded and becomes the root.
    if (!root_ || first != LocationSet::normalized(*root_)) {
        if (!rememberRoot(first)) return;
        setRoot(first);
        if (hooks_.rootMoved) hooks_.rootMoved();
    }
    setAdditionalRoots(ScanURLList(set.locations().begin() + 1, set.locations().end()));
    if (environment_.rootStore) environment_.rootStore->saveAdditional(additionalRoots_);
    if (hooks_.rescan) hooks_.rescan();
}

void ScanLocations::addLocations(const std::vector<FileURL>& urls)
{
    if (!root_) {
        selectRoots(urls);
        return;
    }
    if (blocked()) {
        send(scan_events::BlockedByCleanup{});
        return;
    }
    // Edits a copy, so the members stay untouched until applyLocations. Each folder is judged
    // against those added earlier in the same call too.
    LocationSet set(locations());
    bool changed = false;
    for (const auto& url : urls) {
        auto outcome = set.add(url);
        if (const auto* included = std::get_if<LocationSet::AlreadyIncluded>(&outcome)) {
            send(scan_events::LocationAlreadyIncluded{included->location, included->by});
        } else {
            changed = true;
        }
    }
    if (changed) applyLocations(set);
}

void ScanLocations::removeLocation(const FileURL& url)
{
    if (!root_) return;
    if (blocked()) return;
    LocationSet set(locations());
    // Nothing was removed, so there is nothing to save or rescan.
    if (!set.remove(url)) return;
    applyLocations(set);
}

void ScanLocations::selectRoot(const FileURL& url)
{
    if (blocked()) {
        send(scan_events::BlockedByCleanup{});
        return;
    }
    // Recording comes first, so a failure returns before any member changes. Choosing the current
    // root again still reports the selection and rescans, since only the setters compare values.
    if (!rememberRoot(url)) return;
    setRoot(url);
    setAdditionalRoots({});
    if (environment_.rootStore) environment_.rootStore->saveAdditional({});
    if (hooks_.rootMoved) hooks_.rootMoved();
    send(scan_events::RootSelected{});
    if (hooks_.rescan) hooks_.rescan();
}

void ScanLocations::selectRoots(const std::vector<FileURL>& urls)
{
    if (urls.empty()) return;
    if (blocked()) {
        send(scan_events::BlockedByCleanup{});
        return;
    }
    const LocationSet set(urls);
    // The first folder keeps the form it was chosen in when it heads the merged set.
    FileURL newRoot = urls.front();
    // If /work/app was chosen first but /work heads the merged set, the two differ and /work
    // becomes the root.
    if (!set.locations().empty() && set.locations().front() != LocationSet::normalized(urls.front()))
        newRoot = set.locations().front();
    if (!rememberRoot(newRoot)) return;
    ScanURLList additional;
    if (!set.locations().empty()) additional.assign(set.locations().begin() + 1, set.locations().end());
    setAdditionalRoots(std::move(additional));
    // Saves from the member, as the local list has been moved from.
    if (environment_.rootStore) environment_.rootStore->saveAdditional(additionalRoots_);
    setRoot(newRoot);
    if (hooks_.rootMoved) hooks_.rootMoved();
    send(scan_events::RootSelected{});
    if (hooks_.rescan) hooks_.rescan();
}

void ScanLocations::chooseRoot(std::optional<FileURL> startingAt)
{
    if (!environment_.folderChooser) return;
    environment_.folderChooser->chooseFolders(FolderChoice::root(startingAt ? startingAt : root_), this,
                                              [this](std::vector<FileURL> chosen) {
                                                  if (!chosen.empty()) selectRoots(chosen);
                                              });
}

void ScanLocations::chooseAdditionalLocations()
{
    if (!environment_.folderChooser) return;
    std::optional<FileURL> start;
    // For a root of /work/app the chooser opens at /work, where sibling folders are visible.
    if (root_) start = root_->standardized().deletingLastPathComponent();
    environment_.folderChooser->chooseFolders(FolderChoice::additional(start), this,
                                              [this](std::vector<FileURL> chosen) {
                                                  if (!chosen.empty()) addLocations(chosen);
                                              });
}

const std::vector<SuggestedLocation>& ScanLocations::suggestedLocations()
{
    // Computed on the first call and never reset, so the returned reference stays valid as long as
    // this object, and folders created later do not appear.
    if (!cachedSuggestedLocations_) cachedSuggestedLocations_ = SuggestedLocation::compute(environment_.homeDirectory);
    return *cachedSuggestedLocations_;
}

void ScanLocations::setRoot(ScanOptionalURL value)
{
    if (root_ == value) return;
    // Stored before the signal, so a slot reading root() sees the new value.
    root_ = std::move(value);
    emit rootChanged();
}

void ScanLocations::setAdditionalRoots(ScanURLList value)
{
    if (additionalRoots_ == value) return;
    additionalRoots_ = std::move(value);
    emit additionalRootsChanged();
}

} // namespace korvane::desktop
