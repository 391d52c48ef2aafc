#!/usr/bin/env bash
# Runs a test program on an X server of its own with a window manager
# (openbox), so that windows get real frames: thicker at the bottom than at
# the sides, known only once a window is mapped.
# Usage: under_window_manager.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when Xvfb or openbox is missing.
set -u
command -v Xvfb >/dev/null && command -v openbox >/dev/null || exit 77
for n in $(seq 150 250); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=$n; break; }
done
[ -n "${display:-}" ] || exit 77
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
home=$(mktemp -d)
HOME=$home DISPLAY=":$display" openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
DISPLAY=":$display" QT_QPA_PLATFORM=xcb SCRIBEPLOT_WINDOW_MANAGER=openbox "$@"
status=$?
kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
rm -rf "$home"
exit $status
