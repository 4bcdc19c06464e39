#!/usr/bin/env bash
# Prints the motion table (docs/motion.md): how evenly the fastest rotation moves after uptimes
# of a minute to 49.7 days, with the earlier tick-count clock and with the precise frame clock.
# Usage: bash scripts/motion.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
cmake --build "$build" --target motion_table >/dev/null

# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
wine_session_start
wine "$build/tools/motion_table.exe" </dev/null | tr -d '\r'
