# shellcheck shell=bash
# Sourced by the scripts that build: installs what this machine lacks, then configures the
# Release cross-build for 64-bit Windows of $root in $build, once.
#   build_tree_prepare [CACHE SETTING...]   a tree is configured again when settings are given

# shellcheck disable=SC2120,SC2154 # most callers pass no settings; root and build are theirs
build_tree_prepare() {
  "$root/scripts/install-deps.sh"
  if [ $# -gt 0 ] || [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
  fi
}
