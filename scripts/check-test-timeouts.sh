#!/usr/bin/env bash
# Fails when a test of a build has no time limit of its own: CTest waits forever by default, so one
# hung test would hold the whole run. Reads the tests as CTest itself lists them.
set -euo pipefail
build=${1:?usage: check-test-timeouts.sh BUILD_DIR}
listing=$(cd "$build" && ctest --show-only=json-v1)
count=$(jq '.tests | length' <<<"$listing")
if [ "$count" -eq 0 ]; then
  echo "check-test-timeouts: CTest lists no tests in $build" >&2
  exit 1
fi
missing=$(jq -r '.tests[]
  | select([.properties[]? | select(.name == "TIMEOUT" and ((.value | tonumber) > 0))] | length == 0)
  | .name' <<<"$listing")
if [ -n "$missing" ]; then
  echo "check-test-timeouts: $(wc -l <<<"$missing") of $count tests have no TIMEOUT:" >&2
  head -n 20 <<<"$missing" | sed 's/^/  /' >&2
  exit 1
fi
echo "check-test-timeouts: all $count tests have a TIMEOUT"
