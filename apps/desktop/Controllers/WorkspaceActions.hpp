#pragma once

#include "Services/ItemRevealer.hpp"
#include "Services/TerminalLauncher.hpp"

#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace korvane::desktop {

// The actions that hand something to another application: showing folders a cleanup moved to the
// Trash in the file manager, and opening a project in a terminal.
class WorkspaceActions {
public:
    enum class TrashReveal {
        // The file manager was asked to select what is still there.
        shown,
        // None of the items is in the Trash any more.
        nothingLeft,
        // Items are there, but no file manager could be asked to show them.
        notShown,
    };

    WorkspaceActions(std::shared_ptr<ItemRevealer> revealer, std::shared_ptr<TerminalLauncher> terminals,
                     QThreadPool* pool = QThreadPool::globalInstance());

    // Keeps the URLs whose entry still exists (checked off the main thread), in order, and shows them
    // in one file-manager window. `done` runs on the main thread, never once `context` is gone.
    void showInTrash(const std::vector<records::FileURL>& urls, QObject* context, std::function<void(TrashReveal)> done);

    // Nothing once the terminal started in the project's folder, else "Couldn't open <name>: <reason>".
    std::optional<std::string> openTerminal(const records::ProjectRecord& project, const TerminalApplication& terminal);

    // Worktree commands. Each folder opened itself in the file manager (the desktop's handler of
    // its "file://" URL); the answers are ignored.
    void openFolders(const std::vector<records::FileURL>& folders);
    // The items shown selected in one file-manager window; the answer is ignored.
    void reveal(const std::vector<records::FileURL>& items, QObject* context);

private:
    std::shared_ptr<ItemRevealer> revealer_;
    std::shared_ptr<TerminalLauncher> terminals_;
    QThreadPool* pool_;
};

} // namespace korvane::desktop
