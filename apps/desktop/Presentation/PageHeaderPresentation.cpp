/*
 * Builds the one-line status texts from state the caller passes in, keeping nothing between calls.
 * An absent optional mostly stands for data that has not arrived yet, and it is tested before
 * anything reads its value. The early returns run in order of priority, so moving one changes
 * which text wins when several conditions hold.
 */
#include "Presentation/PageHeaderPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/ReceiptPresentation.hpp"

#include <algorithm>

namespace korvane::desktop {

std::string PageHeaderPresentation::docker(const std::optional<devdata::DockerInventory>& inventory,
                                           std::optional<bool> isAvailable)
{
    // Comparing the optional with false is true only when it holds false. An absent value
    // therefore falls through to the asking text instead of claiming that Docker is stopped.
    if (!inventory) return isAvailable == false ? "Not running" : "Asking Docker\u2026";
    const auto running = std::count_if(inventory->containers.begin(), inventory->containers.end(),
                                       [](const auto& container) { return container.isRunning(); });
    // The separator is added together with the engine text, so without an engine the line starts
    // at the image count.
    std::string out = inventory->engine ? *inventory->engine + " \u00b7 " : std::string();
    out += countedText(inventory->images.size(), "image") + " \u00b7 " + countedText(inventory->containers.size(), "container") +
           " (" + std::to_string(running) + " running) \u00b7 " + countedText(inventory->volumes.size(), "volume");
    return out;
}

std::string PageHeaderPresentation::developerData(bool isScanning, bool hasMeasurements, std::uint64_t totalOnDiskBytes)
{
    // The waiting text appears only on a scan with nothing measured yet. A later scan keeps the
    // total visible and appends the suffix.
    if (isScanning && !hasMeasurements) return "Measuring\u2026";
    return byteText(totalOnDiskBytes) + " outside your projects" + (isScanning ? " \u00b7 measuring\u2026" : "");
}

std::string PageHeaderPresentation::smartCare(bool smartScan, std::optional<std::size_t> insights)
{
    if (!smartScan) return "Off";
    if (!insights) return "Watching";
    // Zero differs from absent here: a count of 0 says all caught up, while no count says only
    // that it is watching.
    if (*insights == 0) return "Watching \u00b7 all caught up";
    return "Watching \u00b7 " + std::to_string(*insights) + " noticed";
}

std::string PageHeaderPresentation::apps(const std::optional<devdata::AppInventory>& inventory)
{
    if (!inventory) return "Reading your apps\u2026";
    return countedText(inventory->apps.size(), "app") + " \u00b7 " + byteText(inventory->appBytes()) +
           " with the data they keep in " +
           std::string(platform_words::yourDataFolders);
}

std::string PageHeaderPresentation::projectsName(const std::vector<records::FileURL>& locations,
                                                 const std::optional<records::FileURL>& root)
{
    // From two locations on, root is ignored. Below that the name comes from root, and is empty
    // without one.
    if (locations.size() >= 2) return std::to_string(locations.size()) + " locations";
    return root ? root->lastPathComponent() : std::string();
}

std::string PageHeaderPresentation::projects(const std::string& name, bool isScanning,
                                             std::optional<records::Date> lastScannedAt, records::Date now)
{
    // A running scan hides the time of the previous one, even when lastScannedAt is set.
    if (isScanning) return "Scanning " + name + "\u2026";
    if (!lastScannedAt) return name;
    return name + " \u00b7 Scanned " + korvaneActivity(*lastScannedAt, now);
}

std::string PageHeaderPresentation::activity(const std::vector<records::CleanupReceipt>& receipts)
{
    if (receipts.empty()) return "No cleanups yet";
    // The number comes from ReceiptPresentation, not from receipts.size(), so keep both figures on
    // that helper.
    const auto count = ReceiptPresentation::cleanupCount(receipts);
    return std::to_string(count) + (count == 1 ? " cleanup" : " cleanups") + " \u00b7 " +
           byteText(ReceiptPresentation::recoveredBytes(receipts)) + " recovered";
}

std::string PageHeaderPresentation::myComputer(bool isMeasuring, const std::optional<devdata::DiskMapProgress>& progress,
                                               const std::optional<VolumeStorage>& volume)
{
    // Measuring takes precedence over a known volume; with neither, the line is empty.
    if (isMeasuring) return progress ? "Measuring\u2026 " + byteText(progress->bytes) + " so far" : "Measuring your computer\u2026";
    if (volume) return byteText(volume->availableBytes) + " free of " + byteText(volume->totalBytes);
    return {};
}

} // namespace korvane::desktop
