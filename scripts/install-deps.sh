#!/usr/bin/env bash
# Installs the Debian packages Scribeplot needs to build, run and be tested.
# Works as root, or as a normal user through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3 clang libclang-rt-14-dev
  qt6-base-dev libfreetype-dev libfontconfig-dev libpng-dev libtiff-dev libtiff-tools fonts-dejavu-core fonts-wqy-microhei
  libharfbuzz-dev libfribidi-dev libharfbuzz-bin libfribidi-bin
  fonts-noto-color-emoji fonts-freefont-ttf fonts-hosny-amiri
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xclip x11-utils xdotool imagemagick netpbm openbox libxcb1-dev
  cups printer-driver-cups-pdf libcups2-dev poppler-utils
  dpkg-dev desktop-file-utils appstream groff-base bsdextrautils librsvg2-bin
  pango1.0-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
