#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/fuzz_<reader>.cpp) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in their own build folder and runs them from
# the seed corpora of tests/fuzz/corpus/<reader>/ and the kept findings of
# tests/fuzz/findings/<reader>/. (The test run replays those inputs once, without libFuzzer:
# tests/fuzz/extra.cmake.)
#
#   scripts/fuzz.sh                  every target, 60 s each
#   scripts/fuzz.sh ini              one target (fuzz_ini), 60 s
#   scripts/fuzz.sh all 180          every target, 180 s each
#   FUZZ_JOBS=4 scripts/fuzz.sh all 180   four targets at a time
#   scripts/fuzz.sh --list           the targets
#
# New inputs go to <build>/corpus/<reader>/, findings (the input that failed) to
# <build>/findings/<reader>/ with the run's log; the script ends with a summary and fails when a
# target found something or did not build (a target that does not build leaves the others
# running; its log is <build>/findings/<reader>/build.log). FUZZ_BUILD_DIR (default build-fuzz), JOBS (build), FUZZ_JOBS (runs).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
target=${1:-all}
seconds=${2:-60}

all_targets() {
  for f in tests/fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done
}
if [ "$target" = "--list" ]; then all_targets; exit 0; fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang is needed (Debian: sudo apt-get install clang)" >&2
  exit 2
fi
version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >"$probe/log" 2>&1; then
  cat "$probe/log" >&2
  echo "fuzz.sh: clang cannot link libFuzzer with the sanitizers; install their runtimes" \
       "(Debian: sudo apt-get install libclang-rt-${version:-<version>}-dev)" >&2
  exit 2
fi

if [ "$target" = "all" ]; then
  targets=$(all_targets)
else
  targets=${target#fuzz_}
  [ -f "tests/fuzz/fuzz_${targets}.cpp" ] || { echo "fuzz.sh: no target $target (see --list)" >&2; exit 2; }
fi

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DES_FUZZ=ON
fi
# Every target is built, whatever another one does (-k 0); the build of each one alone then
# says whether it stands (nothing is left to do for those that built).
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target "${build_targets[@]}" -- -k 0 || true
built=""
for t in $targets; do
  mkdir -p "$BUILD_DIR/findings/$t"
  if cmake --build "$BUILD_DIR" --target "fuzz_$t" >"$BUILD_DIR/findings/$t/build.log" 2>&1; then
    built="$built $t"
  else
    echo "fuzz_$t: DID NOT BUILD: $ROOT/$BUILD_DIR/findings/$t/build.log" | tee "$BUILD_DIR/findings/$t/status"
  fi
done

# UB is an error; leaks are left to other tools (Qt keeps caches for the whole run). Two
# sanitizer stores, not the readers, made long runs grow: the freed memory kept aside to catch
# a use after free (256 MB of small strings is several times that resident), and the stack of
# every allocation, which the fast unwinder follows on through Qt's frames (no frame pointers)
# into stray addresses, so that nearly every stack is new and is kept. fuzz_layout, resident:
# 760 MB and growing after 25 000 inputs with 64 MB aside; 190 MB and flat with one frame per
# allocation too. A finding is re-run with the defaults for the whole allocation stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:symbolize=1:quarantine_size_mb=64:malloc_context_size=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

run_one() {
  local t=$1 work="$BUILD_DIR/corpus/$1" found="$BUILD_DIR/findings/$1" seeds="tests/fuzz/corpus/$1"
  local kept="tests/fuzz/findings/$1"
  mkdir -p "$work" "$found"
  rm -f "$found/status"
  local args=("-max_total_time=$seconds" "-timeout=30" "-rss_limit_mb=4096" "-max_len=16384"
              "-artifact_prefix=$found/" "-print_final_stats=1" "$work")
  [ -d "$seeds" ] && args+=("$seeds")
  [ -d "$kept" ] && args+=("$kept")
  if "$BUILD_DIR/tests/fuzz_$t" "${args[@]}" >"$found/run.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$found/run.log")
    echo "fuzz_$t: ${seconds} s, ${runs:-?} runs, nothing found" | tee "$found/status"
  else
    echo "fuzz_$t: FOUND something: $ROOT/$found/run.log" | tee "$found/status"
  fi
}

for t in $built; do
  run_one "$t" &
  while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_JOBS:-1}" ]; do sleep 1; done
done
wait
echo "---- summary"
failed=0
for t in $targets; do
  cat "$BUILD_DIR/findings/$t/status" 2>/dev/null || echo "fuzz_$t: did not run"
  grep -q "nothing found" "$BUILD_DIR/findings/$t/status" 2>/dev/null || failed=1
done
exit $failed
