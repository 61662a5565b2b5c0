// Applying a snapshot of 2,000 worktree rows to the table: the diff into the model, then the
// proxy's filter and sort. A rescan changes every size; the table must stay well under a frame.
#include "Views/Worktrees/WorktreesProxyModel.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"
#include "Views/Worktrees/WorktreesTableModel.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace korvane;
using namespace korvane::desktop;

// 2,000 projects in 100 repositories, sizes heavy-tailed; `round` moves every size.
WorkspaceSnapshot snapshot(std::size_t count, int round)
{
    // A fixed seed for each round keeps runs repeatable: round 0 seeds with 42 and round 1 with
    // 43, so the rows keep their ids and names while their sizes differ.
    std::mt19937_64 random(42 + static_cast<unsigned>(round));
    std::lognormal_distribution<double> bytes(18, 2);
    std::vector<records::ProjectRecord> projects;
    std::vector<records::RepositoryRecord> repositories;
    for (std::size_t i = 0; i < count; ++i) {
        records::ProjectRecord project;
        project.id = "p" + std::to_string(i);
        project.repositoryName = "repo-" + std::to_string(i % 100);
        // Multiplying by 7919 scatters the names away from row order: for 2,000 rows, i = 1 gives
        // branch-1919 and i = 2 gives branch-1838. The names stay distinct as long as the count
        // shares no factor with 7919, which is prime.
        project.branchName = "branch-" + std::to_string((i * 7919) % count);
        project.path = records::FileURL::directory("/home/me/work/" + project.repositoryName + "/" + project.branchName);
        // The added 1 keeps each size above zero even when the draw truncates to 0.
        project.totalBytes = static_cast<std::uint64_t>(bytes(random)) + 1;
        project.reclaimableBytes = project.totalBytes / 2;
        project.state = static_cast<records::ProjectState>(i % 3);
        project.isGitWorktree = true;
        projects.push_back(project);
    }
    return WorkspaceSnapshot::make(projects, repositories, {}, {}, records::FileURL::directory("/home/me"));
}

void applyAndSort(benchmark::State& state, WorktreeGrouping grouping)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    // Both snapshots are built before the timed loop, so generating the rows is not measured.
    const std::vector<WorkspaceSnapshot> rounds{snapshot(count, 0), snapshot(count, 1)};
    WorktreesTable table;
    // Round 0 and the sort order are applied untimed, so the loop measures updates to a filled,
    // sorted table.
    table.setSnapshot(rounds[0], grouping);
    table.setSortOrder(WorktreeColumn::recoverable, Qt::DescendingOrder);
    int round = 0;
    for (auto _ : state) {
        // The first pass switches to round 1 because the table already holds round 0. Each pass
        // then applies the snapshot that is not shown, so no pass repeats the current data.
        round = 1 - round;
        table.setSnapshot(rounds[static_cast<std::size_t>(round)], grouping);
        benchmark::DoNotOptimize(table.proxyModel()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void flat(benchmark::State& state) { applyAndSort(state, WorktreeGrouping::none); }
void grouped(benchmark::State& state) { applyAndSort(state, WorktreeGrouping::repository); }
BENCHMARK(flat)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(grouped)->Arg(2000)->Unit(benchmark::kMillisecond);

// A first apply: every row inserted and sorted.
void firstApply(benchmark::State& state)
{
    const auto rows = snapshot(static_cast<std::size_t>(state.range(0)), 0);
    for (auto _ : state) {
        // The table must be new in each pass to start without rows, so its construction and
        // destruction are timed too.
        WorktreesTable table;
        table.setSnapshot(rows, WorktreeGrouping::none);
        benchmark::DoNotOptimize(table.proxyModel()->rowCount());
    }
}
BENCHMARK(firstApply)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first for the benchmark to run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
