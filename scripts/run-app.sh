#!/usr/bin/env bash
# Starts the desktop application from a build folder.
set -euo pipefail
build=${1:-build/release}
app="$build/apps/desktop/korvane"
if [ ! -x "$app" ]; then
  echo "The desktop application is not built yet: only the engine libraries exist so far." >&2
  exit 1
fi
exec "$app"
