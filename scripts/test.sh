#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (benchmarks excluded: scripts/bench.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec bash scripts/run-tests.sh "${BUILD_DIR:-build}" "$@"
