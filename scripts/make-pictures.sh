#!/usr/bin/env bash
# Redraws the pictures of the installation (station/line, station/hint, s.q, cbuild.wq).
# The outputs are committed; neither the build nor CI runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC -O1 scripts/make-pictures.cpp -o "$tmp/make-pictures" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make-pictures" station
