#!/usr/bin/env bash
# What the installed programs can read from the environment. The build is
# installed into a scratch prefix (cmake --install); every name of an
# environment variable the sources read or set (getenv, secure_getenv,
# qEnvironmentVariable*, qgetenv, setenv, "NAME=value" strings, anywhere in
# the tree, tests included) that is stored in an installed program is a
# variable that program can read, and must be one of the user's own
# (user_environment.txt). So must every SCRIBEPLOT_* string in them. The
# setters of the tests' hooks (platform/test_hooks.h) must not be linked in.
#   check_environment.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v strings >/dev/null || { echo "strings is not installed"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-environment.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }

allowed=$(grep -v -e '^#' -e '^$' "$source/tests/package/user_environment.txt")

# Every name the tree reads or sets (comment lines left out).
names=$(cd "$source" && grep -rhE --include='*.cpp' --include='*.h' --include='*.sh' --include='*.txt' --include='*.py' \
          -e '(secure_getenv|getenv|qgetenv|qEnvironmentVariable(IsSet|IsEmpty)?|setenv|unsetenv)\("[A-Za-z_][A-Za-z0-9_]*"' \
          -e '"[A-Z][A-Z0-9_]{2,}=' \
          app platform state resources settings text layout render output print clipview tests bench scripts cmake \
          CMakeLists.txt |
        grep -vE '^[[:space:]]*(//|#)' |
        grep -oE -e '(secure_getenv|getenv|qgetenv|qEnvironmentVariable(IsSet|IsEmpty)?|setenv|unsetenv)\("[A-Za-z_][A-Za-z0-9_]*"' \
                  -e '"[A-Z][A-Z0-9_]{2,}=' |
        grep -oE '"[A-Za-z_][A-Za-z0-9_]*' | tr -d '"' | sort -u)
echo "$names" | grep -qx SCRIBEPLOT_TEST_LOG || fail "the scan of the sources finds no SCRIBEPLOT_TEST_LOG"

# The names a program holds: a string that is the name, or ends in it (the
# linker keeps "DISPLAY" as the tail of "WAYLAND_DISPLAY"); its SCRIBEPLOT_*
# strings too.
readable() {
  local program=$1 variable
  strings -a -n 3 "$program" >"$scratch/strings"
  {
    for variable in $names; do
      grep -qE "${variable}\$" "$scratch/strings" && echo "$variable"
    done
    grep -oE 'SCRIBEPLOT_[A-Z0-9_]+' "$scratch/strings" || true
  } | sort -u
}

# The scan must see a test-only program's variable: the build's scribeplot-logged reads one.
if [ -x "$build/scribeplot-logged" ]; then
  readable "$build/scribeplot-logged" | grep -qx SCRIBEPLOT_TEST_LOG ||
    fail "the scan does not see SCRIBEPLOT_TEST_LOG in the build's scribeplot-logged"
fi

programs=("$scratch"/prefix/bin/*)
[ -x "${programs[0]}" ] || fail "no programs installed"
status=0
for program in "${programs[@]}"; do
  name=$(basename "$program")
  found=$(readable "$program")
  echo "$name reads: $(echo $found)"
  for variable in $found; do
    echo "$allowed" | grep -qx "$variable" || { echo "FAIL: $name can read $variable" >&2; status=1; }
  done
  # The hook setters, where the program keeps its symbols.
  if nm -C "$program" >"$scratch/symbols" 2>/dev/null && [ -s "$scratch/symbols" ]; then
    if grep -E ' [TtWw] platform::(SetFault|SetFaultAfter|RecordMessageBoxes|SetFileDialogHook|SetFontDialogHook|SetColorDialogHook|SetPrintDialogHook|SetPrintCallHook|SetDialogBoxHook)\(' "$scratch/symbols"; then
      echo "FAIL: $name links the tests' hook setters" >&2
      status=1
    fi
  fi
done
# The desktop program and the renderer read where their settings and runtime files go.
for program in scribeplot scribeplot-render; do
  [ -x "$scratch/prefix/bin/$program" ] || continue
  readable "$scratch/prefix/bin/$program" | grep -qx XDG_CONFIG_HOME || fail "$program: no XDG_CONFIG_HOME found (the scan is broken)"
done
exit $status
