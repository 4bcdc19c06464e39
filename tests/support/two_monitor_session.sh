#!/usr/bin/env bash
# Runs one Windows test program in a Wine session of its own on two monitors side by side
# (scripts/two-monitor-session.sh), the 800x600 one RightOf or LeftOf the 1024x768 primary; the
# program reads which in QUELLMARA_SECOND_MONITOR. Where Xorg cannot start, says so and exits
# with 77, which ctest reports as skipped.
#   two_monitor_session.sh RightOf|LeftOf PROGRAM [ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
skipped=77
arrangement=$1
shift

# shellcheck source=scripts/two-monitor-session.sh
. "$root/scripts/two-monitor-session.sh"
if ! two_monitor_session_start "$arrangement"; then
  echo "SKIPPED: Xorg with the dummy video driver cannot start here, so there are no two monitors"
  exit $skipped
fi
export QUELLMARA_SECOND_MONITOR=$arrangement
status=0
wine "$@" || status=$?
exit "$status"
