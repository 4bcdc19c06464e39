#!/usr/bin/env bash
# Runs one Windows test program in a Wine session of its own whose display is scaled to 150 %
# (144 dots per inch), or to QUELLMARA_LOGPIXELS when set. The scale holds for every process of a
# prefix, so the session has its own X display and prefix and leaves those of the other tests
# alone. The program finds the display's size in real pixels, as the X server gives it, in
# QUELLMARA_DISPLAY_SIZE (WIDTHxHEIGHT), and the scale in QUELLMARA_LOGPIXELS.
#   scaled_session.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
QUELLMARA_LOGPIXELS=${QUELLMARA_LOGPIXELS:-144}
export QUELLMARA_LOGPIXELS
geometry=1600x900 # not the other sessions' size, so that no size is right by chance

# Its own display, beside the one of the other tests' session, and a prefix that is no one else's.
unset QUELLMARA_PREFIX_DIR
WINE_SESSION_BESIDE=1
# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
wine_session_start "$geometry" "$QUELLMARA_LOGPIXELS"
QUELLMARA_DISPLAY_SIZE=$(xdotool getdisplaygeometry | tr ' ' x)
export QUELLMARA_DISPLAY_SIZE
status=0
wine "$@" || status=$?
exit "$status"
