#!/usr/bin/env bash
# The application under a screen reader, as a reader user meets a cleanup that needs attention:
# each run builds a demo home, starts the application on a private X server and session bus with
# AT-SPI, attaches two readers walking the whole tree again and again and one reacting to every
# event, and drives the sequence in driver.py. A sanitizer build tells an element naming a gone
# object. Usage: scripts/screen-reader/runs.sh [BUILD [RUNS [ROUNDS]]]  (build/test, 10, 2)
# Needs xvfb, xdotool, at-spi2-core, python3-pyatspi. Runs alternate light and dark, 1440x900 and 920x600.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

inside() {
  local home=$1 size=$2
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1} UBSAN_OPTIONS=print_stacktrace=1
  export XDG_DATA_DIRS="$build/share:/usr/local/share:/usr/share"
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  "$build/apps/desktop/korvane" > "$home/app.log" 2>&1 &
  local app=$!
  local window=""
  for _ in $(seq 1 600); do window=$(xdotool search --name '^Korvane$' 2>/dev/null | head -1) && [ -n "$window" ] && break; sleep 0.1; done
  if [ -n "$window" ]; then
    xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}"
    xdotool getwindowgeometry "$window" | grep -o '[0-9]*x[0-9]*$' > "$home/window"
  fi
  local stop=$home/stop
  /usr/bin/python3 "$here/walker.py" "$stop" > "$home/walker.log" 2>&1 &
  local w1=$!
  /usr/bin/python3 "$here/walker.py" "$stop" > "$home/walker2.log" 2>&1 &
  local w2=$!
  /usr/bin/python3 "$here/listener.py" "$stop" > "$home/listener.log" 2>&1 &
  local l=$!
  timeout 900 /usr/bin/python3 "$here/driver.py" "$home" "$rounds" > "$home/driver.log" 2>&1
  echo "driver rc=$?" >> "$home/driver.log"
  touch "$stop"
  wait $w1 $w2 $l
  if kill -0 $app 2>/dev/null; then
    echo alive > "$home/result"
    kill $app; wait $app
  else
    wait $app; echo "ended rc=$?" > "$home/result"
  fi
}

# Inside the private X server and bus: BUILD HOME SIZE ROUNDS.
if [ "${1:-}" = --inside ]; then
  build=$2 rounds=$5
  inside "$3" "$4"
  exit 0
fi

build=$(cd "${1:-$root/build/test}" && pwd)
runs=${2:-10}
rounds=${3:-2}
work=$(mktemp -d /tmp/korvane-reader.XXXXXX)

for run in $(seq 1 "$runs"); do
  home=$work/run$run
  bash "$root/scripts/demo-home.sh" "$home" > /dev/null
  theme=$([ $((run % 2)) -eq 0 ] && echo dark || echo light)
  size=$([ $(((run - 1) / 2 % 2)) -eq 0 ] && echo 1440x900 || echo 920x600)
  mkdir -p "$home/.config/Korvane"
  printf '{"Korvane.selectedProjectRootPath": "%s/Developer", "Korvane.appearance": "%s"}\n' "$home" "$theme" \
    > "$home/.config/Korvane/settings.json"
  # A display of its own, away from the usual first number other sessions race for.
  timeout 1200 dbus-run-session -- xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1920x1200x24" \
    "$0" --inside "$build" "$home" "$size" "$rounds" > "$home/session.log" 2>&1
  quiet() { grep -v -E 'dbind-WARNING|^$' "$1" 2>/dev/null; }
  reports=$(grep -c -E 'AddressSanitizer|runtime error|SEGV' "$home/app.log")
  echo "run $run, $theme, window $(cat "$home/window" 2>/dev/null || echo '?'): app $(cat "$home/result" 2>/dev/null || echo '?'), $(quiet "$home/driver.log" | grep -c done) rounds," \
       "$(quiet "$home/walker.log") + $(quiet "$home/walker2.log"), $(quiet "$home/listener.log"), sanitizer reports: $reports," \
       "$(quiet "$home/driver.log" | tail -1)"
done
echo "logs in $work"
