#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. The tests that need a
# real X server run under xvfb-run; the rest use Qt's offscreen platform.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "$build"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  ctest --output-on-failure -j "$(nproc)" --timeout 300
