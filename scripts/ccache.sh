# Sourced by the build scripts: launcher=(...) holds the CMake arguments that
# compile through ccache when it is installed, and nothing otherwise. Paths
# below the source folder are rewritten relative, so that the builds in
# build/, build-make/ and build-headless/ share their cached objects.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
fi
