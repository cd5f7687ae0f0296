#!/usr/bin/env bash
# Runs every benchmark (tests/**/bench_*.cpp), each timing the station and its baseline in
# turn, and prints the figures with their ratios and targets and the machine's load. The large databases are made once by make-bench-db.py and
# kept in $BENCH_DATA (default build/bench-data). BENCH_ROWS chooses the archive sizes; BENCH_SHAPES the
# skewed shapes made besides at the largest size (oneday: 90 % of the examinations today; lastyear: all within
# the last 365 days).
#   bash scripts/bench.sh                run all
#   bash scripts/bench.sh bench_manage   run the benchmarks whose name matches
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BENCH_DATA=${BENCH_DATA:-$BUILD_DIR/bench-data}
BENCH_ROWS=${BENCH_ROWS:-"100000 1000000"}
BENCH_SHAPES=${BENCH_SHAPES-"oneday lastyear"}
bash scripts/build.sh >/dev/null
mkdir -p "$BENCH_DATA"
dbs=()
for rows in $BENCH_ROWS; do
  db="$BENCH_DATA/kv-$rows.mdb"
  # Made again when the schema changed: an archive of the old one would be changed at its first opening.
  if [ ! -f "$db" ] || [ station/kv.sql -nt "$db" ]; then
    echo "making $db ..."
    python3 scripts/make-bench-db.py "$rows" "$db"
  fi
  dbs+=("$rows=$(cd "$(dirname "$db")" && pwd)/$(basename "$db")")
done
largest=$(printf '%s\n' $BENCH_ROWS | sort -n | tail -1)
for shape in $BENCH_SHAPES; do
  db="$BENCH_DATA/kv-$largest-$shape.mdb"
  if [ ! -f "$db" ] || [ station/kv.sql -nt "$db" ]; then
    echo "making $db ..."
    python3 scripts/make-bench-db.py "$largest" "$db" "$shape"
  fi
  dbs+=("$largest-$shape=$(cd "$(dirname "$db")" && pwd)/$(basename "$db")")
done
# A benchmark's function runs over every archive and list: longer than QtTest's five minutes.
export ES_BENCH=1 QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 BUILD_DIR QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-3600000}
export ES_BENCH_DBS=$(IFS=,; echo "${dbs[*]}")
filter=${1:-}
log=$(mktemp)
status=0
for exe in $(find "$BUILD_DIR/tests" -maxdepth 1 -type f -executable -name 'bench_*' | sort); do
  name=$(basename "$exe")
  [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
  echo "== $name"
  out=$(mktemp)
  run=("$exe")
  # Starts are timed as an operator sees them: on an X server.
  if [[ "$name" == bench_startup ]] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb "$exe")
  fi
  echo "load: $(uptime)"
  if ! "${run[@]}" -silent >"$out" 2>&1; then
    status=1
    echo "$name failed:"
    grep -E '^(FAIL|   Loc)' "$out" || tail -20 "$out"
  fi
  grep '^RESULT' "$out" || true
  cat "$out" >>"$log"
  rm -f "$out"
done
echo
echo "== Summary (load at the end: $(uptime))"
grep '^RESULT' "$log" | sed 's/^RESULT //'
over=$(grep -c '^RESULT.*: OVER$' "$log" || true)
echo "$over figure(s) over target"
rm -f "$log"
exit $status
