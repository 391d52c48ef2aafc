#!/usr/bin/env bash
# The desktop program's start and Select All times (bench/desktop/desktop_bench.cpp),
# on an X server of its own: Xvfb on a free display, no window manager, the
# program with an empty configuration folder of its own each run. Run on demand
# (not by ctest):
#
#   bench/desktop/run.sh        ROUNDS=7 by default; BUILD_DIR as for the build;
#                               CPU=core list for taskset (default: none, unpinned)
#
# The text: 500 lines of 80 characters (the text of bench/compare/run.sh).
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
rounds=${ROUNDS:-7}
for t in scribeplot scribeplot-desktop-bench; do
  if [ ! -x "$build/$t" ]; then cmake --build "$build" --target "$t" >/dev/null; fi
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-desktop.XXXXXX")
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

awk 'BEGIN {
  s = "The quick brown fox jumps over the lazy dog; 0123456789 PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS. ";
  for (i = 1; i <= 500; i++) {
    l = sprintf("%04d ", i);
    while (length(l) < 80) l = l substr(s, 1 + ((i + length(l)) % length(s)), 1);
    printf "%s\r\n", substr(l, 1, 80);
  }
}' >"$work/text.txt"

# A display of our own: the first free one from :90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
pin=()
[ -z "${CPU:-}" ] || pin=(taskset -c "$CPU")
# A fresh configuration folder for each process: the bench starts them all
# with the same empty one, which the killed processes never write.
echo "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; display :$display; $rounds rounds"
env -u WAYLAND_DISPLAY DISPLAY=":$display" QT_QPA_PLATFORM=xcb HOME="$work/home" \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    "${pin[@]}" "$build/scribeplot-desktop-bench" "$build/scribeplot" "$work/text.txt" "$rounds"
