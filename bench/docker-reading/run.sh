#!/bin/sh
# Builds the benchmark in a Release folder, starts a private Docker Engine (root; Debian's
# docker.io and busybox-static) holding 200 images of their own, and times the Docker page's first
# reading against `docker system df -v` alone. Arguments: images (200), rounds (5).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir="$source_dir/build/docker-reading-release"
images=${1:-200}
rounds=${2:-5}
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_APP=OFF -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j 3 --target korvane_docker_reading | grep -v "^\[" || true

work=$(mktemp -d /tmp/kvdocker-bench-XXXXXX)
socket="$work/docker.sock"
/usr/sbin/dockerd --data-root "$work/data" --exec-root "$work/exec" --pidfile "$work/dockerd.pid" \
  -H "unix://$socket" --iptables=false --ip6tables=false --bridge=none >"$work/dockerd.log" 2>&1 &
daemon=$!
stop() { kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null || true; umount -R "$work" 2>/dev/null || true; rm -rf "$work"; }
trap stop EXIT
export DOCKER_HOST="unix://$socket"
until /usr/bin/docker version >/dev/null 2>&1; do
  kill -0 "$daemon" 2>/dev/null || { cat "$work/dockerd.log"; exit 1; }
done

mkdir -p "$work/root/bin"
cp /bin/busybox "$work/root/bin/busybox"
n=1
while [ "$n" -le "$images" ]; do
  echo "$n" > "$work/root/marker"
  tar -C "$work/root" -cf - . | /usr/bin/docker import - "bench-$n:1" >/dev/null
  n=$((n + 1))
done
"$build_dir/bench/docker-reading/korvane_docker_reading" "$rounds"
