#!/usr/bin/env bash
# Builds the saver if needed and runs it under Wine. Arguments are the saver's own command line
# (default /s, the full-screen saver; /c opens the configuration, /p <window> the preview), or
# --window: the scene in a normal window instead (a developer's runner of the same scene).
# With a display, the saver runs on it in this project's own Wine prefix, build/wineprefix, so
# settings saved with /c are what /s shows. Without one, it runs on a private virtual display
# until its window has drawn for a moment, and a screenshot of that role is saved (of the dialog
# alone, with the frame and title Wine draws for it). QUELLMARA_SCREEN_SIZE (WIDTHxHEIGHT,
# default 1024x768) and QUELLMARA_SCREEN_DPI (default 96) set that virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

# What the saver's exit code says (a Windows -1 shows as 255 in the shell).
exit_meaning() {
  case $1 in
    0) echo "closed normally (or Cancel in the configuration)" ;;
    1) echo "OK in the configuration: the settings are stored" ;;
    3) echo "ended by a fault" ;;
    255) echo "-1: the role did not run (an unknown argument, no window to draw into, or no dialog)" ;;
    *) echo "ended by Wine or a signal" ;;
  esac
}

# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
target=quellmara saver="$build/quellmara.scr" role=""
if [ "${1:-}" = --window ]; then
  target=quellmara_window saver="$build/quellmara_window.exe" role=window
  shift
fi
if ! build_log=$(cmake --build "$build" --target "$target" 2>&1); then
  echo "$build_log" >&2
  echo "The build failed." >&2
  exit 1
fi
[ -n "$role" ] || [ $# -gt 0 ] || set -- /s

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
  echo "$(basename "$saver")${*:+ $*} ended with exit code $status: $(exit_meaning "$status")"
  exit $status
fi

# The window each role shows, by its title.
if [ "$role" = window ]; then
  title="OpenGL"
else
  role=$(printf '%s' "${1#[-/]}" | cut -c1 | tr '[:upper:]' '[:lower:]')
  case $role in
    c) title="Quellmara v1.2" ;;
    s) title="Screen Saver" ;;
    *) title="" ;;
  esac
fi
shot="$build/screenshot-${role:-none}.png"

# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
wine_session_start "${QUELLMARA_SCREEN_SIZE:-1024x768}" "${QUELLMARA_SCREEN_DPI:-96}"
# No window manager runs here: Wine draws the frames and titles itself, with its own symbol font
# for the title's buttons.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
wine "$saver" "$@" </dev/null >/dev/null 2>&1 &
saver_pid=$!
if [ -n "$title" ]; then
  # Up to 30 s for the window, then a moment for its first frames.
  xdotool search --sync --onlyvisible --name "^${title}\$" >"$WINE_SESSION_DIR/window" 2>/dev/null &
  finder=$!
  for _ in $(seq 300); do
    kill -0 "$finder" 2>/dev/null || break
    sleep 0.1
  done
  kill "$finder" 2>/dev/null || true
  sleep 2
else
  sleep 6
fi
window=root
[ "$role" != c ] || window=$(head -n1 "$WINE_SESSION_DIR/window" 2>/dev/null || true)
import -window "${window:-root}" "$shot"
# A key press ends the full-screen saver and closes the dialog, as it would for a user; the
# runner's window is closed as a user closes it.
if [ "$role" = window ]; then
  xdotool key alt+F4 2>/dev/null || true
else
  xdotool key Escape 2>/dev/null || true
fi
status=0
for _ in $(seq 50); do
  kill -0 "$saver_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$saver_pid" 2>/dev/null; then
  kill "$saver_pid" 2>/dev/null || true
  wait "$saver_pid" 2>/dev/null || true
  echo "No display: the saver ran on a virtual display and was stopped; screenshot saved to $shot"
else
  wait "$saver_pid" 2>/dev/null || status=$?
  echo "No display: the saver ran on a virtual display; screenshot saved to $shot"
  echo "$(basename "$saver")${*:+ $*} ended with exit code $status: $(exit_meaning "$status")"
fi
