#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (-DES_SANITIZE=ON, its
# own build folder, default build-asan/) and runs the whole test suite there, benchmarks
# excluded. Any sanitizer report ends the test that made it, so the run passes only clean.
#
#   bash scripts/sanitize.sh                  build and run every test
#   bash scripts/sanitize.sh -R tst_editor    extra arguments go to ctest
#   bash scripts/sanitize.sh --build-only     build only
#   SANITIZE_BUILD_DIR=build-asan2 JOBS=4 bash scripts/sanitize.sh
#
# The program of that build can be installed as a station for runs by hand or by a random
# operator: BUILD_DIR=build-asan bash scripts/make-station.sh DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
export JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DES_SANITIZE=ON
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
if [ "${1:-}" = --build-only ]; then exit 0; fi

# Undefined behaviour and memory errors end the program (halt_on_error). Leaks are not
# checked: Qt, fontconfig and GStreamer keep caches and plugin registries for the whole
# process, which LeakSanitizer reports at exit in every test that shows a window.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec bash scripts/run-tests.sh "$BUILD_DIR" "$@"
