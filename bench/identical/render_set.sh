#!/usr/bin/env bash
# Renders a fixed set of images with scribeplot-render and lists their
# checksums, so that a change to the render road can be checked to leave
# every byte of every image as it was.
#
#   bench/identical/render_set.sh OUTDIR             render the set into OUTDIR
#                                                    (and OUTDIR/SHA256SUMS)
#   bench/identical/render_set.sh OUTDIR REFDIR      render, then compare with the
#                                                    set in REFDIR; exit 1 on any
#                                                    difference
#
# BUILD_DIR as for the build (default build/). The set: a text with short,
# long, empty and tabbed lines and bytes 0x80..0xFF; a selection with gaps;
# depths 1, 4, 8, 24; .bmp, .dib and .pcx; page sizing off (natural and
# stretched) and on (scaled, stretched up, truncated, padded, stretched up
# into a narrow page, shrunk); a fixed-pitch and a proportional font; 150 and
# 300 dpi; a few at 600 and 1200 dpi.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
render="$build/scribeplot-render"
out=${1:?usage: render_set.sh OUTDIR [REFDIR]}
ref=${2:-}
mkdir -p "$out"
rm -f "$out"/*.bmp "$out"/*.dib "$out"/*.pcx "$out/SHA256SUMS"

# The text: 60 lines, CR LF.
text="$out/text.txt"
awk 'BEGIN {
  s = "The quick brown fox jumps over the lazy dog; 0123456789 {}[]()<>|&^~ PACK MY BOX. ";
  for (i = 1; i <= 60; i++) {
    if (i % 11 == 0) { printf "\r\n"; continue }
    n = (i * 37) % 140 + 1;
    l = sprintf("%02d ", i);
    while (length(l) < n) l = l substr(s, 1 + ((i + length(l)) % length(s)), 1);
    if (i % 7 == 0) l = "\t" l "\tend";
    if (i % 13 == 0) l = l " \xe9\xe8\xfc\x80\x93\x94\xa9\xff";
    printf "%s\r\n", l;
  }
}' >"$text"

declare -A setups=(
  [off]="--page-sizing off --stretch off"
  [offstretch]="--page-sizing off --stretch on --max-error 0"
  [scaled]="--page-sizing on --page-width 8.5 --margins 1,1 --enlarge scale --reduce scale --stretch off"
  [stretched]="--page-sizing on --page-width 11 --margins 1,0.5 --enlarge scale --reduce scale --stretch on --max-error 0"
  [narrow]="--page-sizing on --page-width 4 --margins 0.5,0.5 --enlarge scale --reduce scale --stretch on --max-error 0"
  [truncated]="--page-sizing on --page-width 4 --margins 0.5,0.25 --enlarge pad --reduce truncate --stretch off"
  [padded]="--page-sizing on --page-width 14 --margins 1,1 --enlarge pad --reduce truncate --stretch off"
)
declare -A fonts=([mono]="DejaVu Sans Mono" [serif]="DejaVu Serif")

# One process per image, several at a time.
add() {  # NAME ARGS...
  local name=$1
  shift
  while [ "$(jobs -rp | wc -l)" -ge 8 ]; do wait -n || true; done
  { "$render" "$text" "$@" -o "$out/$name" 2>"$out/$name.err" && rm -f "$out/$name.err"; } &
}
for dpi in 150 300; do
  for f in mono serif; do
    for s in "${!setups[@]}"; do
      for depth in 1 4 8 24; do
        colours=()
        # shellcheck disable=SC2054  # the commas are the option's own
        [ "$depth" = 1 ] || colours=(--text-color 10,20,200 --background 250,240,5)
        for ext in bmp dib pcx; do
          # shellcheck disable=SC2086
          add "$dpi-$f-$s-$depth.$ext" --no-settings --lines 1-9,12,15-40,44 --font "${fonts[$f]}" \
              --font-size 10 --dpi "$dpi" --depth "$depth" "${colours[@]}" ${setups[$s]}
        done
      done
    done
  done
done
for s in off stretched narrow; do
  # shellcheck disable=SC2086
  add "600-mono-$s-24.bmp" --no-settings --font "DejaVu Sans Mono" --font-size 9 --dpi 600x300 --depth 24 \
      --text-color 200,0,0 --background 0,0,64 ${setups[$s]}
done
# Shrinking: these fonts come out wider than the exact size.
shrink="--page-sizing on --page-width 8 --margins 0.5,0.5 --enlarge scale --reduce scale --stretch on --max-error 0"
for dpi in 150 300; do
  for depth in 1 4 24; do
    # shellcheck disable=SC2086
    add "$dpi-sans-shrink-$depth.bmp" --no-settings --font "DejaVu Sans" --font-size 11 --dpi "$dpi" \
        --depth "$depth" $shrink
    # shellcheck disable=SC2086
    add "$dpi-sans-shrink-$depth.pcx" --no-settings --font "DejaVu Sans" --font-size 11 --dpi "$dpi" \
        --depth "$depth" $shrink
  done
done
# shellcheck disable=SC2086
add "600-roman-shrink-8.bmp" --no-settings --font "Nimbus Roman" --font-size 7 --dpi 600 --depth 8 $shrink
# shellcheck disable=SC2086
add "1200-serif-stretched-1.pcx" --no-settings --font "DejaVu Serif" --font-size 11 --dpi 1200 --depth 1 \
    ${setups[stretched]}
add "96-fixedsys-off-8.pcx" --no-settings --depth 8 --page-sizing off
wait
if ls "$out"/*.err >/dev/null 2>&1; then
  for e in "$out"/*.err; do echo "failed: $(basename "$e" .err): $(cat "$e")" >&2; done
  exit 1
fi
(cd "$out" && find . -maxdepth 1 \( -name '*.bmp' -o -name '*.dib' -o -name '*.pcx' \) -printf '%f\n' |
  sort | xargs sha256sum) >"$out/SHA256SUMS"
count=$(wc -l <"$out/SHA256SUMS")
echo "$count images in $out"

if [ -n "$ref" ]; then
  if diff -q "$ref/SHA256SUMS" "$out/SHA256SUMS" >/dev/null; then
    echo "all $count images byte for byte as in $ref"
  else
    echo "images that differ from $ref:" >&2
    diff "$ref/SHA256SUMS" "$out/SHA256SUMS" | grep '^[<>]' >&2 || true
    exit 1
  fi
fi
