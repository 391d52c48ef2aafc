#!/usr/bin/env bash
# Whole-process comparison of scribeplot-render with two floors and with
# programs that turn a text into one raster image: pango-view and, when
# asked for, ImageMagick (convert, text: coder).
#
# Each setup (the table SETUPS below) renders one text in DejaVu Sans Mono at
# 12 points as one image file: 80 columns of ASCII, or (the mixed-* setups)
# lines of Latin, Hebrew, CJK and Arabic words, whose Hebrew and CJK come
# from fallback fonts (the face has Latin and Arabic) and which are shaped
# and ordered right to left where they need it; pango-view gets the same
# family and size. A round runs every program of a setup once, one after
# another on the same core (taskset -c CPU), so that the load of a shared
# machine falls on all of them alike; REPS rounds are run, and the table
# gives medians: of the times, of the peak memory, and of the paired ratios
# (ours over the floor's of the same round). Below a mixed setup's rows,
# its time a line is set against its ASCII twin's (MIXED_TWINS).
#
# What each column measures, from bash's time (to the millisecond) and
# /usr/bin/time (memory):
#   wall s     wall-clock time, start to exit (the image committed to the disk)
#   cpu s      user + system time of the process (and what it started)
#   peak MB    peak resident memory
#   x floor    our wall time over the complete floor's (paired, median)
#   cpu x fl   our CPU time over the complete floor's (paired, median)
#   x write    our wall time over the write floor's (paired, median)
#   faster     a peer's wall time over ours: how many times faster we are
#   memory     our peak memory over the peer's
#
# The floors (scribeplot-floor, built from bench/compare/floor.cpp, with the
# same libraries as scribeplot-render):
#   complete floor  what every render must do and nothing more: starts
#                   fontconfig (parsing its XML configuration), matches the
#                   face, loads and renders its 95 printable ASCII glyphs at
#                   the setup's size and resolution, fills a two-tone bitmap
#                   of the image's width and height (faulting in each of its
#                   pages), and writes as many bytes as our file has, a band
#                   of 1 MiB at a time, committed durably as Save commits a
#                   file (temporary file, flushed, renamed over the old one,
#                   the folder flushed). Our target is a small multiple of it.
#   write floor     starting the program and one write of the file's bytes,
#                   no flush: the cost of the libraries' start and the write.
#
# The peers are timed until their image is on the disk too: the timed command
# is the peer, then `sync FILE`.
#
#   bench/compare/run.sh     REPS=5 by default; BUILD_DIR as for the build;
#                            RENDER=path of another scribeplot-render to time
#                            (for a before/after table; the floors stay
#                            BUILD_DIR's); CPU=the core to run on (default the
#                            last one; CPU= none to leave the runs unpinned);
#                            PEERS="pango" by default, PEERS="magick pango" to
#                            add ImageMagick (it takes minutes a run), PEERS=
#                            none; ONLY="300-1 1200-1" for some setups only
#                            (ONLY=batch-300-1 for the batch setup alone;
#                            BATCH_FILES=200 the number of its texts)
#
# The batch setup (batch-300-1, its own functions below the main table):
# 200 texts of 40 lines each at 300 dpi, 1 bit, all as one batch, unpinned
# (the jobs need every processor). Rows, each timed until the images are on
# the disk, as files per second (200 / wall time):
#   ours --jobs 1      one scribeplot-render run of the 200 files, one job
#   ours --jobs N      the same with N = the processors (nproc)
#   our shell loop     200 runs of scribeplot-render, one after another
#   pango loop         200 runs of pango-view (ft2, PGM), then sync -f of
#                      its output folder
#   pango xargs -P N   the same 200 runs through xargs -P N, then sync -f
# and the ratios the targets are about: ours --jobs 1 over our shell loop
# (target at least 3), ours --jobs N over pango under xargs -P N (at least 5).
#
# What each program can make:
#   scribeplot-render  1 and 24 bpp BMP and PNG (--page-sizing off: the text's own width)
#   ImageMagick        1 bpp BMP (-monochrome), 24 bpp BMP (-type TrueColor); its
#                      text: coder needs -texture with a white tile in Debian's
#                      build, and a policy of our own that lifts the 16K-pixel
#                      and memory limits (MAGICK_CONFIGURE_PATH)
#   pango-view         no two-tone output: 8-bit grey PGM (ft2 back end) stands
#                      for a 1 bpp BMP; 24-bit RGB PNG (cairo back end) for the
#                      rest
#
# The peers are installed here and only here (Debian packages imagemagick,
# pango1.0-tools, time, file, fonts-dejavu-core, util-linux for taskset); the
# tests never need them.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
reps=${REPS:-5}
peers=${PEERS:-pango}
only=${ONLY:-}
wants() { [[ " $peers " == *" $1 "* ]]; }

# ---- the setups -------------------------------------------------------------------
# One row a setup: name, resolution (dpi), depth, text (made by make_texts
# below), image format. A setup of another issue is one more row here, with
# its text added to make_texts (a text of mixed scripts, say); a setup whose
# command differs from one render of one text (a batch of files) gets a case
# of its own in ours_command and peer_command.
SETUPS=(
  "300-1       300  1  latin500 bmp"
  "300-24      300  24 latin500 bmp"
  "1200-1      1200 1  latin125 bmp"
  "300-1-png   300  1  latin500 png"
  "300-24-png  300  24 latin500 png"
  "mixed-1     300  1  mixed500 bmp"
  "mixed-24png 300  24 mixed500 png"
)
# A mixed-script setup and the ASCII setup of the same resolution, depth and
# format, whose time a line it is held against (the summary after the table).
MIXED_TWINS=(
  "mixed-1      300-1"
  "mixed-24png  300-24-png"
)
font_family="DejaVu Sans Mono"
font_points=12

# ---- peers and our build ------------------------------------------------------
missing=()
if wants magick; then [ -x /usr/bin/convert ] || missing+=(imagemagick); fi
if wants pango; then command -v pango-view >/dev/null 2>&1 || missing+=(pango1.0-tools); fi
[ -x /usr/bin/time ] || missing+=(time)
command -v file >/dev/null 2>&1 || missing+=(file)
command -v taskset >/dev/null 2>&1 || missing+=(util-linux)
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
ours=${RENDER:-$build/scribeplot-render}
floor="$build/scribeplot-floor"
cpu=${CPU-$(($(nproc) - 1))}
pin=()
[ -z "$cpu" ] || [ "$cpu" = none ] || pin=(taskset -c "$cpu")

work=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- the texts --------------------------------------------------------------------
# Each text NAME as $work/NAME-crlf.txt (ours) and $work/NAME-lf.txt (the
# peers, which would draw the CR).
make_texts() {
  # 500 lines of exactly 80 characters: a line number, then a pangram that
  # shifts by one character per line. No % or \ (ImageMagick would read them
  # as escapes). 125 of them at 1200 dpi (500 would pass 32767 pixels).
  awk 'BEGIN {
    s = "The quick brown fox jumps over the lazy dog; 0123456789 PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS. ";
    for (i = 1; i <= 500; i++) {
      l = sprintf("%04d ", i);
      while (length(l) < 80) l = l substr(s, 1 + ((i + length(l)) % length(s)), 1);
      printf "%s\r\n", substr(l, 1, 80);
    }
  }' >"$work/latin500-crlf.txt"
  head -n 125 "$work/latin500-crlf.txt" >"$work/latin125-crlf.txt"
  local t
  for t in latin500 latin125; do tr -d '\r' <"$work/$t-crlf.txt" >"$work/$t-lf.txt"; done
}
make_texts

# 500 lines of mixed scripts, about 84 characters each (73 to 96): four
# Latin words, three Hebrew, three CJK (no spaces between them), a comma,
# four Arabic and three Latin, drawn by a fixed pseudo-random sequence from
# small vocabularies, so that words repeat as in a real text but lines and
# runs of several words rarely do.
make_mixed_text() {
  python3 - "$work/mixed500-crlf.txt" <<'PY'
import sys
latin = ("the quick brown fox jumps over lazy dog pack my box with five dozen liquor jugs sphinx of black quartz "
         "judge vow 2027 page 0123 text line").split()
hebrew = ("שלום עולם ספר טוב מאוד אני אוהב לקרוא בוקר לכולם עברית יפה מה שלומך היום בית ילד מים לחם אור דרך "
          "עיר חבר שמש ירח ספרים תודה רבה כתב מחשב").split()
arabic = ("مرحبا بالعالم السلام عليكم كتاب جميل جدا صباح الخير يا صديقي اللغة العربية شكرا لكم بيت مدينة ماء "
          "خبز نور طريق شمس قمر حاسوب مكتبة قلم ورقة مدرسة سماء بحر").split()
cjk = ("漢字 テスト 中文 字体 显示 東京 天気 日本語 文章 汉字 假名 你好 世界 图书馆 电脑 学校 朋友 今日 明日 山川 花火 "
       "電車 音楽 写真 新聞").split()
state = 12345
def pick(words, n):
    global state
    chosen = []
    for _ in range(n):
        state = (state * 1103515245 + 12345) % 2**31
        chosen.append(words[(state >> 8) % len(words)])
    return chosen
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    for i in range(1, 501):
        f.write("%04d %s %s %s, %s %s.\r\n" % (i, " ".join(pick(latin, 4)), " ".join(pick(hebrew, 3)),
                "".join(pick(cjk, 3)), " ".join(pick(arabic, 4)), " ".join(pick(latin, 3))))
PY
  tr -d '\r' <"$work/mixed500-crlf.txt" >"$work/mixed500-lf.txt"
}
make_mixed_text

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

# ---- the commands -------------------------------------------------------------------
# ours_command NAME DPI DEPTH TEXT EXT OUTPUT: our command for a setup, into ours_cmd.
ours_command() {
  local name=$1 dpi=$2 depth=$3 text=$4 ext=$5 output=$6
  case $name in
    *) ours_cmd=("$ours" "$work/$text-crlf.txt" --no-settings --font "$font_family" --font-size "$font_points"
            --dpi "$dpi" --page-sizing off --depth "$depth" -o "$output") ;;
  esac
}
# peer_command PEER NAME DPI DEPTH TEXT EXT: a peer's command into cmd and
# its image into peer_output; false when the peer has nothing for the setup.
peer_command() {
  local peer=$1 name=$2 dpi=$3 depth=$4 text=$5 ext=$6
  local lf="$work/$text-lf.txt"
  case $peer in
    pango)
      if [ "$depth" = 1 ] && [ "$ext" = bmp ]; then
        peer_output="$work/pango-$name.pgm"
        cmd=(pango-view -q --backend=ft2 --font="$font_family $font_points" --dpi="$dpi" --margin=0
             -o "$peer_output" "$lf")
      else
        peer_output="$work/pango-$name.png"
        cmd=(pango-view -q --backend=cairo --font="$font_family $font_points" --dpi="$dpi" --margin=0
             --foreground='#000000' --background='#ffffff' -o "$peer_output" "$lf")
      fi ;;
    magick)
      [ "$dpi" = 300 ] && [ "$text" = latin500 ] && [ "$ext" = bmp ] || return 1
      peer_output="$work/magick-$name.bmp"
      if [ "$depth" = 1 ]; then
        cmd=(/usr/bin/convert "${magick_common[@]}" "text:$lf" -monochrome "$peer_output")
      else
        cmd=(/usr/bin/convert "${magick_common[@]}" "text:$lf" -type TrueColor "$peer_output")
      fi ;;
    *) return 1 ;;
  esac
  # Timed until the image is on the disk.
  cmd=(sh -c '"$@" && sync "$0"' "$peer_output" "${cmd[@]}")
}

# ---- one timed run ------------------------------------------------------------------
# timed NAME OUTPUT COMMAND...: one run on the chosen core; appends
# "wall cpu kbytes" to $work/NAME.runs.
timed() {
  local name=$1 output=$2
  shift 2
  rm -f "$output"
  # bash's own clock gives wall and CPU time (user + system of everything the
  # command started) to the millisecond; /usr/bin/time the peak memory.
  local TIMEFORMAT='%3R %3U %3S'
  if ! { time /usr/bin/time -f '%M' -o "$work/mem.txt" "${pin[@]}" "$@" >"$work/out.txt" 2>&1; } \
      2>"$work/time.txt"; then
    echo "$name failed:" >&2
    cat "$work/out.txt" >&2
    return 1
  fi
  if [ ! -s "$output" ]; then
    echo "$name wrote no image" >&2
    return 1
  fi
  echo "$(tail -n 1 "$work/time.txt") $(tail -n 1 "$work/mem.txt")" |
    awk '{ printf "%.4f %.4f %d\n", $1, $2 + $3, $4 }' >>"$work/$name.runs"
}

# Image width and height of a BMP or PNG file.
image_size() {
  python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read(32)
if b[:2] == b"BM":
    w, h = struct.unpack("<ii", b[18:26])
else:
    w, h = struct.unpack(">II", b[16:24])
print(w, abs(h))
PY
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# column FILE N: the median of column N of a runs file.
column() { awk -v n="$2" '{ print $n }' "$1" | median; }
# paired A B N: the median over rounds of column N of A over that of B.
paired() { paste -d' ' "$1" "$2" | awk -v n="$3" '{ m = NF / 2; if ($(m + n) > 0) print $n / $(m + n) }' | median; }

# mixed_line NAME: for a mixed-script setup whose ASCII twin was run too, our
# wall time a line on each and the median of the rounds' paired ratios of
# time a line (mixed over ASCII), as one more row of the table.
mixed_line() {
  local twin mixed ascii mtext atext ml al mw aw ratio
  for twin in "${MIXED_TWINS[@]}"; do
    read -r mixed ascii <<<"$twin"
    [ "$mixed" = "$1" ] || continue
    [ -s "$work/ours-$mixed.runs" ] && [ -s "$work/ours-$ascii.runs" ] || return 0
    read -r _ _ _ mtext _ < <(printf '%s\n' "${SETUPS[@]}" | awk -v n="$mixed" '$1 == n')
    read -r _ _ _ atext _ < <(printf '%s\n' "${SETUPS[@]}" | awk -v n="$ascii" '$1 == n')
    ml=$(wc -l <"$work/$mtext-crlf.txt")
    al=$(wc -l <"$work/$atext-crlf.txt")
    mw=$(column "$work/ours-$mixed.runs" 1)
    aw=$(column "$work/ours-$ascii.runs" 1)
    ratio=$(paired "$work/ours-$mixed.runs" "$work/ours-$ascii.runs" 1)
    awk -v m="$mixed" -v a="$ascii" -v mw="$mw" -v aw="$aw" -v ml="$ml" -v al="$al" -v r="$ratio" 'BEGIN {
      printf "%-12s %-17s %8.4f ms a line, %.4f on %s: %.3f x ascii (%d and %d lines)\n", m, "a line", 1000 * mw / ml,
        1000 * aw / al, a, r * al / ml, ml, al }'
  done
}

selected=()
for setup in "${SETUPS[@]}"; do
  read -r name _ <<<"$setup"
  if [ -z "$only" ] || [[ " $only " == *" $name "* ]]; then selected+=("$setup"); fi
done

# ---- the batch setup -------------------------------------------------------------
batch_name=batch-300-1
batch_files=${BATCH_FILES:-200}
batch_jobs=$(nproc)
batch_selected() { [ -z "$only" ] || [[ " $only " == *" $batch_name "* ]]; }

# make_batch_texts: $work/batch/crlf/textNNN.txt (ours) and $work/batch/lf/
# (the peers), 40 lines of the 500-line text each, every one from another line.
make_batch_texts() {
  mkdir -p "$work/batch/crlf" "$work/batch/lf"
  local i name
  for ((i = 1; i <= batch_files; i++)); do
    name=$(printf 'text%03d.txt' "$i")
    awk -v from="$(( (i * 7) % 460 + 1 ))" 'NR >= from && NR < from + 40' "$work/latin500-crlf.txt" \
      >"$work/batch/crlf/$name"
    tr -d '\r' <"$work/batch/crlf/$name" >"$work/batch/lf/$name"
  done
}

# batch_timed ROW OUTDIR COMMAND...: one timed run of a batch into the empty
# folder OUTDIR; appends "wall cpu kbytes" to $work/batch-ROW.runs.
batch_timed() {
  local row=$1 outdir=$2
  shift 2
  rm -rf "$outdir"
  mkdir -p "$outdir"
  local TIMEFORMAT='%3R %3U %3S'
  if ! { time /usr/bin/time -f '%M' -o "$work/mem.txt" bash -c '"$@"' bash "$@" >"$work/out.txt" 2>&1; } \
      2>"$work/time.txt"; then
    echo "batch $row failed:" >&2
    cat "$work/out.txt" >&2
    return 1
  fi
  local made
  made=$(find "$outdir" -type f -size +0 | wc -l)
  if [ "$made" -ne "$batch_files" ]; then
    echo "batch $row made $made of $batch_files images" >&2
    return 1
  fi
  echo "$(tail -n 1 "$work/time.txt") $(tail -n 1 "$work/mem.txt")" |
    awk '{ printf "%.4f %.4f %d\n", $1, $2 + $3, $4 }' >>"$work/batch-$row.runs"
}

# The commands of the rows, each writing its images into the folder $1.
batch_ours() {  # JOBS OUTDIR
  "$ours" --no-settings --font "$font_family" --font-size "$font_points" --dpi 300 --page-sizing off \
    --depth 1 --jobs "$1" "$work"/batch/crlf/*.txt -o "$2/{name}.bmp"
}
batch_ours_loop() {  # OUTDIR
  local f
  for f in "$work"/batch/crlf/*.txt; do
    "$ours" --no-settings --font "$font_family" --font-size "$font_points" --dpi 300 --page-sizing off \
      --depth 1 "$f" -o "$1/$(basename "$f" .txt).bmp" || return 1
  done
}
batch_pango_one() {  # OUTDIR TEXT (for xargs too)
  pango-view -q --backend=ft2 --font="$font_family $font_points" --dpi=300 --margin=0 \
    -o "$1/$(basename "$2" .txt).pgm" "$2"
}
batch_pango_loop() {  # OUTDIR
  local f
  for f in "$work"/batch/lf/*.txt; do batch_pango_one "$1" "$f" || return 1; done
  sync -f "$1"
}
batch_pango_xargs() {  # OUTDIR
  printf '%s\0' "$work"/batch/lf/*.txt | xargs -0 -P "$batch_jobs" -n 1 bash -c 'batch_pango_one "$0" "$1"' "$1"
  sync -f "$1"
}
# /usr/bin/time runs programs, not functions: the rows run in a bash of
# their own, which is given the functions and what they use.
export -f batch_ours batch_ours_loop batch_pango_one batch_pango_loop batch_pango_xargs
export ours work font_family font_points batch_jobs

# batch_rows: the rows in table order, "ROW LABEL".
batch_rows() {
  echo "jobs1 ours --jobs 1"
  echo "jobsN ours --jobs $batch_jobs"
  echo "loop our shell loop"
  if wants pango; then
    echo "pango-loop pango loop"
    echo "pango-xargs pango xargs -P $batch_jobs"
  fi
}

run_batch() {
  make_batch_texts
  # One untimed run to warm the caches.
  batch_ours "$batch_jobs" "$work/batch/warm" >/dev/null 2>&1 || true
  rm -rf "$work/batch/warm"
  mkdir -p "$work/batch/warm"
  batch_ours "$batch_jobs" "$work/batch/warm"
  local r
  for ((r = 0; r < reps; r++)); do
    batch_timed jobs1 "$work/batch/out" batch_ours 1 "$work/batch/out"
    batch_timed jobsN "$work/batch/out" batch_ours "$batch_jobs" "$work/batch/out"
    batch_timed loop "$work/batch/out" batch_ours_loop "$work/batch/out"
    if wants pango; then
      batch_timed pango-loop "$work/batch/out" batch_pango_loop "$work/batch/out"
      batch_timed pango-xargs "$work/batch/out" batch_pango_xargs "$work/batch/out"
    fi
  done
}

# The batch's table: files per second and the targets' ratios (medians of
# the rounds' paired ratios).
batch_table() {
  local image
  read -r width height < <(image_size "$work/batch/warm/text001.bmp")
  image="$width x $height, $(stat -c %s "$work/batch/warm/text001.bmp") bytes each"
  echo
  echo "$batch_name: $batch_files texts of 40 lines, 300 dpi, 1 bit; median of $reps rounds; unpinned;" \
       "$batch_jobs processors; $image; load average $load_before before, $load_after after"
  printf '%-12s %-22s %8s %8s %8s %9s  %s\n' setup program "wall s" "cpu s" "peak MB" "files/s" ratio
  local row label w c m
  while read -r row label; do
    w=$(column "$work/batch-$row.runs" 1)
    c=$(column "$work/batch-$row.runs" 2)
    m=$(column "$work/batch-$row.runs" 3)
    ratio=""
    case $row in
      jobs1) ratio="$(paired "$work/batch-loop.runs" "$work/batch-jobs1.runs" 1 | xargs printf '%.2f') x our shell loop (target 3)" ;;
      jobsN) [ -s "$work/batch-pango-xargs.runs" ] &&
               ratio="$(paired "$work/batch-pango-xargs.runs" "$work/batch-jobsN.runs" 1 | xargs printf '%.2f') x pango xargs -P (target 5)" ;;
    esac
    awk -v s="$batch_name" -v l="$label" -v w="$w" -v c="$c" -v m="$m" -v n="$batch_files" -v r="$ratio" 'BEGIN {
      printf "%-12s %-22s %8.3f %8.3f %8.1f %9.1f  %s\n", s, l, w, c, m / 1024, n / w, r }'
  done < <(batch_rows)
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if batch_selected; then run_batch; fi
for setup in "${selected[@]}"; do
  read -r name dpi depth text ext <<<"$setup"
  out="$work/ours-$name.$ext"
  ours_command "$name" "$dpi" "$depth" "$text" "$ext" "$out"
  # One untimed run for the floors' figures (and to warm the caches).
  "${ours_cmd[@]}" >/dev/null
  bytes=$(stat -c %s "$out")
  read -r width height < <(image_size "$out")
  echo "$name $width x $height, $bytes bytes" >"$work/$name.image"
  for ((r = 0; r < reps; r++)); do
    timed "ours-$name" "$out" "${ours_cmd[@]}"
    timed "complete-$name" "$work/floor.bin" "$floor" "$bytes" "$work/floor.bin" complete "$width" "$height" \
      "$font_family" "$font_points" "$dpi"
    timed "write-$name" "$work/floor.bin" "$floor" "$bytes" "$work/floor.bin"
    for peer in pango magick; do
      wants "$peer" || continue
      peer_command "$peer" "$name" "$dpi" "$depth" "$text" "$ext" || continue
      timed "$peer-$name" "$peer_output" "${cmd[@]}"
      echo "$(file -b "$peer_output" | cut -d, -f1-3)" >"$work/$peer-$name.image"
      rm -f "$peer_output"
    done
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- the table ----------------------------------------------------------------------
[ ${#selected[@]} -eq 0 ] ||
echo "DejaVu Sans Mono 12 pt, 80-character lines; median of $reps paired rounds; core: ${cpu:-none};" \
     "load average $load_before before, $load_after after; $(nproc) cores"
[ ${#selected[@]} -eq 0 ] ||
printf '%-12s %-17s %8s %8s %8s %8s %8s %8s %8s %8s  %s\n' setup program "wall s" "cpu s" "peak MB" \
    "x floor" "cpu x fl" "x write" faster memory image
for setup in "${selected[@]}"; do
  read -r name _ <<<"$setup"
  ours_runs="$work/ours-$name.runs"
  ow=$(column "$ours_runs" 1)
  om=$(column "$ours_runs" 3)
  for tool in ours complete write pango magick; do
    runs="$work/$tool-$name.runs"
    [ -s "$runs" ] || continue
    w=$(column "$runs" 1)
    c=$(column "$runs" 2)
    m=$(column "$runs" 3)
    xf="" xc="" xw="" fa="" me="" image=""
    case $tool in
      ours)
        label=scribeplot-render
        xf=$(paired "$ours_runs" "$work/complete-$name.runs" 1)
        xc=$(paired "$ours_runs" "$work/complete-$name.runs" 2)
        xw=$(paired "$ours_runs" "$work/write-$name.runs" 1)
        image=$(cut -d' ' -f2- "$work/$name.image") ;;
      complete) label="complete floor" ;;
      write) label="write floor" ;;
      pango | magick)
        [ "$tool" = pango ] && label=pango-view || label=ImageMagick
        fa=$(paired "$runs" "$ours_runs" 1)
        me=$(awk -v a="$om" -v b="$m" 'BEGIN { if (b > 0) printf "%.3f", a / b }')
        image=$(cat "$work/$tool-$name.image") ;;
    esac
    awk -v s="$name" -v l="$label" -v w="$w" -v c="$c" -v m="$m" -v xf="$xf" -v xc="$xc" -v xw="$xw" \
        -v fa="$fa" -v me="$me" -v img="$image" 'BEGIN {
      printf "%-12s %-17s %8.4f %8.4f %8.1f %8s %8s %8s %8s %8s  %s\n", s, l, w, c, m / 1024,
        xf == "" ? "" : sprintf("%.3f", xf), xc == "" ? "" : sprintf("%.3f", xc),
        xw == "" ? "" : sprintf("%.2f", xw), fa == "" ? "" : sprintf("%.1f", fa), me, img }'
  done
  mixed_line "$name"
done
if batch_selected; then batch_table; fi
