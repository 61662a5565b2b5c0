#pragma once

#include "korvane/devdata/AppInventory.hpp"
#include "korvane/devdata/InstalledAppSources.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvane::devdata {

// Which applications are installed, what each holds with its data, when each was last used,
// what removed ones left behind and which installers lie in the download folder. Holds only
// configuration; every scan reads afresh on the calling thread.
class AppInventoryScanner {
public:
    using Measure = std::function<std::uint64_t(const records::FileURL&)>;
    using LastOpened = std::function<std::optional<records::Date>(const records::FileURL&)>;
    using Cancelled = std::function<bool()>;
    using Now = std::function<records::Date()>;

    // A data folder changed this recently is in use, whatever its name.
    static constexpr double recentChangeSeconds = 30 * 86'400;
    // Entries read, per application, to find the newest change inside its data folders.
    static constexpr std::size_t lastUseEntryLimit = 10'000;

    // The newest modification of the entry or of anything inside it, links not followed,
    // reading at most `budget` entries (taken off it). `complete` is false when the budget
    // ran out before everything was read.
    struct LatestChange {
        std::optional<records::Date> date;
        bool complete = true;
    };
    static LatestChange latestChange(const records::FileURL& url, std::size_t& budget);

    // One of the user's data folders, with the kind shown for what lies in it.
    struct DataFolder {
        std::string kind{};
        records::FileURL folder{};

        bool operator==(const DataFolder&) const = default;
    };

    // `protectedPaths` are never measured or offered. `now` dates recent changes and the scan.
    explicit AppInventoryScanner(InstalledAppSources sources, std::uint64_t minimumLeftoverBytes = 50'000'000,
                                 Measure measure = {}, LastOpened lastOpened = noLastUse,
                                 std::set<std::string> protectedPaths = {}, Now now = {});

    // A cancelled scan still returns the applications read so far, with leftovers and
    // installers as far as they got.
    AppInventory scan(const Cancelled& isCancelled = {}) const;

    // Data home, cache, Flatpak and snap data, state and configuration, in matching order.
    std::vector<DataFolder> dataFolders() const;
    std::vector<AppBundle> appBundles() const;
    std::vector<DownloadedInstaller> installers() const;

    // The path, and the path with its links resolved, are tested, so that a link into a
    // protected folder is protected too.
    bool isProtected(const records::FileURL& url) const;

    // Whether a data-folder entry belongs to an application with that identifier and names.
    static bool belongs(std::string_view entry, const std::optional<std::string>& bundleID,
                        const std::vector<std::string>& names, bool loose);
    // Only letters, marks and numbers; the caller lower-cases first.
    static std::string normalized(std::string_view text);
    // The modification date of the entry itself; absent when it cannot be read.
    static std::optional<records::Date> modified(const records::FileURL& url);
    // No service records when an application was last used here.
    static std::optional<records::Date> noLastUse(const records::FileURL& url);

    // Lower-case names of folders that belong to the system, shared frameworks or tools.
    static const std::unordered_set<std::string>& systemNames();
    // Lower-case path extensions of installers.
    static const std::vector<std::string>& installerExtensions();

    const InstalledAppSources& sources() const { return sources_; }

private:
    struct Listing;

    std::vector<Listing> listings() const;
    std::vector<AppLeftover> leftovers(const std::vector<Listing>& listings, const std::unordered_set<std::string>& claimed,
                                       const std::vector<InstalledApp>& apps, const InstalledSoftware& software,
                                       const Cancelled& isCancelled) const;
    bool matchesProtected(const std::string& path) const;

    InstalledAppSources sources_;
    std::uint64_t minimumLeftoverBytes_;
    Measure measure_;
    LastOpened lastOpened_;
    std::set<std::string> protected_;
    Now now_;
};

} // namespace korvane::devdata
