/*
 * Passes paths on to the file manager and the terminal launcher. showInTrash() works in two steps:
 * a background job drops the entries that no longer exist, then a callback tied to `context` gives
 * the rest to the revealer and turns its answer into a TrashReveal. The other methods hand over
 * what they get without checking the disk themselves.
 */
#include "Controllers/WorkspaceActions.hpp"

#include "Controllers/BackgroundWork.hpp"

#include <QDesktopServices>
#include <QPointer>

#include <sys/stat.h>

namespace korvane::desktop {

WorkspaceActions::WorkspaceActions(std::shared_ptr<ItemRevealer> revealer, std::shared_ptr<TerminalLauncher> terminals,
                                   QThreadPool* pool)
    : revealer_(std::move(revealer)), terminals_(std::move(terminals)), pool_(pool)
{
}

void WorkspaceActions::showInTrash(const std::vector<records::FileURL>& urls, QObject* context,
                                   std::function<void(TrashReveal)> done)
{
    auto existing = [urls] {
        std::vector<std::string> kept;
        for (const auto& url : urls) {
            // The entry itself: a link in the Trash is an item there even when its target is gone.
            struct stat info {};
            // Any lstat failure, not just a missing entry, leaves the item out. Of three items
            // with the second gone, the first and third remain, in that order.
            if (::lstat(url.path().c_str(), &info) == 0) kept.push_back(url.path());
        }
        return kept;
    };
    // The callback holds the revealer and not `this`, so it doesn't depend on this object still
    // being there.
    runInBackground(pool_, context, std::move(existing),
                    [revealer = revealer_, context, done = std::move(done)](
                        BackgroundOutcome<std::vector<std::string>> outcome) mutable {
                        // A job that gave no value is reported like an empty list.
                        if (!outcome.value || outcome.value->empty()) {
                            done(TrashReveal::nothingLeft);
                            return;
                        }
                        revealer->reveal(*outcome.value, context, [done = std::move(done)](bool shown) {
                            done(shown ? TrashReveal::shown : TrashReveal::notShown);
                        });
                    });
}

std::optional<std::string> WorkspaceActions::openTerminal(const records::ProjectRecord& project,
                                                          const TerminalApplication& terminal)
{
    return terminals_->open(project.path, terminal);
}

void WorkspaceActions::openFolders(const std::vector<records::FileURL>& folders)
{
    for (const auto& folder : folders) QDesktopServices::openUrl(FileManagerRevealer::fileUrl(folder.path()));
}

void WorkspaceActions::reveal(const std::vector<records::FileURL>& items, QObject* context)
{
    if (items.empty()) return;
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.path());
    revealer_->reveal(paths, context, [](bool) {});
}

} // namespace korvane::desktop
