#!/usr/bin/env bash
# Builds the saver if needed and runs it under Wine. Arguments are the saver's own command line
# (default /s, the full-screen saver; /c opens the configuration, /p [window] the preview: without
# a window handle, into a stand-in control-panel window), or --window: the scene in a normal
# window instead (a developer's runner of the same scene).
# With a display, the saver runs on it in this project's own Wine prefix (build/wineprefix, or
# QUELLMARA_PREFIX_DIR), so settings saved with /c are what /s shows. Without one, it runs on a
# private virtual display until its window has drawn for a moment, and a screenshot of that role
# is saved, only if the role ran: of the dialog or the stand-in panel alone, with the frame and
# title Wine draws for it and the preview's pixels pasted in (Wine keeps them in a hidden X
# window), else of the screen. QUELLMARA_SCREEN_SIZE (WIDTHxHEIGHT, default 1024x768) and
# QUELLMARA_SCREEN_DPI (default 96) set that virtual display; QUELLMARA_DISPLAY=:N its number.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}
panel_title="Screen saver preview" # the stand-in control panel's window (tools/preview_parent)

say() { echo "run.sh: $*"; }

# What the saver's exit code says; for a role that did not run, its one cause here and what to do
# instead (a Windows -1 shows as 255 in the shell). Reads role, needs_panel and the arguments.
exit_meaning() { # status
  case $1 in
    0) if [ "$role" = c ]; then echo "closed normally (or Cancel in the configuration)"
       else echo "closed normally"; fi ;;
    1) echo "OK in the configuration: the settings are stored" ;;
    3) echo "ended by a fault" ;;
    255) echo "-1, the role did not run: $(not_run_cause)" ;;
    *) echo "ended by Wine or a signal" ;;
  esac
}

not_run_cause() {
  case $role in
    s|window) echo "no OpenGL window could be made; check Wine's OpenGL with WINEDEBUG=+wgl" ;;
    c) echo "the dialog could not be made; see why with WINEDEBUG=+dialog" ;;
    a) echo "/a changes the saver password only on Windows 95/98/Me, not on this system" ;;
    p|l)
      if [ -n "$needs_panel" ]; then
        echo "no OpenGL window could be made in the panel; check Wine's OpenGL with WINEDEBUG=+wgl"
      elif [ -n "$on_virtual_display" ]; then
        echo "\"${saver_arguments[1]:-}\" is no window on this run's new virtual display, which has" \
          "no windows of yours; run \"bash scripts/run.sh /p\" to draw into a stand-in control panel"
      else
        echo "\"${saver_arguments[1]:-}\" is no window on $DISPLAY, or is the desktop, which is no" \
          "preview parent; give a window's decimal handle, or none for a stand-in control panel"
      fi ;;
    *) echo "\"${saver_arguments[0]}\" names no role; use /s (full screen), /c (configuration) or" \
         "/p (preview)" ;;
  esac
}

# ---- Building ---------------------------------------------------------------------------------

# Ninja's "[n/N] ..." lines as they come, on one line of a terminal; every line goes to the log.
show_progress() { # log file
  local line shown=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$1"
    [[ $line =~ ^\[[0-9]+/[0-9]+\] ]] || continue
    if [ -t 1 ]; then printf '\r\033[K  %.100s' "$line"; else printf '  %s\n' "$line"; fi
    shown=1
  done
  if [ -t 1 ] && [ -n "$shown" ]; then echo; fi
}

build_programs() { # target...
  say "checking the packages this machine needs"
  # shellcheck source=scripts/build-tree.sh
  . "$root/scripts/build-tree.sh"
  [ -f "$build/build.ninja" ] || say "configuring the build in $build (the first run only)"
  build_tree_prepare
  say "building $*"
  local log="$build/run-build.log"
  : >"$log"
  if ! cmake --build "$build" --target "$@" 2>&1 | show_progress "$log"; then
    cat "$log" >&2
    echo "The build failed; its output is above and in $log." >&2
    exit 1
  fi
}

# ---- The stand-in control panel of the preview ------------------------------------------------

panel_pid=""
# Starts the panel in the current prefix and puts its window's handle in panel_handle.
start_preview_parent() {
  local out="$1"
  wine "$build/quellmara_preview_parent.exe" </dev/null >"$out" 2>/dev/null &
  panel_pid=$!
  for _ in $(seq 300); do
    [ -s "$out" ] && break
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.1
  done
  panel_handle=$(head -n1 "$out" | tr -d '\r')
  if [ -z "$panel_handle" ]; then
    echo "The stand-in control panel did not start." >&2
    exit 1
  fi
  say "the preview draws into a stand-in control-panel window (\"$panel_title\", handle $panel_handle)"
}

stop_preview_parent() {
  [ -n "$panel_pid" ] || return 0
  kill "$panel_pid" 2>/dev/null || true
  wait "$panel_pid" 2>/dev/null || true
  panel_pid=""
}

# ---- What to run ------------------------------------------------------------------------------

target=quellmara saver="$build/quellmara.scr" role="" on_virtual_display=""
if [ "${1:-}" = --window ]; then
  target=quellmara_window saver="$build/quellmara_window.exe" role=window
  shift
fi
[ -n "$role" ] || [ $# -gt 0 ] || set -- /s
if [ -z "$role" ]; then
  role=$(printf '%s' "${1#[-/]}" | cut -c1 | tr '[:upper:]' '[:lower:]')
fi
# "/p" alone: the run command provides the window.
needs_panel=""
if [ "$role" = p ] && [ $# -eq 1 ]; then
  needs_panel=1
fi
programs=("$target")
[ -z "$needs_panel" ] || programs+=(quellmara_preview_parent)
if [ -n "$needs_panel" ] || [ "$role" = c ]; then
  programs+=(preview_pixels) # the preview's pixels in the screenshot
fi
build_programs "${programs[@]}"

# ---- On the user's display ----------------------------------------------------------------------

if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=${QUELLMARA_PREFIX_DIR:-$build/wineprefix}
  export WINEDEBUG=-all
  if [ ! -d "$WINEPREFIX" ]; then
    say "making the Wine prefix $WINEPREFIX (the first run only)"
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i </dev/null >/dev/null 2>&1
  fi
  if [ -n "$needs_panel" ]; then
    trap stop_preview_parent EXIT
    start_preview_parent "$build/preview-parent.out"
    set -- "$1" "$panel_handle"
    say "close that window to end the preview"
  fi
  saver_arguments=("$@")
  say "starting $(basename "$saver")${*:+ $*} on $DISPLAY"
  set +e
  wine "$saver" "$@"
  status=$?
  set -e
  echo "$(basename "$saver")${*:+ $*} ended with exit code $status: $(exit_meaning "$status")"
  exit $status
fi

# ---- On a private virtual display ---------------------------------------------------------------

on_virtual_display=1
# The window each role shows, by its title.
case $role in
  window) title="OpenGL" ;;
  c) title="Quellmara v1.2" ;;
  s) title="Screen Saver" ;;
  p) title=${needs_panel:+$panel_title} ;;
  *) title="" ;;
esac
shot="$build/screenshot-${role:-none}.png"
rm -f "$shot" # a picture of an earlier run is never this run's

say "starting a virtual display and Wine in a fresh prefix (Wine's first start: 5-10 s)"
# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
wine_session_start "${QUELLMARA_SCREEN_SIZE:-1024x768}" "${QUELLMARA_SCREEN_DPI:-96}" || exit 2
trap 'stop_preview_parent; wine_session_stop' EXIT
# No window manager runs here: Wine draws the frames and titles itself, with its own symbol font
# for the title's buttons.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
if [ -n "$needs_panel" ]; then
  start_preview_parent "$WINE_SESSION_DIR/panel.out"
  set -- "$1" "$panel_handle"
fi
saver_arguments=("$@")
say "starting $(basename "$saver")${*:+ $*} on the virtual display $DISPLAY"
wine "$saver" "$@" </dev/null >/dev/null 2>&1 &
saver_pid=$!

saver_runs() { kill -0 "$saver_pid" 2>/dev/null; }
# True once the window with this title shows, within 30 s, its X window id in shown_window; false
# at once if the saver has ended.
shown_window=""
wait_for_window() {
  for _ in $(seq 300); do
    saver_runs || return 1
    shown_window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
    [ -z "$shown_window" ] || return 0
    sleep 0.1
  done
  return 1
}
# Waits as long as the saver runs, at most this many tenths of a second.
while_saver_runs() { # tenths
  for _ in $(seq "$1"); do
    saver_runs || return 0
    sleep 0.1
  done
}
window_shown=1
if [ -n "$title" ]; then
  say "waiting for its window \"$title\" to show, then for its first frames"
  wait_for_window "$title" || window_shown=""
  while_saver_runs 20
else
  while_saver_runs 60 # a role without a window of its own to wait for
fi

# The preview's pixels in the screenshot: Wine draws a child window's OpenGL into a hidden X window
# that it never shows (tools/preview_pixels), so the screen holds only what lies below: black in
# the dialog, the stand-in panel's own grey in the panel.
preview_below="" preview_background=""
case $role in
  c) preview_below="0 0 0" preview_background="black" ;;
  p) [ -z "$needs_panel" ] || preview_below="128 128 128" preview_background="grey (128,128,128)" ;;
esac
paste_preview() { # screenshot
  local raw="$WINE_SESSION_DIR/shot.ppm" pasted="$WINE_SESSION_DIR/pasted.ppm"
  # shellcheck disable=SC2086 # the colour is three numbers
  if convert "$1" -depth 8 "$raw" &&
     "$build/native/preview_pixels" paste "$raw" "$pasted" $preview_below 2>/dev/null; then
    convert "$pasted" "$1"
    say "the preview's pixels, which Wine draws into a hidden X window, pasted over its" \
      "$preview_background area"
  else
    say "the preview's pixels could not be read: its area shows the $preview_background below it"
  fi
}

if [ -n "$window_shown" ] && saver_runs; then
  # The dialog or the panel alone, with its frame; every other role as the screen shows it.
  capture=root
  [ -z "$preview_below" ] || capture=${shown_window:-root}
  import -window "$capture" "$shot"
  [ -z "$preview_below" ] || paste_preview "$shot"
  say "screenshot of the running role saved to $shot"
  # A key press ends the full-screen saver and closes the dialog, as it would for a user; the
  # runner's window is closed as a user closes it; a preview ends with its control panel.
  case $role in
    window) xdotool key alt+F4 2>/dev/null || true ;;
    p) if [ -n "$needs_panel" ]; then stop_preview_parent; else xdotool key Escape 2>/dev/null || true; fi ;;
    *) xdotool key Escape 2>/dev/null || true ;;
  esac
elif saver_runs; then
  say "its window did not appear within 30 s: no screenshot"
else
  say "the role ended before it showed anything: no screenshot"
fi

status=0
while_saver_runs 50
if saver_runs; then
  kill "$saver_pid" 2>/dev/null || true
  wait "$saver_pid" 2>/dev/null || true
  echo "No display: the saver ran on a virtual display and was stopped."
  exit 0
fi
wait "$saver_pid" 2>/dev/null || status=$?
echo "No display: $(basename "$saver")${*:+ $*} ended with exit code $status: $(exit_meaning "$status")"
exit $status
