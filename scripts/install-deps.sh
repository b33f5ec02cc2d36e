#!/usr/bin/env bash
# Installs the Debian packages Vornet needs to build, run and test (through sudo when not root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config python3 clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libxcb1-dev libxcb-shm0-dev fonts-dejavu-core libgtk-3-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libyuv-dev
  libcdio-dev libiso9660-dev libvcdinfo-dev vcdimager ffmpeg libgraphviz-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick openbox libgl1-mesa-dri
  zlib1g-dev libglib2.0-dev
  scdoc man-db desktop-file-utils appstream dpkg-dev fakeroot file lintian gettext
  dbus dbus-daemon playerctl x11-utils
  libcdio-utils cdrdao ccd2iso mdf2iso iat genisoimage shared-mime-info libglib2.0-bin python3-gi xsettingsd
)
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
