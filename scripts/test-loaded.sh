#!/usr/bin/env bash
# The test run on a busy machine: two busy processes per core (ES_LOAD_PER_CORE) run beside the
# command, and every test must take less than half its limit (ES_TEST_TIMES=strict).
#
#   bash scripts/test-loaded.sh                     the suite (scripts/test.sh)
#   bash scripts/test-loaded.sh .ci/run             the suite and the sanitizer suite
#   bash scripts/test-loaded.sh bash scripts/sanitize.sh -R tst_input
#   bash scripts/test-loaded.sh --desktop-repeat [N] [ctest arguments]
#                                                   every desktop entry (label desktop) N times
#                                                   (5), three busy processes per core
#
# With --desktop-repeat every round runs every desktop entry, whatever failed before (one that
# fails only now and then must not hide behind the first failure), and the check fails at the
# end naming each entry that failed in any round, with the rounds it failed in.
#
# The builds run before the load starts (scripts/build.sh, and the sanitizer build for a command
# that names sanitize.sh or .ci/run): the load is on the tests. The busy processes end with this
# script, however it ends. The highest load average seen is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
repeat=0
if [ "${1:-}" = --desktop-repeat ]; then
  shift
  repeat=5
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then repeat=$1; shift; fi
  per_core=${ES_LOAD_PER_CORE:-3}
else
  if [ $# -eq 0 ]; then set -- bash scripts/test.sh; fi
  per_core=${ES_LOAD_PER_CORE:-2}
fi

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
  echo "test-loaded: $((per_core * $(nproc))) busy processes beside it for $((SECONDS - started)) s; highest load average seen: $(sort -g "$loadlog" | tail -1)"
  rm -f "$loadlog"
}
trap stop EXIT
trap 'exit 130' INT TERM

started=$SECONDS
for _ in $(seq $((per_core * $(nproc)))); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
# The one-minute load average, every 20 s while the command runs.
sh -c 'while :; do cut -d" " -f1 /proc/loadavg; sleep 20; done' >"$loadlog" &
busy+=($!)

export ES_TEST_TIMES=strict
if [ "$repeat" -eq 0 ]; then
  "$@"
  exit
fi

# The desktop entries, round after round. A round's failures: CTest's list of failed tests, and
# the tests test-times.py names over half their limit; anything else that fails a round (a file
# left in the temporary folder) is named as the round's. Each round's whole output is kept in
# <build>/Testing/desktop-repeat/round-<n>.log: a failed entry's run on its display is there.
build=${BUILD_DIR:-build}
logs=$build/Testing/desktop-repeat
rm -rf "$logs" && mkdir -p "$logs"
failures=$logs/failures
for round in $(seq "$repeat"); do
  echo "test-loaded: the desktop entries, round $round of $repeat"
  out=$logs/round-$round.log
  rc=0
  bash scripts/run-tests.sh "$build" -L desktop "$@" 2>&1 | tee "$out" || rc=$?
  named=$(awk -v round="$round" '
    /^The following tests FAILED:/ { failed = 1; next }
    failed && /^[ \t]+[0-9]+ - / { print $3 " round " round ": " substr($0, index($0, "(")); next }
    failed { failed = 0 }
    /tests took more than half their limit:/ { slow = 1; next }
    slow && /^  [^ ]+: / { sub(/^  /, ""); sub(/:/, " round " round ": over half its limit:"); print; next }
    slow { slow = 0 }' "$out")
  if [ -n "$named" ]; then
    echo "$named" >>"$failures"
  elif [ "$rc" -ne 0 ]; then
    echo "(the run) round $round: failed (above)" >>"$failures"
  fi
  # What a failed entry kept (its screen, its work folder), one folder per round.
  if [ -d "$build/Testing/left-behind" ]; then
    mv "$build/Testing/left-behind" "$logs/left-behind-$round"
  fi
done
if [ -s "$failures" ]; then
  echo "test-loaded: desktop entries that failed in $repeat rounds (each round's output in $logs/):"
  sort -s -k1,1 "$failures" | sed 's/^/  /'
  exit 1
fi
echo "test-loaded: every desktop entry passed $repeat times"
