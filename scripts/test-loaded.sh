#!/usr/bin/env bash
# The test run on a busy machine: two busy processes per core (ES_LOAD_PER_CORE) run beside the
# command, and every test must take less than half its limit (ES_TEST_TIMES=strict).
#
#   bash scripts/test-loaded.sh                     the suite (scripts/test.sh)
#   bash scripts/test-loaded.sh .ci/run             the suite and the sanitizer suite
#   bash scripts/test-loaded.sh bash scripts/sanitize.sh -R tst_input
#
# The builds run before the load starts (scripts/build.sh, and the sanitizer build for a command
# that names sanitize.sh or .ci/run): the load is on the tests. The busy processes end with this
# script, however it ends. The highest load average seen is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then set -- bash scripts/test.sh; fi
per_core=${ES_LOAD_PER_CORE:-2}

bash scripts/install-deps.sh
bash scripts/build.sh
case "$*" in
  *sanitize.sh*|*.ci/run*) bash scripts/sanitize.sh --build-only ;;
esac

loadlog=$(mktemp "${TMPDIR:-/tmp}/es-load.XXXXXX")
busy=()
stop() {
  for pid in "${busy[@]}"; do
    pkill -P "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  echo "test-loaded: $((per_core * $(nproc))) busy processes beside it; highest load average seen: $(sort -g "$loadlog" | tail -1)"
  rm -f "$loadlog"
}
trap stop EXIT
trap 'exit 130' INT TERM

for _ in $(seq $((per_core * $(nproc)))); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
# The one-minute load average, every 20 s while the command runs.
sh -c 'while :; do cut -d" " -f1 /proc/loadavg; sleep 20; done' >"$loadlog" &
busy+=($!)

export ES_TEST_TIMES=strict
"$@"
