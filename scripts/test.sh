#!/usr/bin/env bash
# Sets up this machine, builds the saver and its tests for 64-bit Windows, and runs every test
# under Wine on a private virtual display. Extra arguments go to ctest (for example -R Scene).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLMARA_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --parallel

. "$root/scripts/wine-session.sh"
wine_session_start
# Tests of one window each run side by side; tests that need the whole desktop (foreground,
# real input, full-screen windows) run one at a time afterwards.
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -LE desktop "$@" || status=1
ctest --test-dir "$build" --output-on-failure -L desktop "$@" || status=1
exit $status
