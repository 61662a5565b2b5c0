#!/usr/bin/env bash
# Checks the Debian package of a build as the archive and a desktop would: lintian reports no error,
# and the desktop entry and AppStream metadata it installs pass their validators.
#   check-package.sh <build folder>
set -euo pipefail
build=${1:-build/release}
deb=$(ls -t "$build"/korvane_*.deb 2>/dev/null | head -n1)
[[ -n $deb ]] || { echo "No package in $build: run make package." >&2; exit 1; }

echo "Checking $deb"
lintian --fail-on error --info "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/korvane.desktop"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

echo "$(basename "$deb"): $(( $(stat -c %s "$deb") / 1024 )) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
