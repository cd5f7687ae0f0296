#!/usr/bin/env bash
# Installs what is missing, builds, makes the station folder ./station-run (or $STATION) from
# the installation, selects the built-in test video source while the machine has no camera,
# and starts the station.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
STATION=${STATION:-station-run}
# Adds what the folder lacks and installs the new program; the operator's settings stay.
bash scripts/make-station.sh "$STATION"

SET_INI="$STATION/set_info/set.ini"
SECTION='视频设备'
# 0 when set.ini has the key [视频设备] value (section and key names without regard to case).
has_video_device() {
  iconv -f GBK -t UTF-8 "$SET_INI" | awk -v sec="$SECTION" '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { s = $0; sub(/^[ \t]*\[/, "", s); sub(/\][ \t]*$/, "", s); cur = tolower(s); next }
    cur == tolower(sec) && index($0, "=") {
      k = substr($0, 1, index($0, "=") - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (tolower(k) == "value") { found = 1; exit }
    }
    END { exit found ? 0 : 1 }'
}
# Writes [视频设备] value=test: into the section when it exists, else as a new section at the
# end. The file stays GBK with CR LF and is replaced by rename.
set_test_video_device() {
  local tmp="$SET_INI.new.$$"
  iconv -f GBK -t UTF-8 "$SET_INI" | awk -v sec="$SECTION" '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ {
      if (cur == tolower(sec) && !done) { print "value=test"; done = 1 }
      s = $0; sub(/^[ \t]*\[/, "", s); sub(/\][ \t]*$/, "", s); cur = tolower(s)
    }
    { print }
    END {
      if (cur == tolower(sec) && !done) { print "value=test"; done = 1 }
      if (!done) { print "[" sec "]"; print "value=test" }
    }' | sed 's/$/\r/' | iconv -f UTF-8 -t GBK > "$tmp"
  mv "$tmp" "$SET_INI"
}
if ! ls /dev/video* >/dev/null 2>&1 && ! has_video_device; then
  # No camera: the built-in test source, until the operator chooses a device.
  set_test_video_device
fi
exec "$STATION/examstation"
