#!/usr/bin/env bash
# Runs the built tests of BUILD_DIR under CTest (benchmarks excluded), as scripts/test.sh and
# scripts/sanitize.sh do:
#
#   bash scripts/run-tests.sh BUILD_DIR [ctest arguments]
#
# The tests get a temporary folder of their own (TMPDIR, also Qt's runtime folder), and the run
# fails naming whatever a test left there. Afterwards every test's time is set against its
# limit (scripts/test-times.py): the tests over half of it are named, and fail the run when
# ES_TEST_TIMES=strict (the loaded check, scripts/test-loaded.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$1
shift
JOBS=${JOBS:-$(nproc)}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/es-tests.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# As open as the system's: some tests write as another user bound by the permissions.
chmod 755 "$tmp"
mkdir -m 700 "$tmp/runtime"
mkdir -m 1777 "$tmp/tmp"
export TMPDIR=$tmp/tmp XDG_RUNTIME_DIR=$tmp/runtime
export QT_QPA_PLATFORM=offscreen

rc=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -LE benchmark -j "$JOBS" \
  --output-junit Testing/times.xml "$@" || rc=$?

strict=()
if [ "${ES_TEST_TIMES:-}" = strict ]; then strict=(--strict); fi
python3 scripts/test-times.py "$BUILD_DIR" "${strict[@]}" || rc=1

left=$(find "$tmp/tmp" -mindepth 1 -maxdepth 1 -printf '  %y %f\n' | sort)
if [ -n "$left" ]; then
  echo "The tests left in the temporary folder (d: a folder, f: a file):"
  echo "$left"
  # What a failed test kept to be looked at (its screen, its work folder) is moved beside the
  # run's results; the temporary folder goes.
  kept="$BUILD_DIR/Testing/left-behind"
  rm -rf "$kept" && mkdir -p "$kept" && mv "$tmp/tmp"/* "$kept"/ 2>/dev/null || true
  echo "moved to $kept"
  rc=1
fi
exit $rc
