/*
 * Builds a throwaway workspace of real Git repositories in one temporary folder, with a second one
 * as the home, and turns it into a snapshot for view tests. Calls go in order: layOut() writes
 * files and runs git, scan() feeds controller events to a presenter until the usage results
 * arrive, and idAt() then looks rows up in that presenter. The controller and presenter are made
 * anew by each scan(), so results of an earlier scan shouldn't be kept across the next.
 */
#pragma once

// A small real workspace, scanned through the real engines into a snapshot for the views.
#include "Controllers/ScanController.hpp"
#include "Controllers/WorkspacePresenter.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop::testing {

class ScannedWorkspace {
public:
    ScannedWorkspace() = default;

    std::filesystem::path root() const { return work_.path(); }
    const korvane::testing::TemporaryFolder& home() const { return home_; }

    // Needs at least one argument, since the failure message reads the first. ASSERT_TRUE returns
    // only from this function, so after a failed command the caller still runs its next step.
    void git(const std::filesystem::path& folder, std::vector<std::string> arguments)
    {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/git";
        // Identity, branch name and signing are given per command, before the subcommand, so
        // commits don't depend on the machine's Git configuration.
        request.arguments = {"-c", "user.name=Korvane Test", "-c", "user.email=test@example.com",
                             "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = {{"HOME", home_.path().string()}, {"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
        request.workingDirectory = folder.string();
        request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::seconds(30));
        auto result = platform::ProcessLauncher::run(request);
        ASSERT_TRUE(result.outcome == platform::ProcessOutcome::exited && result.status == 0)
            << "git " << arguments[0] << ": " << result.standardError << result.failureReason;
    }

    // "web" (npm, installed dependencies) with worktrees "shipped" and "feature", "api" with
    // dependencies, and a plain folder "notes" with a package.json but nothing to clean.
    void layOut()
    {
        using korvane::testing::writeFile;
        const auto repository = [&](const std::filesystem::path& folder, std::size_t modules) {
            writeFile(folder / "package.json", "{}");
            writeFile(folder / "package-lock.json", "{}");
            writeFile(folder / "src/index.js", "code\n");
            writeFile(folder / ".gitignore", "node_modules/\n");
            git(folder, {"init", "-q"});
            git(folder, {"add", "-A"});
            git(folder, {"commit", "-q", "-m", "first"});
            // Written after the commit and ignored by Git, so the checkout stays clean; `modules`
            // is the file's size in bytes.
            writeFile(folder / "node_modules/left-pad/index.js", std::string(modules, 'x'));
        };
        repository(root() / "web", 40'000);
        git(root() / "web", {"branch", "shipped"});
        // The branch "shipped" has to exist by now, while "feature" below is created by -b. Git
        // resolves the relative path from web, so the worktree lands beside it as
        // root()/web-shipped.
        git(root() / "web", {"worktree", "add", "-q", "../web-shipped", "shipped"});
        git(root() / "web", {"worktree", "add", "-q", "-b", "feature", "../web-feature"});
        // A new worktree holds tracked files only, so its ignored dependencies are written by
        // hand. The four sizes differ (40,000, 90,000, 20,000 and 60,000 bytes), which gives
        // ordering by size one answer.
        korvane::testing::writeFile(root() / "web-shipped/node_modules/left-pad/index.js", std::string(90'000, 'x'));
        korvane::testing::writeFile(root() / "web-feature/node_modules/left-pad/index.js", std::string(20'000, 'x'));
        repository(root() / "api", 60'000);
    }

    // Scans the root and waits for the usage sweep that follows.
    const WorkspaceSnapshot& scan()
    {
        ScanController::Environment environment;
        environment.work = ScanWork::defaultWork();
        environment.homeDirectory = records::FileURL::directory(home_.path().string());
        environment.pool = &pool_;
        scanController_ = std::make_unique<ScanController>(std::move(environment));
        scanController_->folders().setScanLocations(records::FileURL::directory(root().string()), {});
        presenter_ = std::make_unique<WorkspacePresenter>(scanController_.get(), UIRefreshThrottle{0.0, std::nullopt});
        QEventLoop loop;
        QObject::connect(scanController_.get(), &ScanController::scanEvent, [&](const ScanEvent& event) {
            presenter_->ingest(event, "");
            if (std::holds_alternative<scan_events::UsageRefreshed>(event) || std::holds_alternative<scan_events::Failed>(event))
                loop.quit();
        });
        // Ends the wait after two minutes if neither event comes; the snapshot is then returned as
        // it stands, without a test failure here.
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        scanController_->scan();
        loop.exec();
        return presenter_->snapshot();
    }

    // Call after scan(), as presenter_ is null before it. The whole path must match: "web-feature"
    // finds the row at root()/web-feature. A missing row fails the test and yields an empty id.
    std::string idAt(const std::string& relative) const
    {
        for (const auto& row : presenter_->snapshot().rows)
            if (row.path.path() == (work_.path() / relative).string()) return row.id;
        ADD_FAILURE() << "no row for " << relative;
        return {};
    }

private:
    // Declared before homeVariable_, whose initializer reads this path. Destruction runs in
    // reverse, so the presenter goes before the controller it points to, and the controller before
    // the pool.
    korvane::testing::TemporaryFolder home_;
    korvane::testing::TemporaryFolder work_;
    korvane::testing::ScopedEnvironment homeVariable_{"HOME", home_.path().string()};
    korvane::testing::ScopedEnvironment configVariable_{"XDG_CONFIG_HOME", std::nullopt};
    QThreadPool pool_;
    std::unique_ptr<ScanController> scanController_;
    std::unique_ptr<WorkspacePresenter> presenter_;
};

} // namespace korvane::desktop::testing
