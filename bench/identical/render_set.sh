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
# depths 1, 4, 8, 24; .bmp, .dib, .pcx and .png; page sizing off (natural and
# stretched) and on (scaled, stretched up, truncated, padded, stretched up
# into a narrow page, shrunk); a fixed-pitch and a proportional font; 150 and
# 300 dpi; a few at 600 and 1200 dpi. Then a UTF-8 text (Latin, Greek,
# Cyrillic, box drawing) in every format and depth; the --info output of
# both texts for every page setup; and, where the build has the tool
# identity_forms (tests/CMakeLists.txt), the clipboard's DIB and PCX bytes
# after a Copy and the settings file the desktop program writes after
# starting with each file of bench/identical/settings/.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
render="$build/scribeplot-render"
out=${1:?usage: render_set.sh OUTDIR [REFDIR]}
ref=${2:-}
mkdir -p "$out"
rm -rf "$out"/*.bmp "$out"/*.dib "$out"/*.pcx "$out"/*.png "$out"/*.json "$out"/*.ini "$out/SHA256SUMS" \
  "$out/forms"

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

# The UTF-8 text: LF lines, every character one the DejaVu faces have.
utext="$out/utf8.txt"
cat >"$utext" <<'TEXT'
Ärger über Öl, façade, naïve, Œuvre — “quoted” ‘text’ … €5 ±0.5 °C
Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. ΑΒΓΔΕ αβγδε ΆΈΉ
Съешь же ещё этих мягких французских булок, да выпей чаю. ЁЖЗ
┌──────┬──────┐ ╔══════╦══════╗
│ box  │ ░▒▓█ │ ║ dbl  ║ ▲►▼◄ ║
├──────┼──────┤ ╠══════╬══════╣
└──────┴──────┘ ╚══════╩══════╝
	Tabbed ÆØÅ æøå ß ĳ ŀ ő ű ŧ Ŋ

A long line of Cyrillic to be cut at the margins: Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.
TEXT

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
        for ext in bmp dib pcx png; do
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

# The UTF-8 text in every format and depth, a fixed-pitch and a proportional font.
uadd() {  # NAME ARGS...
  local name=$1
  shift
  while [ "$(jobs -rp | wc -l)" -ge 8 ]; do wait -n || true; done
  { "$render" "$utext" "$@" -o "$out/$name" 2>"$out/$name.err" && rm -f "$out/$name.err"; } &
}
for f in mono serif; do
  for s in off stretched truncated narrow; do
    for depth in 1 4 8 24; do
      colours=()
      # shellcheck disable=SC2054
      [ "$depth" = 1 ] || colours=(--text-color 0,90,0 --background 255,255,230)
      for ext in bmp dib pcx png; do
        # shellcheck disable=SC2086
        uadd "utf8-$f-$s-$depth.$ext" --no-settings --font "${fonts[$f]}" --font-size 12 --dpi 200 \
            --depth "$depth" "${colours[@]}" ${setups[$s]}
      done
    done
  done
done
wait

# --info for both texts, every page setup, two fonts and resolutions.
for s in "${!setups[@]}"; do
  for f in mono serif; do
    for dpi in 96 300; do
      # shellcheck disable=SC2086
      "$render" "$text" --no-settings --lines 1-9,12,15-40,44 --font "${fonts[$f]}" --font-size 10 \
        --dpi "$dpi" ${setups[$s]} --info >"$out/info-cp1252-$dpi-$f-$s.json" 2>"$out/info-cp1252-$dpi-$f-$s.json.err" &&
        rm -f "$out/info-cp1252-$dpi-$f-$s.json.err"
      # shellcheck disable=SC2086
      "$render" "$utext" --no-settings --font "${fonts[$f]}" --font-size 12 --dpi "$dpi" ${setups[$s]} --info \
        >"$out/info-utf8-$dpi-$f-$s.json" 2>"$out/info-utf8-$dpi-$f-$s.json.err" &&
        rm -f "$out/info-utf8-$dpi-$f-$s.json.err"
    done
  done
done
# A figure held at the limit comes with problems.
"$render" "$text" --no-settings --dpi 2400 --font-size 30 --page-sizing off --info >"$out/info-toolarge.json" ||
  true

# The clipboard's bytes and the settings written at exit, from the desktop
# program's own code on Qt's offscreen platform.
if [ -x "$build/identity_forms" ]; then
  mkdir -p "$out/forms"
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  if ! IDENTITY_OUT="$out/forms" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
      "$build/identity_forms" >"$out/forms.log" 2>&1; then
    echo "failed: identity_forms (see $out/forms.log)" >&2
    rm -rf "$runtime"
    exit 1
  fi
  rm -rf "$runtime" "$out/forms.log"
else
  echo "note: $build/identity_forms is not built: clipboard bytes and settings not compared" >&2
fi
if ls "$out"/*.err >/dev/null 2>&1; then
  for e in "$out"/*.err; do echo "failed: $(basename "$e" .err): $(cat "$e")" >&2; done
  exit 1
fi
# The checksums. PNG files are compared by what they hold (png_pixels.py:
# header, palette, chunks and every pixel), since the compression of their
# rows is tuned for speed and may change their bytes. An --info object is compared without the members named in
# INFO_ADDITIONS, so that a change which adds a member can still show that
# every earlier one is as it was (both sets are summed again with the same
# list when they are compared).
INFO_ADDITIONS=${INFO_ADDITIONS:-"matched fonts missing pages"}
sums() {  # DIR
  (cd "$1" && find . \( -name '*.bmp' -o -name '*.dib' -o -name '*.pcx' -o -name '*.ini' \) \
    -printf '%P\n' | LC_ALL=C sort | xargs -r sha256sum)
  (cd "$1" && find . -name '*.json' -printf '%P\n' | LC_ALL=C sort | while read -r f; do
    python3 - "$f" "$INFO_ADDITIONS" <<'PY'
import hashlib, json, sys
name, added = sys.argv[1], sys.argv[2].split()
raw = open(name, "rb").read()
try:
    obj = json.loads(raw)
except ValueError:
    print(hashlib.sha256(raw).hexdigest() + "  " + name + " (not JSON)")
    sys.exit(0)
def strip(o):
    if isinstance(o, dict):
        return {k: strip(v) for k, v in o.items() if k not in added}
    if isinstance(o, list):
        return [strip(v) for v in o]
    return o
text = json.dumps(strip(obj), ensure_ascii=False, sort_keys=False)
print(hashlib.sha256(text.encode()).hexdigest() + "  " + name)
PY
  done)
}
sums "$out" >"$out/SHA256SUMS"
count=$(wc -l <"$out/SHA256SUMS")
echo "$count outputs in $out"

if [ -n "$ref" ]; then
  sums "$ref" >"$out/SHA256SUMS.ref"
  pngs=$(find "$out" -name '*.png' | wc -l)
  if ! python3 "$top/bench/identical/png_pixels.py" "$out" "$ref" >"$out/png_pixels.log" 2>&1; then
    echo "PNG files that hold other images than in $ref:" >&2
    cat "$out/png_pixels.log" >&2
    exit 1
  fi
  echo "all $pngs PNG files hold the images of $ref"
  if diff -q "$out/SHA256SUMS.ref" "$out/SHA256SUMS" >/dev/null; then
    echo "all $count outputs byte for byte as in $ref (--info without: $INFO_ADDITIONS)"
  else
    echo "outputs that differ from $ref:" >&2
    diff "$out/SHA256SUMS.ref" "$out/SHA256SUMS" | grep '^[<>]' >&2 || true
    exit 1
  fi
fi
