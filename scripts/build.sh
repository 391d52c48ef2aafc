#!/usr/bin/env bash
# Configures and builds Scribeplot into build/ (or $BUILD_DIR). Further
# arguments go to CMake (scripts/test.sh passes -DSCRIBEPLOT_WERROR=ON).
# Compiles through ccache when it is installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
source "$top/scripts/ccache.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
