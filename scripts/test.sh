#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. The tests that need a
# real X server run under xvfb-run; the rest use Qt's offscreen platform.
#
#   scripts/test.sh              the suite, in build/ (or $BUILD_DIR), built
#                                with every warning an error; then the suite
#                                again built by CMake's default generator
#                                (Unix Makefiles, Release) in build-make/;
#                                then the headless build (no Qt, libcups or
#                                xcb: -DSCRIBEPLOT_DESKTOP=OFF with the three
#                                hidden) and its tests in build-headless/
#   scripts/test.sh --sanitize   then the whole suite again in build-asan/,
#                                built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer (clang), halting
#                                on the first error, and each libFuzzer
#                                target fuzzed there for a short while
#                                (FUZZ_SECONDS each, default 25)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done

run_suite() {
  (cd "$1" && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
     ctest --output-on-failure -j "$(nproc)" --timeout 600)
}

"$top/scripts/install-deps.sh"
source "$top/scripts/ccache.sh"
"$top/scripts/build.sh" -DSCRIBEPLOT_WERROR=ON
run_suite "$build"

# What a program gets must not depend on the generator or the build type.
make_build=${MAKE_BUILD_DIR:-$top/build-make}
echo "== the suite again, built by Unix Makefiles in Release ($make_build)"
cmake -S "$top" -B "$make_build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DSCRIBEPLOT_WERROR=ON \
  -DSCRIBEPLOT_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$make_build" -j "$(nproc)"
run_suite "$make_build"

# The headless core, scribeplot-render and their tests on a machine without
# Qt, libcups or xcb (hidden from CMake here), and without a display.
headless_build=${HEADLESS_BUILD_DIR:-$top/build-headless}
echo "== the headless build and its tests, without Qt, libcups and xcb ($headless_build)"
cmake -S "$top" -B "$headless_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIBEPLOT_WERROR=ON \
  -DSCRIBEPLOT_DESKTOP=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_Cups=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_XCB=ON "${launcher[@]}" >/dev/null
cmake --build "$headless_build" -j "$(nproc)"
(cd "$headless_build" && env -u DISPLAY -u WAYLAND_DISPLAY \
   ctest --output-on-failure -j "$(nproc)" --timeout 600)

if [ "$sanitize" = 1 ]; then
  asan_build=${ASAN_BUILD_DIR:-$top/build-asan}
  echo "== the suite again with AddressSanitizer and UndefinedBehaviorSanitizer ($asan_build)"
  CC=clang CXX=clang++ cmake -S "$top" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSCRIBEPLOT_SANITIZE=ON -DSCRIBEPLOT_BENCH=OFF >/dev/null
  cmake --build "$asan_build" -j "$(nproc)"
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$top/tests/sanitizers/lsan.supp:print_suppressions=0
  run_suite "$asan_build"
  echo "== the fuzz targets, ${FUZZ_SECONDS:-25} s each ($asan_build)"
  FUZZ_BUILD_DIR=$asan_build "$top/scripts/fuzz.sh" "${FUZZ_SECONDS:-25}"
fi
