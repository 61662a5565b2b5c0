#!/bin/sh
# Builds the benchmark in a Release folder and runs it: measure against du -s on a synthetic
# tree of about 205,000 files, then the measurer and the disk map against the floor walker
# (measure/floor and disk map/floor ratios, warm, and cold too with "cold"). Arguments: packages (2600; 380 makes about 30,000 files), rounds (7),
# then "cold" to add a cold thread sweep paired with gdu (the page cache dropped before every run, root only), "sweep" to time 1 to 16 threads,
# "deep" for one chain of that many folders, "wide" for one folder of that many entries (against a floor that splits long listings; a fourth argument sets the names' length), "build" to
# make the tree and keep it; or an existing
# folder in place of the packages (such as installed npm dependencies) to measure it as it is.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir="$source_dir/build/measure-release"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_APP=OFF -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target korvane_measure_vs_du | grep -v "^\[" || true
exec "$build_dir/bench/measure-vs-du/korvane_measure_vs_du" "$@"
