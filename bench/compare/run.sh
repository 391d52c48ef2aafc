#!/usr/bin/env bash
# Whole-process comparison of scribeplot-render with its floor and with two
# other programs that turn a text into one raster image: pango-view and,
# when asked for, ImageMagick (convert, text: coder).
#
# The text: the first 500 lines of a text of 80-character lines (CR LF line
# ends for us; LF for the peers, which would draw the CR). Each program
# renders it in DejaVu Sans Mono at 12 points as one image file: at 300 dpi
# as a two-tone image and as a 24-bit one, and at 1200 dpi as a two-tone
# image of the first 125 lines (500 would pass 32767 pixels). Each run is
# timed with /usr/bin/time -v: wall-clock time and peak resident memory; the
# table gives the median of REPS runs.
#
# The floor (scribeplot-floor, built from bench/compare/floor.cpp) starts
# with the same libraries as scribeplot-render, fills as many bytes as our
# image has and writes them with one write: no render can take less. The
# safe floor writes them as Save writes an image (a temporary file, flushed
# to the disk, renamed over the old one), which the flush makes slower. The
# table gives our time as a multiple of both floors', each peer's time as a
# multiple of ours (how many times faster we are), and our peak memory as a
# fraction of each peer's.
#
#   bench/compare/run.sh            REPS=5 by default; BUILD_DIR as for the build;
#                                   PEERS="pango" by default, PEERS="magick pango"
#                                   to add ImageMagick (it takes minutes a run)
#
# What each program can make:
#   scribeplot-render  1 bpp BMP, 24 bpp BMP (--page-sizing off: the text's own width)
#   ImageMagick        1 bpp BMP (-monochrome), 24 bpp BMP (-type TrueColor); its
#                      text: coder needs -texture with a white tile in Debian's
#                      build, and a policy of our own that lifts the 16K-pixel
#                      and memory limits (MAGICK_CONFIGURE_PATH)
#   pango-view         no two-tone output: 8-bit grey PGM (ft2 back end) stands
#                      for 1 bpp; 24-bit RGB PNG (cairo back end) for 24 bpp
#
# The peers are installed here and only here (Debian packages imagemagick,
# pango1.0-tools, time, file, fonts-dejavu-core); the tests never need them.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
reps=${REPS:-5}
peers=${PEERS:-pango}
wants() { [[ " $peers " == *" $1 "* ]]; }

# ---- peers and our build ------------------------------------------------------
missing=()
if wants magick; then [ -x /usr/bin/convert ] || missing+=(imagemagick); fi
command -v pango-view >/dev/null 2>&1 || missing+=(pango1.0-tools)
[ -x /usr/bin/time ] || missing+=(time)
command -v file >/dev/null 2>&1 || missing+=(file)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || missing+=(fonts-dejavu-core)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ ! -x "$build/scribeplot-render" ] || [ ! -x "$build/scribeplot-floor" ]; then
  BUILD_DIR="$build" "$top/scripts/build.sh" >/dev/null
fi
ours="$build/scribeplot-render"
floor="$build/scribeplot-floor"

work=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- the text -------------------------------------------------------------------
# 500 lines of exactly 80 characters: a line number, then a pangram that
# shifts by one character per line. No % or \ (ImageMagick would read them as
# escapes).
awk 'BEGIN {
  s = "The quick brown fox jumps over the lazy dog; 0123456789 PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS. ";
  for (i = 1; i <= 500; i++) {
    l = sprintf("%04d ", i);
    while (length(l) < 80) l = l substr(s, 1 + ((i + length(l)) % length(s)), 1);
    printf "%s\r\n", substr(l, 1, 80);
  }
}' >"$work/text-crlf.txt"
tr -d '\r' <"$work/text-crlf.txt" >"$work/text-lf.txt"
head -n 125 "$work/text-lf.txt" >"$work/text125-lf.txt"

# ImageMagick: our own policy for this run only.
mkdir -p "$work/magick"
cat >"$work/magick/policy.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE policymap [
<!ELEMENT policymap (policy)*>
<!ATTLIST policymap xmlns CDATA #FIXED ''>
<!ELEMENT policy EMPTY>
<!ATTLIST policy xmlns CDATA #FIXED '' domain NMTOKEN #REQUIRED name NMTOKEN #IMPLIED
  pattern CDATA #IMPLIED rights NMTOKEN #IMPLIED stealth NMTOKEN #IMPLIED value CDATA #IMPLIED>
]>
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="1MP"/>
  <policy domain="resource" name="height" value="1MP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
EOF
export MAGICK_CONFIGURE_PATH="$work/magick"
if wants magick; then /usr/bin/convert -size 8x8 xc:white "$work/white.png"; fi
# 80 columns of 0.6 em at 12 points are 576 points; 500 lines of about 14.1
# points are about 7050. The page leaves room for both.
magick_common=(-density 300 -font DejaVu-Sans-Mono -pointsize 12 -page 590x7200+0+0
               -texture "$work/white.png")

# ---- the runs ---------------------------------------------------------------------
# run NAME OUTPUT COMMAND...: REPS timed runs; prints "seconds kbytes" medians.
run() {
  local name=$1 output=$2
  shift 2
  local times=() mems=()
  for ((r = 0; r < reps; r++)); do
    rm -f "$output"
    # Wall-clock time to the nanosecond around the run (the time program
    # gives hundredths); its peak memory from /usr/bin/time.
    local t0 t1
    t0=$(date +%s%N)
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1; then
      echo "$name failed:" >&2
      cat "$work/out.txt" >&2
      return 1
    fi
    t1=$(date +%s%N)
    if [ ! -s "$output" ]; then
      echo "$name wrote no image" >&2
      return 1
    fi
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')")
    mems+=("$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")")
  done
  local t m
  t=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  m=$(printf '%s\n' "${mems[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  local size
  size=$(file -b "$output" | cut -d, -f1-3)
  echo "$t $m $size"
}

# The three setups: name, dpi, depth, lines, pango back end and output.
setups=("300-1 300 1 500" "300-24 300 24 500" "1200-1 1200 1 125")
declare -A result
for setup in "${setups[@]}"; do
  read -r name dpi depth lines <<<"$setup"
  result[ours,$name]=$(run "scribeplot-render $name" "$work/ours-$name.bmp" \
      "$ours" "$work/text-crlf.txt" --no-settings --lines "1-$lines" --font "DejaVu Sans Mono" \
      --font-size 12 --dpi "$dpi" --page-sizing off --depth "$depth" -o "$work/ours-$name.bmp")
  bytes=$(stat -c %s "$work/ours-$name.bmp")
  result[floor,$name]=$(run "floor $name" "$work/floor-$name.bin" "$floor" "$bytes" "$work/floor-$name.bin")
  result[safe,$name]=$(run "safe floor $name" "$work/floor-$name.bin" "$floor" "$bytes" "$work/floor-$name.bin" safe)
  rm -f "$work/floor-$name.bin"
  text="$work/text-lf.txt"
  [ "$lines" = 500 ] || text="$work/text125-lf.txt"
  if wants pango; then
    if [ "$depth" = 1 ]; then
      result[pango,$name]=$(run "pango-view $name" "$work/pango-$name.pgm" \
          pango-view -q --backend=ft2 --font="DejaVu Sans Mono 12" --dpi="$dpi" --margin=0 \
          -o "$work/pango-$name.pgm" "$text")
    else
      result[pango,$name]=$(run "pango-view $name" "$work/pango-$name.png" \
          pango-view -q --backend=cairo --font="DejaVu Sans Mono 12" --dpi="$dpi" --margin=0 \
          --foreground='#000000' --background='#ffffff' -o "$work/pango-$name.png" "$text")
    fi
    rm -f "$work"/pango-*
  fi
  if wants magick && [ "$dpi" = 300 ]; then
    if [ "$depth" = 1 ]; then
      result[magick,$name]=$(run "ImageMagick $name" "$work/magick-$name.bmp" \
          /usr/bin/convert "${magick_common[@]}" "text:$text" -monochrome "$work/magick-$name.bmp")
    else
      result[magick,$name]=$(run "ImageMagick $name" "$work/magick-$name.bmp" \
          /usr/bin/convert "${magick_common[@]}" "text:$text" -type TrueColor "$work/magick-$name.bmp")
    fi
    rm -f "$work"/magick-*.bmp
  fi
done

# ---- the table ----------------------------------------------------------------------
# "x floor", "x safe": our time over the floor's and the safe floor's.
# "faster": the program's time over ours. "memory": our peak over the
# program's.
echo "500 lines x 80 characters (125 at 1200 dpi), DejaVu Sans Mono 12 pt; median of $reps runs"
printf '%-18s %6s %5s %9s %9s %8s %8s %8s %8s  %s\n' program dpi depth seconds "peak MB" "x floor" "x safe" \
    faster memory image
for setup in "${setups[@]}"; do
  read -r name dpi depth _ <<<"$setup"
  read -r ot om _ <<<"${result[ours,$name]}"
  read -r ft _ <<<"${result[floor,$name]}"
  read -r st _ <<<"${result[safe,$name]}"
  for tool in ours floor safe pango magick; do
    [ -n "${result[$tool,$name]:-}" ] || continue
    read -r t m size <<<"${result[$tool,$name]}"
    case $tool in
      ours) label=scribeplot-render ;;
      floor) label=floor; size="($(stat -c %s "$work/ours-$name.bmp") bytes, one write)" ;;
      safe) label="safe floor"; size="(the same, replacing a file safely)" ;;
      magick) label=ImageMagick ;;
      pango) label=pango-view ;;
    esac
    awk -v l="$label" -v tool="$tool" -v dpi="$dpi" -v d="$depth" -v t="$t" -v m="$m" -v ot="$ot" -v om="$om" \
        -v ft="$ft" -v st="$st" -v s="$size" 'BEGIN {
      peer = tool != "ours" && tool != "floor" && tool != "safe";
      xf = (tool == "ours" && ft > 0) ? sprintf("%.2f", t / ft) : "";
      xs = (tool == "ours" && st > 0) ? sprintf("%.2f", t / st) : "";
      fa = (peer && ot > 0) ? sprintf("%.1f", t / ot) : "";
      me = (peer && m > 0) ? sprintf("%.2f", om / m) : "";
      printf "%-18s %6s %5s %9.3f %9.1f %8s %8s %8s %8s  %s\n", l, dpi, d, t, m / 1024, xf, xs, fa, me, s }'
  done
done
