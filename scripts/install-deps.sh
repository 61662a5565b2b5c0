#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  jq                    # `make test` reads CTest's listing of the tests to check each has a time limit
  libicu-dev            # full Unicode lower-casing and canonical normalization
  nlohmann-json3-dev    # JSON forms of the records
  libfmt-dev            # text formatting
  libsqlite3-dev libsqlitecpp-dev  # history database
  libssl-dev            # SHA-256 plan fingerprints
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev  # desktop application
  nodejs npm            # fonts and icons come from npm packages at build time
  libglib2.0-bin gvfs dbus-daemon  # `gio trash --list` in the Trash tests (gvfs reads trash://, on a session bus)
  trash-cli             # the end-to-end run checks the Trash with `trash-list` as well
  gdu                   # the disk-map benchmark measures itself against it
  desktop-file-utils    # the login-item test checks the autostart entry with `desktop-file-validate`
  dunst xvfb xauth dbus-bin  # the notifier's test posts to a real notification server on a private bus
  appstream x11-utils   # the install test validates the entry and metadata, then finds the window
  lintian               # the Debian package is checked as the archive would
  docker.io busybox-static  # the Docker tests start a private dockerd and build images from busybox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js from another source may already provide npm.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == npm || $p == nodejs ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
