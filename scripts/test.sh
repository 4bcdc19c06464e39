#!/usr/bin/env bash
# Sets up this machine, builds the saver and its tests for 64-bit Windows, and runs every test
# under Wine on a private virtual display, then a short soak. Extra arguments go to ctest (for
# example -R Scene) and leave the soak out. QUELLMARA_TEST_JOBS sets how many tests run at once
# (default: one per processor); QUELLMARA_DISPLAY=:N puts the virtual displays on :N and up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

say() { echo "test.sh: $*"; }

say "checking the packages this machine needs"
# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
[ -f "$build/build.ninja" ] || say "configuring the build in $build (the first run only)"
build_tree_prepare -DQUELLMARA_WARNINGS_AS_ERRORS=ON
say "building the saver, its installer, the tools and the tests"
cmake --build "$build" --parallel

say "starting a virtual display and Wine in a fresh prefix (Wine's first start: 5-10 s)"
# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
wine_session_start
say "running the tests on $DISPLAY"
# Tests run side by side; ctest itself keeps those that need the whole desktop apart from every
# other test, and those that share registry keys apart from each other (tests/CMakeLists.txt).
status=0
ctest --test-dir "$build" --output-on-failure --parallel "${QUELLMARA_TEST_JOBS:-$(nproc)}" "$@" ||
  status=1
# A full run also soaks the full-screen saver briefly: growth after its first minute is a leak.
# Two minutes cannot tell a slow trend from the driver's buffers, which come and go by the
# megabyte: the trend's limit is above one such buffer, and leaked small objects show as creep,
# a page or a few at a time (two regions left behind a frame crept by 60-160 bytes a frame).
if [ $# -eq 0 ]; then
  say "a two-minute soak of the full-screen saver on $DISPLAY, in a prefix of its own" \
    "(Wine's start: 5-10 s, then a row every 10 s)"
  "$root/scripts/soak.sh" --minutes 2 --interval 10 --limit 2 --creep-limit 16 \
    --display "$DISPLAY" || status=1
fi
exit $status
