#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the station.
# Packages already present are left alone; nothing is fetched when all are there.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev qt6-charts-dev qt6-5compat-dev
  libgl-dev libqt6opengl6-dev libxkbcommon-dev libvulkan-dev libsqlite3-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-tools gstreamer1.0-x
  libsane-dev libsane1 sane-utils
  libxlsxwriter-dev libxtst-dev libx11-dev libsodium-dev libjpeg62-turbo-dev libturbojpeg0-dev
  fonts-arphic-uming fonts-arphic-ukai fonts-wqy-microhei qt6-translations-l10n
  sqlite3 xvfb xauth xdotool openbox x11-apps x11-utils x11-xserver-utils socat unrtf poppler-utils unzip libzxing-dev python3 strace
  xdg-utils imagemagick
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
