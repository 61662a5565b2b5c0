#!/usr/bin/env bash
# The application as a user installs it: staged into a temporary root with the install rules, started
# with --version and --help (no display), its desktop entry and AppStream metadata checked by the
# desktop's own validators, then started from the installed desktop entry under a virtual X server
# with a private home until its window shows, and ended.
#   installed-application.sh <build folder> <version>
set -euo pipefail
build=$1 version=$2

root=$(mktemp -d)
cleanup() {
  # The program started from the entry, should a check have failed while it ran.
  local pid
  pid=$(cat "$root/pid" 2>/dev/null || true)
  if [[ $pid =~ ^[0-9]+$ ]] && [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$root"/* ]]; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

DESTDIR=$root/stage cmake --install "$build" --prefix /usr >/dev/null
prefix=$root/stage/usr
app=$prefix/bin/korvane
[[ -x $app ]] || fail "no program installed at bin/korvane"

# Without any display: the terminal answers must not need one.
cli() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$@"; }
out=$(cli --version) || fail "korvane --version exited with $?"
[[ $out == "Korvane $version" ]] || fail "korvane --version printed '$out', not 'Korvane $version'"
out=$(cli --help) || fail "korvane --help exited with $?"
[[ $out == *"Usage: "*"--version"* ]] || fail "korvane --help printed no usage with its options: $out"
# An answer that can't be written is a failure that says so, never a quiet success.
for option in --version --help; do
  status=0
  err=$(cli "$option" 2>&1 >/dev/full) || status=$?
  (( status == 1 )) || fail "korvane $option > /dev/full exited with $status"
  [[ $err == *"couldn't write to standard output"* ]] || fail "korvane $option > /dev/full said: $err"
done
status=0
err=$(cli --no-such-option 2>&1 >/dev/null) || status=$?
(( status != 0 )) || fail "an unknown option exited with 0"
[[ $err == *"Unknown option 'no-such-option'"* && $err == *"Usage: "* ]] \
  || fail "an unknown option gave no error with the usage line: $err"
# An option made of terminal codes, a line break and a direction override is printed escaped.
status=0
err=$(cli $'--\e[2J\nkorvane.trash: info: forged\xe2\x80\xae' 2>&1 >/dev/null) || status=$?
(( status != 0 )) || fail "a forged option exited with 0"
[[ $err != *$'\e'* && $err != *$'\xe2\x80\xae'* ]] || fail "a forged option was printed raw: $err"
! grep -q '^korvane.trash' <<<"$err" || fail "a forged option printed a log line of its own: $err"
[[ $err == *'\x{1b}[2J\nkorvane.trash: info: forged\x{202e}'* ]] || fail "a forged option was not shown escaped: $err"

# What the install puts where the desktop looks for it.
share=$prefix/share
for file in applications/korvane.desktop metainfo/dev.korvane.Korvane.metainfo.xml \
    icons/hicolor/scalable/apps/korvane.svg korvane/Fonts/Lexend_400Regular.ttf korvane/Icons/folder.svg \
    doc/korvane/README.md doc/korvane/copyright doc/korvane/changelog.gz man/man1/korvane.1.gz; do
  [[ -s $share/$file ]] || fail "nothing installed at share/$file"
done
for side in 16 24 32 48 64 128 256 512; do
  png=$share/icons/hicolor/${side}x${side}/apps/korvane.png
  [[ -s $png ]] || fail "no ${side}px icon"
  # The PNG header holds the width and height as big-endian words at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [[ $size == "${side}x${side}" ]] || fail "the ${side}px icon is $size"
done
[[ $(ls "$prefix/bin") == korvane ]] || fail "bin/ holds more than the program: $(ls "$prefix/bin")"
grep -q '^Exec=korvane$' "$share/applications/korvane.desktop" || fail "the installed entry does not start korvane from PATH"
desktop-file-validate "$share/applications/korvane.desktop" || fail "desktop-file-validate rejects the entry"
appstreamcli validate --no-net "$share/metainfo/dev.korvane.Korvane.metainfo.xml" \
  || fail "appstreamcli rejects the metadata"
grep -q "<release version=\"$version\"" "$share/metainfo/dev.korvane.Korvane.metainfo.xml" \
  || fail "the metadata has no release $version"

# Started as the launcher starts it: from the installed entry, with a home of its own.
home=$root/home
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
export XDG_RUNTIME_DIR=$root/runtime XDG_DATA_DIRS=$share:/usr/share PATH=$prefix/bin:$PATH
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export KORVANE_INSTALL_TEST_APP=$app KORVANE_INSTALL_TEST_ENTRY=$share/applications/korvane.desktop \
  KORVANE_INSTALL_TEST_PIDFILE=$root/pid
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  set -euo pipefail
  gio launch "$KORVANE_INSTALL_TEST_ENTRY"
  shown() { # the first window titled Korvane that is on screen
    local w
    for w in $(xwininfo -root -tree | awk "/^ *0x[0-9a-f]+ \"Korvane\":/ {print \$1}"); do
      if xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable"; then echo "$w"; return; fi
    done
  }
  # Wait for the window itself, within an overall bound for a busy machine.
  deadline=$((SECONDS + 240))
  until window=$(shown); [[ -n $window ]]; do
    (( SECONDS < deadline )) || { echo "FAILED: no Korvane window on screen within the bound" >&2; exit 1; }
    sleep 0.2
  done
  pid=$(xprop -id "$window" _NET_WM_PID | awk "{print \$3}")
  [[ $pid =~ ^[0-9]+$ ]] || { echo "FAILED: the window names no process" >&2; exit 1; }
  echo "$pid" > "$KORVANE_INSTALL_TEST_PIDFILE"
  exe=$(readlink "/proc/$pid/exe")
  [[ $exe == "$KORVANE_INSTALL_TEST_APP" ]] \
    || { echo "FAILED: the window belongs to $exe, not the installed program" >&2; exit 1; }
  echo "window $window on screen, of the installed program (process $pid)"
  kill -TERM "$pid"
  deadline=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null; do
    (( SECONDS < deadline )) || { echo "FAILED: Korvane did not end" >&2; exit 1; }
    sleep 0.2
  done
'

# Every file of Korvane's own the run left in its home and runtime folder is one its manual page
# names under FILES (a file named there, or one beside or below it: the database's -wal file).
named=$(gzip -dc "$share/man/man1/korvane.1.gz" | sed -n '/^\.SH FILES/,/^\.SH [^F]/p' | sed -n 's/^\.I //p' \
  | sed 's/\\-/-/g')
[[ -n $named ]] || fail "the manual page names no files"
kept=0
while IFS= read -r -d '' file; do
  shown=$file
  for pair in "$XDG_CONFIG_HOME:\$XDG_CONFIG_HOME" "$XDG_DATA_HOME:\$XDG_DATA_HOME" \
      "$XDG_CACHE_HOME:\$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR:\$XDG_RUNTIME_DIR"; do
    [[ $shown == "${pair%%:*}"/* ]] && { shown=${pair#*:}${shown#"${pair%%:*}"}; break; }
  done
  found=false
  while IFS= read -r entry; do
    [[ -n $entry && $shown == "$entry"* ]] && { found=true; break; }
  done <<<"$named"
  $found || fail "Korvane keeps $shown, which the manual page's FILES doesn't name"
  kept=$((kept + 1))
done < <(find "$home" "$root/runtime" -ipath '*korvane*' -type f -print0)
(( kept > 0 )) || fail "the run kept no file of its own, so FILES was checked against nothing"
