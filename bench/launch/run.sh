#!/bin/sh
# Times the application's launch on a folder of projects, each launch in a fresh home of its own
# (no scan cache, the folder remembered, scan at launch on) and its own session bus, on one X
# server: launch -> window (the server maps the first top-level window), launch -> first result
# (the journal line of the first scan's end), and the peak memory by then (VmHWM). Needs Xvfb,
# xev and dbus-run-session. Arguments: the application binary, the folder, rounds (5).
# A folder to try it on: `bench/scan-workspace/run.sh 200 1 keep` leaves one ("kept: BASE";
# the folder is BASE/workspace).
set -eu
app=$(realpath "$1")
folder=$(realpath "$2")
rounds=${3:-5}
work=$(mktemp -d /tmp/korvane-launch-XXXXXX)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server says its display once it accepts connections.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
server=$!
read -r display <"$work/displayfd"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

now() { date +%s.%N; }
# Waits (bounded) until `file` has a line matching `pattern`.
await() {
  tries=0
  until grep -q -- "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 12000 ]; then
      echo "launch: waited 120 s for \"$2\" in $1" >&2
      exit 1
    fi
    sleep 0.01
  done
}

printf 'cores %s; load %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'round  window s  first result s  peak MiB\n'
for round in $(seq 0 "$rounds"); do
  home="$work/home-$round"
  mkdir -p "$home/.config/Korvane" "$work/run-$round"
  chmod 700 "$work/run-$round"
  printf '{"Korvane.selectedProjectRootPath": "%s", "Korvane.scanOnLaunch": true}\n' "$folder" >"$home/.config/Korvane/settings.json"
  # Map events of top-level windows, each stamped as it arrives; a property set on the root
  # window tells when xev listens.
  mkfifo "$work/events-$round"
  xev -root -event substructure -event property >"$work/events-$round" &
  watcher=$!
  while read -r line; do
    case $line in
      MapNotify*) now ;;
      PropertyNotify*) echo listening >"$work/listening-$round" ;;
    esac
  done <"$work/events-$round" >"$work/maps-$round" &
  tries=0
  until [ -e "$work/listening-$round" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 3000 ] || { echo "launch: xev never listened" >&2; exit 1; }
    xprop -root -f KORVANE_LAUNCH_PROBE 8s -set KORVANE_LAUNCH_PROBE "$round"
    sleep 0.01
  done
  start=$(now)
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" XDG_RUNTIME_DIR="$work/run-$round" \
    QT_MESSAGE_PATTERN='%{time yyyy-MM-ddTHH:mm:ss.zzz} %{category} %{message}' \
    dbus-run-session -- sh -c 'echo $$ >"$1"; exec "$2"' sh "$work/pid-$round" "$app" >"$work/log-$round" 2>&1 &
  session=$!
  await "$work/log-$round" 'scan of .* finished'
  pid=$(cat "$work/pid-$round")
  peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  await "$work/maps-$round" '.'
  kill "$pid"
  wait "$session" 2>/dev/null || true
  kill "$watcher"
  wait "$watcher" || true
  mapped=$(head -n 1 "$work/maps-$round")
  finished=$(grep -m 1 'scan of .* finished' "$work/log-$round" | cut -d' ' -f1)
  finished=$(date -d "$finished" +%s.%N)
  label=$round
  [ "$round" -eq 0 ] && label="warm-up"
  awk -v label="$label" -v s="$start" -v w="$mapped" -v f="$finished" -v p="$peak" \
    'BEGIN { printf "%-7s %8.3f  %14.3f  %8s\n", label, w - s, f - s, p }'
done
