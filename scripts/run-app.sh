#!/usr/bin/env bash
# Starts the desktop application from a build folder, with the build's desktop entry and icon
# found first, so the launcher and the window list know it as korvane.desktop.
set -euo pipefail
build=${1:-build/release}
app="$build/apps/desktop/korvane"
if [ ! -x "$app" ]; then
  echo "The desktop application is not built yet: only the engine libraries exist so far." >&2
  exit 1
fi
share=$(cd "$build" && pwd)/share
export XDG_DATA_DIRS="$share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
exec "$app"
