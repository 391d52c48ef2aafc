#!/bin/sh
# Usage: with_wm.sh [--no-manager | --openbox-config DIR] COMMAND [ARG...]
# Runs COMMAND on an X server of its own (Xvfb, 1024x768x24) with a window
# manager (openbox) running, as on a desktop: windows get frames and title
# bars, the manager places, maximises and minimises them. With --no-manager
# the server has no manager, but is still COMMAND's alone (the keyboard
# focus, which all clients of a server share, then is too). With
# --openbox-config the manager reads DIR/rc.xml instead of the system's, with
# the themes of DIR/themes. Each call starts
# its own server, so several runs may go on at once. Exits 77 (skipped) when
# Xvfb or openbox is not installed; otherwise with COMMAND's status.
manager=1
config=
if [ "${1:-}" = "--no-manager" ]; then manager=0; shift; fi
if [ "${1:-}" = "--openbox-config" ]; then config=$2; shift 2; fi
command -v Xvfb >/dev/null 2>&1 || { echo "with_wm: Xvfb is not installed" >&2; exit 77; }
[ $manager = 0 ] || command -v openbox >/dev/null 2>&1 || { echo "with_wm: openbox is not installed" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-wm.XXXXXX") || exit 1
chmod 700 "$work"
# -displayfd picks a free display number and tells which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
if [ "$display" = ":" ]; then
  echo "with_wm: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2
  kill "$xvfb" 2>/dev/null; rm -rf "$work"; exit 1
fi
export DISPLAY="$display"
wm=
if [ $manager = 1 ]; then
  if [ -n "$config" ]; then
    [ ! -d "$config/themes" ] || cp -R "$config/themes" "$work/.themes"
    XDG_RUNTIME_DIR="$work" HOME="$work" openbox --sm-disable --config-file "$config/rc.xml" >"$work/openbox.log" 2>&1 &
  else
    XDG_RUNTIME_DIR="$work" HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  fi
  wm=$!
  # The manager is up once it has named itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
"$@"
status=$?
[ -z "$wm" ] || { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
rm -rf "$work"
exit $status
