#!/usr/bin/env bash
# Runs the libFuzzer targets of a sanitizer build (scripts/test.sh --sanitize
# makes one in build-asan/) for a bounded time each, one after the other.
# New inputs go to a scratch corpus, not into the repository's seeds; a
# crash or a failed property stops the run and leaves its input in
# $FUZZ_OUT (default build-asan/fuzz-out/), to be kept as a test.
#
#   scripts/fuzz.sh                 every target for 25 s
#   scripts/fuzz.sh 600 ini_store   one target for ten minutes
#
# FUZZ_BUILD_DIR names another build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-asan}
seconds=${1:-25}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(text_loader ini_store image_packers cli_options settings_reader clipview_decoders)
fi
out=${FUZZ_OUT:-$build/fuzz-out}
mkdir -p "$out"

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/sanitizers/lsan.supp:print_suppressions=0}

for target in "${targets[@]}"; do
  program=$build/tests/fuzz/fuzz_$target
  seeds=$top/tests/fuzz/corpus/$target
  [ -x "$program" ] || { echo "fuzz.sh: no $program (build with SCRIBEPLOT_SANITIZE and clang)" >&2; exit 1; }
  work=$out/corpus-$target
  mkdir -p "$work"
  extra=()
  # Texts are fuzzed up to just past the 65500-byte limit.
  [ "$target" = text_loader ] && extra+=(-max_len=66000)
  echo "== fuzz_$target for ${seconds} s"
  log=$out/$target.log
  if ! "$program" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 -print_final_stats=1 \
       -artifact_prefix="$out/$target-" "${extra[@]}" "$work" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz.sh: fuzz_$target failed; its input is in $out/$target-*" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)|stat::number_of_executed_units|stat::peak_rss_mb|stat::new_units_added' "$log" | sed 's/^/   /'
done
