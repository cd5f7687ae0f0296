#!/usr/bin/env bash
# Installs what is missing, builds, makes ./station when it does not exist (with the built-in
# test video source while there is no camera) and starts the station.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
STATION=${STATION:-station-run}
if [ ! -d "$STATION" ]; then
  bash scripts/make-station.sh "$STATION"
  if ! ls /dev/video* >/dev/null 2>&1; then
    # No camera: the built-in test source.
    printf '[视频设备]\r\nvalue=test\r\n' | iconv -f UTF-8 -t GBK >> "$STATION/set_info/set.ini"
  fi
else
  bash scripts/make-station.sh "$STATION"
fi
exec "$STATION/examstation"
