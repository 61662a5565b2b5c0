#pragma once

#include "Controllers/ScanEvent.hpp"
#include "Presentation/ScanReadings.hpp"
#include "Models/LocationSet.hpp"
#include "Models/SuggestedLocation.hpp"
#include "Services/FolderChooser.hpp"
#include "Services/ProjectRootStore.hpp"
#include "korvane/records/FileURL.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::desktop {

// Property types, named so moc can read them.
using ScanURLList = std::vector<records::FileURL>;

// The folders to scan: the root, the further folders beside it, and how the user changes them.
// Remembers every change; the scan itself belongs to whoever owns the list, reached through the hooks.
// Main thread only; every property notifies only on a real change.
class ScanLocations final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::ScanOptionalURL root READ root NOTIFY rootChanged)
    Q_PROPERTY(korvane::desktop::ScanURLList additionalRoots READ additionalRoots NOTIFY additionalRootsChanged)

public:
    struct Environment {
        // The remembered folders; without one, nothing is remembered across launches.
        std::shared_ptr<ProjectRootStore> rootStore;
        // Asks the user for folders; without one the choosers do nothing.
        std::shared_ptr<FolderChooser> folderChooser;
        // Where the suggested folders are looked for.
        records::FileURL homeDirectory;
    };

    struct Hooks {
        // What the list reports: a root chosen, folders already covered, a root not recorded, a refusal.
        std::function<void(const ScanEvent&)> send;
        // Whether the locations may change now.
        std::function<bool()> canChange;
        // The root became another folder.
        std::function<void()> rootMoved;
        // The locations changed and should be scanned.
        std::function<void()> rescan;
    };

    // Takes the locations from the remembered folders; saves nothing, sends nothing.
    ScanLocations(Environment environment, Hooks hooks, QObject* parent = nullptr);

    const ScanOptionalURL& root() const { return root_; }
    const ScanURLList& additionalRoots() const { return additionalRoots_; }
    // The root followed by the additional roots; empty without a root.
    std::vector<records::FileURL> locations() const;

    // Sets the locations without remembering them or scanning (for a caller that restores them itself).
    void setScanLocations(ScanOptionalURL root, ScanURLList additionalRoots);
    // Adds folders to scan; a folder already covered is reported and left out. Remembers and rescans
    // when the locations changed. Without a root the folders become the locations.
    void addLocations(const std::vector<records::FileURL>& urls);
    // Makes `url`, exactly as given, the only location.
    void selectRoot(const records::FileURL& url);
    // Replaces every location with `urls`, merged.
    void selectRoots(const std::vector<records::FileURL>& urls);
    // Stops scanning `url`; never the last location. Removing the root makes the next one the root.
    void removeLocation(const records::FileURL& url);
    // Asks for the folders to scan, opened at `startingAt` or else the root; the chosen ones replace
    // every location. Dismissing it changes nothing.
    void chooseRoot(std::optional<records::FileURL> startingAt = std::nullopt);
    // Asks for further folders, opened beside the root, and adds the chosen ones.
    void chooseAdditionalLocations();
    // The likely project folders of the first-run screen, found once per run.
    const std::vector<SuggestedLocation>& suggestedLocations();

signals:
    void rootChanged();
    void additionalRootsChanged();

private:
    bool blocked() const { return hooks_.canChange && !hooks_.canChange(); }
    void send(const ScanEvent& event);
    // Remembers a newly chosen root; false (after telling) when its access record could not be made.
    bool rememberRoot(const records::FileURL& root);
    void applyLocations(const LocationSet& locations);
    void setRoot(ScanOptionalURL value);
    void setAdditionalRoots(ScanURLList value);

    Environment environment_;
    Hooks hooks_;
    ScanOptionalURL root_;
    ScanURLList additionalRoots_;
    std::optional<std::vector<SuggestedLocation>> cachedSuggestedLocations_;
};

} // namespace korvane::desktop
