/*
 * Reads the installed applications on a pool thread, matches them against the running executables
 * and moves chosen items to the Trash one at a time. refresh() gives every read a generation
 * number, and an answer that no longer carries the latest number is dropped before it reaches the
 * inventory. The inventory and the last process reading together yield the set of running
 * applications. moveToTrash() takes a new process reading first; trashNext() then checks an item
 * on the main thread, hands it to trashOne() on the pool and resumes from the completion. Dropping
 * moved items from the inventory is a separate step, forget(), left to the caller.
 */
#include "Controllers/AppsInventoryController.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Presentation/AppRemoval.hpp"

#include <korvane/devdata/AppInventoryScanner.hpp>
#include <korvane/devdata/DiskMapScanner.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace korvane::desktop {

using devdata::AppInventory;
using devdata::DiskMapScanner;
using records::FileURL;

namespace {

bool isInsideAny(std::string_view path, const std::vector<std::string>& folders, bool strictly)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return strictly ? isBelow(path, folder) : isInside(path, folder); });
}

// Why one item stays, or nothing when it reached the Trash. Runs in the background.
std::optional<std::string> trashOne(const FileURL& location, const ComputerPaths& paths,
                                    const AppsInventoryController::Trasher& trash,
                                    const AppsInventoryController::PackageOwner& packageOwner)
{
    // The steps below go from who may remove the item to whether it can be moved now, so the file
    // itself is looked at only once no package manager claims it.
    const std::string path = location.standardized().path();
    // Flatpak and snap installs leave only through their package manager.
    const bool storeInstall = paths.flatpakID(path) || paths.snapName(path);
    std::optional<std::string> package;
    if (!storeInstall) {
        // The user's data folders, their Trash-able installers and AppImages are never a package's; /opt may be.
        std::vector<std::string> userData = paths.libraryFolders;
        userData.insert(userData.end(), paths.storeDataFolders.begin(), paths.storeDataFolders.end());
        if (!paths.downloads.empty()) userData.push_back(paths.downloads);
        // A variable or user-dirs entry naming the home folder, an ancestor of it or "/" makes no folder of them.
        std::erase_if(userData, [&](const std::string& folder) { return folder.empty() || isInside(paths.home, folder); });
        // Strict matching keeps the folders themselves out: with downloads at /home/u/Downloads,
        // /home/u/Downloads/tool.deb passes but /home/u/Downloads does not.
        const bool inUserData = isInsideAny(path, userData, true);
        const bool inOwnApps = isInsideAny(path, paths.ownApplicationFolders, true);
        // Paths in the user's own application folders are still looked up, so a package's claim
        // wins over the folder they sit in. Without a packageOwner service `package` stays empty,
        // and only the two folder tests decide.
        if (!inUserData && packageOwner) package = packageOwner(path);
        if (!package && !inUserData && !inOwnApps) return std::string(AppsInventoryController::notOwnText);
    }
    if (storeInstall || package) {
        if (auto command = packageRemoveCommand(path, paths, package))
            return std::string(AppsInventoryController::packageManagedText) + *command;
        return std::string(AppsInventoryController::packageManagedWithoutCommandText);
    }
    // lstat looks at a symbolic link itself: a dangling link still counts as present, and it is
    // the link's owner that is compared, not its target's.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::string(AppsInventoryController::goneText);
    if (status.st_uid != ::geteuid()) return std::string(AppsInventoryController::otherUserText);
    try {
        // The directory flag comes from the same lstat, so a link that points to a folder is
        // passed on as a plain item.
        trash(FileURL::path(path, S_ISDIR(status.st_mode)));
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

} // namespace

// State of one moveToTrash() call, shared by the completions that carry it from item to item.
// `next` stays on the item being handled until its result is stored in `outcome`.
struct AppsInventoryController::TrashRun {
    FileURLs locations;
    std::size_t next = 0;
    TrashOutcome outcome;
    std::function<void(TrashOutcome)> done;
};

AppsInventoryController::AppScanner AppsInventoryController::defaultAppScanner()
{
    return [](const FileURLs& allowed, const std::function<bool()>& isCancelled) {
        auto sources = devdata::InstalledAppSources::fromEnvironment(devdata::processEnvironment());
        // Copied before `sources` is moved into the scanner, because the last argument still needs
        // the home folder and the arguments are evaluated in no fixed order.
        const auto home = sources.home;
        const devdata::AppInventoryScanner scanner(
            std::move(sources), 50'000'000, &DiskMapScanner::allocatedBytes, &devdata::AppInventoryScanner::noLastUse,
            DiskMapScanner::privacyProtectedPaths(home, allowed, DiskMapScanner::hasFullDiskAccess(home)));
        return scanner.scan(isCancelled);
    };
}

AppsInventoryController::AppsInventoryController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    if (!services_.pool) services_.pool = QThreadPool::globalInstance();
}

AppsInventoryController::~AppsInventoryController()
{
    // The pool task holds its own reference to this flag, so it can go on reading it after the
    // controller is gone.
    if (cancelled_) cancelled_->store(true);
}

void AppsInventoryController::refresh()
{
    // The flag only saves the old read some work. What keeps its answer out is the number: a read
    // started as 1 finds generation_ at 2 and is ignored, even when it ran to its end.
    if (cancelled_) cancelled_->store(true);
    const std::uint64_t generation = ++generation_;
    setIsReadingApps(true);
    refreshRunningApps();

    // Each read gets a fresh flag; clearing and reusing the old one would set a cancelled read
    // going again.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    runInBackground(
        services_.pool, this,
        [scanner = services_.appScanner, allowed = allowedLocations_, cancelled] {
            return scanner(allowed, [cancelled] { return cancelled->load(); });
        },
        [this, generation](BackgroundOutcome<AppInventory> outcome) {
            // A replaced read must leave isReadingApps_ and cancelled_ alone, since both now
            // belong to the newer one.
            if (generation != generation_) return;
            cancelled_.reset();
            setIsReadingApps(false);
            // A read that threw ends the reading state but keeps the previous inventory and emits
            // no appsRead.
            if (!outcome.value) return;
            setInventory(*outcome.value);
            // Which applications run depends on the inventory as well, so it is worked out again
            // before appsRead, and listeners find both up to date.
            updateRunningApps();
            emit appsRead(*outcome.value);
        });
}

void AppsInventoryController::refreshRunningApps()
{
    const auto processes = services_.processes->processes();
    if (!processes) {
        // No value means the processes are unknown, which makes trashNext() refuse every item. An
        // empty list would say that nothing runs.
        executables_.reset();
        return;
    }
    std::vector<std::string> executables;
    for (const auto& process : *processes)
        if (!process.executablePath.empty()) executables.push_back(standardizedPath(process.executablePath));
    executables_ = std::move(executables);
    updateRunningApps();
}

void AppsInventoryController::updateRunningApps()
{
    // Both halves are needed, and either may arrive first; the running set keeps its last value
    // until they are there.
    if (!executables_ || !inventory_) return;
    PathSet running;
    for (const auto& app : inventory_->apps) {
        const std::string path = app.url.standardized().path();
        // An application runs when some executable lies inside its path: /opt/tool/bin/tool marks
        // /opt/tool as running.
        if (std::any_of(executables_->begin(), executables_->end(),
                        [&](const std::string& executable) { return isInside(executable, path); }))
            running.insert(path);
    }
    setRunningApps(std::move(running));
}

void AppsInventoryController::moveToTrash(FileURLs locations, std::function<void(TrashOutcome)> done)
{
    refreshRunningApps();
    auto run = std::make_shared<TrashRun>();
    run->locations = std::move(locations);
    run->done = std::move(done);
    trashNext(run);
}

void AppsInventoryController::trashNext(const std::shared_ptr<TrashRun>& run)
{
    // Refused items are settled within the loop; the first one that passes goes to the pool and
    // ends this call. With three items of which the first is open, the first fails at once, the
    // second is queued with `next` at 1, and its completion calls back in for the third. An empty
    // list goes straight to `done`, before moveToTrash() returns.
    while (run->next < run->locations.size()) {
        const FileURL location = run->locations[run->next];
        const std::string path = location.standardized().path();
        std::optional<std::string> refusal;
        if (!executables_) {
            // The running set only knows paths of the inventory, so the executables are also
            // compared with the location itself, which covers leftovers and anything else not
            // listed as an application.
            refusal = processesUnknownText;
        } else if (runningApps_.count(path) > 0 ||
                   std::any_of(executables_->begin(), executables_->end(),
                               [&](const std::string& executable) { return isInside(executable, path); })) {
            refusal = openText;
        }
        if (refusal) {
            run->outcome.failed.emplace_back(location, *refusal);
            ++run->next;
            continue;
        }
        runInBackground(
            services_.pool, this,
            [location, paths = services_.paths, trash = services_.trash, owner = services_.packageOwner] {
                return trashOne(location, paths, trash, owner);
            },
            [this, run, location](BackgroundOutcome<std::optional<std::string>> outcome) {
                // Two layers of optional meet here: `error` holds an exception that left
                // trashOne(), an inner text is a refusal, and an empty inner value means the item
                // was moved.
                if (outcome.error)
                    run->outcome.failed.emplace_back(location, describeError(outcome.error));
                else if (outcome.value && *outcome.value)
                    run->outcome.failed.emplace_back(location, **outcome.value);
                else
                    run->outcome.moved.push_back(location);
                ++run->next;
                trashNext(run);
            });
        return;
    }
    if (run->done) run->done(std::move(run->outcome));
}

void AppsInventoryController::forget(const FileURLs& locations)
{
    if (!inventory_) return;
    PathSet gone;
    for (const auto& location : locations) gone.insert(location.standardized().path());
    AppInventory kept;
    // The time of the scan is carried over, because dropping items is not a new reading.
    kept.scannedAt = inventory_->scannedAt;
    auto stays = [&](const FileURL& url) { return gone.count(url.standardized().path()) == 0; };
    for (const auto& app : inventory_->apps)
        if (stays(app.url)) kept.apps.push_back(app);
    for (const auto& leftover : inventory_->leftovers)
        if (stays(leftover.url)) kept.leftovers.push_back(leftover);
    for (const auto& installer : inventory_->installers)
        if (stays(installer.url)) kept.installers.push_back(installer);
    setInventory(std::move(kept));
    // The selection is edited as a copy and goes through its setter, so the signal fires only when
    // a forgotten path was really ticked.
    PathSet selection = appSelection_;
    for (const auto& path : gone) selection.erase(path);
    setAppSelection(selection);
}

// Setting an equal value emits nothing, and the member is assigned before the signal, so a slot
// that reads the property gets the new value. For the setters that take a const reference,
// std::move ends up copying.
#define KORVANE_SETTER(name, member, type, signal)  \
    void AppsInventoryController::name(type value) \
    {                                               \
        if (member == value) return;                \
        member = std::move(value);                  \
        emit signal();                              \
    }

KORVANE_SETTER(setInventory, inventory_, OptionalAppInventory, inventoryChanged)
KORVANE_SETTER(setIsReadingApps, isReadingApps_, bool, isReadingAppsChanged)
KORVANE_SETTER(setRunningApps, runningApps_, PathSet, runningAppsChanged)
KORVANE_SETTER(setAppsFilter, appsFilter_, const AppsFilter&, appsFilterChanged)
KORVANE_SETTER(setAppSelection, appSelection_, const PathSet&, appSelectionChanged)

#undef KORVANE_SETTER

} // namespace korvane::desktop
