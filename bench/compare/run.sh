#!/usr/bin/env bash
# Whole-process comparison of scribeplot-render with two other programs that
# turn a text into one raster image: ImageMagick (convert, text: coder) and
# pango-view.
#
# The text: the first 500 lines of a text of 80-character lines (CR LF line
# ends for us; LF for the peers, which would draw the CR). Each program renders
# it at 300 dpi in DejaVu Sans Mono at 12 points, once as a two-tone image and
# once as a 24-bit one, as one image file. Each run is timed with
# /usr/bin/time -v: wall-clock time and peak resident memory; the table gives
# the median of REPS runs and each peer's figures as ratios to ours.
#
#   bench/compare/run.sh            (REPS=3 by default; BUILD_DIR as for the build;
#                                    PEERS="magick pango" by default, a part of it to
#                                    leave one out: ImageMagick takes minutes a run)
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
reps=${REPS:-3}
peers=${PEERS:-magick pango}
wants() { [[ " $peers " == *" $1 "* ]]; }

# ---- peers and our build ------------------------------------------------------
missing=()
[ -x /usr/bin/convert ] || missing+=(imagemagick)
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
if [ ! -x "$build/scribeplot-render" ]; then
  BUILD_DIR="$build" "$top/scripts/build.sh" >/dev/null
fi
ours="$build/scribeplot-render"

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
/usr/bin/convert -size 8x8 xc:white "$work/white.png"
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
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1; then
      echo "$name failed:" >&2
      cat "$work/out.txt" >&2
      return 1
    fi
    if [ ! -s "$output" ]; then
      echo "$name wrote no image" >&2
      return 1
    fi
    times+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {
                 n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
               "$work/time.txt")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")")
  done
  local t m
  t=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  m=$(printf '%s\n' "${mems[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  local size
  size=$(file -b "$output" | cut -d, -f1-3)
  echo "$t $m $size"
}

declare -A result
for depth in 1 24; do
  result[ours,$depth]=$(run "scribeplot-render $depth bpp" "$work/ours-$depth.bmp" \
      "$ours" "$work/text-crlf.txt" --no-settings --font "DejaVu Sans Mono" --font-size 12 \
      --dpi 300 --page-sizing off --depth "$depth" -o "$work/ours-$depth.bmp")
done
if wants magick; then
  result[magick,1]=$(run "ImageMagick 1 bpp" "$work/magick-1.bmp" \
      /usr/bin/convert "${magick_common[@]}" "text:$work/text-lf.txt" -monochrome "$work/magick-1.bmp")
  result[magick,24]=$(run "ImageMagick 24 bpp" "$work/magick-24.bmp" \
      /usr/bin/convert "${magick_common[@]}" "text:$work/text-lf.txt" -type TrueColor \
      "$work/magick-24.bmp")
fi
if wants pango; then
  result[pango,1]=$(run "pango-view grey" "$work/pango-1.pgm" \
      pango-view -q --backend=ft2 --font="DejaVu Sans Mono 12" --dpi=300 --margin=0 \
      -o "$work/pango-1.pgm" "$work/text-lf.txt")
  result[pango,24]=$(run "pango-view 24 bpp" "$work/pango-24.png" \
      pango-view -q --backend=cairo --font="DejaVu Sans Mono 12" --dpi=300 --margin=0 \
      --foreground='#000000' --background='#ffffff' -o "$work/pango-24.png" "$work/text-lf.txt")
fi

# ---- the table ----------------------------------------------------------------------
echo "500 lines x 80 characters, 300 dpi, DejaVu Sans Mono 12 pt; median of $reps runs"
printf '%-18s %5s %10s %10s %10s %10s  %s\n' program depth seconds "peak MB" "time x" "memory x" image
for depth in 1 24; do
  read -r ot om _ <<<"${result[ours,$depth]}"
  for tool in ours magick pango; do
    [ -n "${result[$tool,$depth]:-}" ] || continue
    read -r t m size <<<"${result[$tool,$depth]}"
    case $tool in
      ours) label=scribeplot-render ;;
      magick) label=ImageMagick ;;
      pango) label=pango-view ;;
    esac
    awk -v l="$label" -v d="$depth" -v t="$t" -v m="$m" -v ot="$ot" -v om="$om" -v s="$size" 'BEGIN {
      tr = (ot > 0) ? sprintf("%.1f", t / ot) : "-";
      printf "%-18s %5s %10.2f %10.1f %10s %10.1f  %s\n", l, d, t, m / 1024, tr, m / om, s }'
  done
done
