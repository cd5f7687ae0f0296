#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (benchmarks excluded: scripts/bench.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -LE benchmark -j "${JOBS:-$(nproc)}" "$@"
