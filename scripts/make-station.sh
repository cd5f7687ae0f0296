#!/usr/bin/env bash
# Makes a station folder at DIR from the installation in station/:
#   - copies every file of station/ that DIR lacks; files already there (the operator's
#     set.ini, changed templates, phrase lists, signatures) are never replaced;
#   - creates DIR/kv.mdb from station/kv.sql only when DIR has no kv.mdb;
#   - installs the built program as DIR/examstation, so DIR is its application folder.
# The program comes from $BUILD_DIR/src (default build/); it is built first when missing.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
DIR=$1
REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in
  /*) BUILD_PATH=$BUILD_DIR ;;
  *) BUILD_PATH=$REPO/$BUILD_DIR ;;
esac

mkdir -p "$DIR"

# Missing files only: a re-run must not reset what the operator set.
tar -C "$REPO/station" --exclude=./kv.sql -cf - . | tar -C "$DIR" --skip-old-files --no-same-owner -xf -

if [ ! -e "$DIR/kv.mdb" ]; then
  if ! command -v sqlite3 >/dev/null 2>&1; then
    echo "sqlite3 is missing: run scripts/install-deps.sh" >&2
    exit 1
  fi
  # Built aside and renamed, so a failed schema leaves no half-made database behind.
  tmp_db="$DIR/kv.mdb.new.$$"
  rm -f "$tmp_db"
  if ! sqlite3 -bail "$tmp_db" < "$REPO/station/kv.sql"; then
    rm -f "$tmp_db"
    echo "cannot create $DIR/kv.mdb" >&2
    exit 1
  fi
  mv "$tmp_db" "$DIR/kv.mdb"
fi

if [ ! -x "$BUILD_PATH/src/examstation" ]; then
  (cd "$REPO" && BUILD_DIR="$BUILD_PATH" bash scripts/build.sh)
fi
# Copied aside and renamed: the old program may still be running.
cp "$BUILD_PATH/src/examstation" "$DIR/.examstation.new.$$"
chmod 755 "$DIR/.examstation.new.$$"
mv -f "$DIR/.examstation.new.$$" "$DIR/examstation"
echo "station ready: $DIR"
