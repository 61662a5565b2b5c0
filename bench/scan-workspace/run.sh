#!/bin/sh
# Builds the benchmark in a Release folder and runs it: a scan of a fixture workspace of 44
# Git repositories with linked worktrees against du -s. Arguments: repositories (44), rounds (5),
# then "flood" for only the scan's peak memory with a Git that answers every call with 2 GB.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir="$source_dir/build/scan-release"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_APP=OFF -DKORVANE_TESTS=OFF \
  -DKORVANE_BENCH=ON >/dev/null
cmake --build "$build_dir" --target korvane_scan_workspace | grep -v "^\[" || true
exec "$build_dir/bench/scan-workspace/korvane_scan_workspace" "$@"
