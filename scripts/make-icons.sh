#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from data/icons/hicolor/scalable/apps/scribeplot.svg
# (run after changing the drawing; needs rsvg-convert from librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 22 24 32 48 64 128 256; do
  dir="$top/data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$top/data/icons/hicolor/scalable/apps/scribeplot.svg" -o "$dir/scribeplot.png"
done
