#!/usr/bin/env bash
# Builds the saver if needed and runs it under Wine. Arguments are the saver's own command line
# (default /s, the full-screen saver; /c opens the configuration, /p <window> the preview).
# With a display, the saver runs on it in this project's own Wine prefix, build/wineprefix, so
# settings saved with /c are what /s shows. Without one, it runs for a few seconds on a private
# virtual display, and a screenshot is saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" --target quellmara >/dev/null
saver="$build/quellmara.scr"
[ $# -gt 0 ] || set -- /s

if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=${QUELLMARA_WINEPREFIX:-$build/wineprefix}
  export WINEDEBUG=-all
  if [ ! -d "$WINEPREFIX" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i </dev/null >/dev/null 2>&1
  fi
  set +e
  wine "$saver" "$@"
  status=$?
  echo "quellmara.scr $* ended with exit code $status"
  exit $status
fi

. "$root/scripts/wine-session.sh"
wine_session_start 1024x768
shot="$build/screenshot.png"
wine "$saver" "$@" </dev/null >/dev/null 2>&1 &
saver_pid=$!
sleep 6
import -window root "$shot"
# A key press ends the full-screen saver and closes the dialog, as it would for a user.
xdotool key Escape 2>/dev/null || true
sleep 1
kill "$saver_pid" 2>/dev/null || true
wait "$saver_pid" 2>/dev/null || true
echo "No display: the saver ran on a virtual display; screenshot saved to $shot"
