#!/bin/sh
# Usage: with_weston.sh COMMAND [ARG...]
# Runs COMMAND as a client of a Wayland compositor of its own: weston with
# XWayland, on weston's x11 back end inside an Xvfb of its own (weston's
# headless back end has no seat, and without a seat no client, wl-paste
# among them, ever holds the keyboard or the clipboard). COMMAND gets
# WAYLAND_DISPLAY (the whole path of weston's socket), DISPLAY (XWayland's server, which weston
# starts when the first X client comes), XDG_SESSION_TYPE=wayland and an
# XDG_RUNTIME_DIR of its own (mode 0700); the Xvfb weston draws into is
# named by SCRIBEPLOT_WESTON_OUTPUT, for screenshots of the whole desktop
# (`import -display "$SCRIBEPLOT_WESTON_OUTPUT" -window root shot.png`).
# Each call starts its own servers in a folder of its own under
# $TMPDIR, and removes everything it made. Exits 77 (skipped), with the
# reason, where Xvfb, weston or its XWayland is not installed or weston
# does not start; otherwise with COMMAND's status.
for tool in Xvfb weston Xwayland; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with_weston: $tool is not installed" >&2; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-weston.XXXXXX") || exit 1
chmod 700 "$work"
mkdir -m 700 "$work/run"
xvfb= weston=
finish() {
  [ -z "$weston" ] || { kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; }
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
}
fail() {
  status=$1; shift
  echo "with_weston: $*" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }; done
  finish
  exit "$status"
}

# The X server weston's output window lives in. -displayfd picks a free
# display number and tells which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail 1 "Xvfb did not start"
output=":$(cat "$work/display")"

# No screen lock, no fading out on a loaded machine; the panel as on a
# desktop.
cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
EOF
DISPLAY="$output" XDG_RUNTIME_DIR="$work/run" HOME="$work" \
  weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --socket=wayland-scribeplot \
    --xwayland --config="$work/weston.ini" --log="$work/weston.log" >"$work/weston-out.log" 2>&1 &
weston=$!
# Weston is up once its socket takes connections and XWayland listens
# (it writes the display in its log). Generous: the machine may be loaded.
xdisplay=
for _ in $(seq 600); do
  kill -0 "$weston" 2>/dev/null || fail 77 "weston did not start (its x11 back end on Xvfb)"
  xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | tail -n 1)
  [ -S "$work/run/wayland-scribeplot" ] && [ -n "$xdisplay" ] && break
  sleep 0.05
done
[ -S "$work/run/wayland-scribeplot" ] || fail 77 "weston's socket never appeared"
[ -n "$xdisplay" ] || fail 77 "weston started no XWayland"

# The socket by its whole path: a test that gives itself a runtime folder of
# its own still finds it.
env XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY="$work/run/wayland-scribeplot" DISPLAY="$xdisplay" \
    XDG_SESSION_TYPE=wayland SCRIBEPLOT_WESTON_OUTPUT="$output" "$@"
status=$?
finish
exit $status
