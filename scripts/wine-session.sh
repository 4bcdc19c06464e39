# shellcheck shell=bash
# Sourced by the run and test scripts: a private X display and a throwaway Wine prefix for
# this run only, both stopped again when the calling script exits.
#   wine_session_start [WIDTHxHEIGHT [LOGPIXELS]]   exports DISPLAY, WINEPREFIX, WINEDEBUG
#   wine_session_start_on DISPLAY                   the same on an X server that runs already
# LOGPIXELS, the display's dots per inch (96 is a scale of 100 %), is the user's setting.
# From the environment, when given: QUELLMARA_DISPLAY (":N") is the first display of the run's
# range, :N and up. The calling script's session takes :N itself; a session that needs a display of
# its own beside that one (WINE_SESSION_BESIDE=1: the tests of a scaled display and of two
# monitors) takes the first free one above N. Without it each server takes any free display.
# QUELLMARA_PREFIX_DIR is the Wine prefix to use instead of a throwaway one, made when missing and
# kept at the end (the dots per inch go only into a new one).

# shellcheck disable=SC2120 # callers pass the geometry only when they need another one
wine_session_start() {
  local geometry=${1:-1280x1024}
  local logpixels=${2:-}
  wine_session_begin
  wine_session_start_server "$WINE_SESSION_DIR/xvfb.log" \
    Xvfb -screen 0 "${geometry}x24" -nolisten tcp || return 1
  # A prefix kept from an earlier run keeps its own settings.
  if [ -n "$logpixels" ] && [ ! -e "$WINEPREFIX/user.reg" ]; then
    wine_session_seed_user_reg "$(wine_session_logpixels_section "$logpixels")"
  fi
  wine_session_boot
}

wine_session_start_on() { # display
  wine_session_begin
  wine_session_use_display "$1"
  wine_session_boot
}

# Starts an X server, `program [arguments...]` given without a display, as WINE_SESSION_XSERVER
# on a display of the range above (or any free one), waits until it is ready and takes it.
wine_session_start_server() { # log, program, arguments...
  if [ -z "${QUELLMARA_DISPLAY:-}" ]; then
    wine_session_try_server "" "$@" && return 0
    wine_session_server_failed "$1"
    return 1
  fi
  local first=${QUELLMARA_DISPLAY#:}
  if ! [[ $QUELLMARA_DISPLAY == :* && $first =~ ^[0-9]+$ ]]; then
    echo "QUELLMARA_DISPLAY=$QUELLMARA_DISPLAY names no display: give a number such as :50." >&2
    return 1
  fi
  if [ -z "${WINE_SESSION_BESIDE:-}" ]; then
    wine_session_try_server ":$first" "$@" && return 0
    if wine_session_display_taken "$1"; then
      echo "The display :$first that QUELLMARA_DISPLAY names is taken by another X server:" \
        "name a free one (QUELLMARA_DISPLAY=:N), or unset QUELLMARA_DISPLAY to take any free one." >&2
    else
      wine_session_server_failed "$1"
    fi
    return 1
  fi
  local n
  for ((n = first + 1; n <= first + wine_session_beside_displays; n++)); do
    wine_session_try_server ":$n" "$@" && return 0
    wine_session_display_taken "$1" || { wine_session_server_failed "$1"; return 1; }
  done
  echo "No free display from :$((first + 1)) to :$((first + wine_session_beside_displays))" \
    "(above QUELLMARA_DISPLAY=$QUELLMARA_DISPLAY)." >&2
  return 1
}
# How far above QUELLMARA_DISPLAY a session beside the run's own looks for a free display.
wine_session_beside_displays=32

# One start of the server on a display ("" for any free one); false when it did not come up.
# -displayfd tells when the server is ready, and which display it took.
wine_session_try_server() { # display, log, program, arguments...
  local display=$1 log=$2 program=$3
  shift 3
  : >"$WINE_SESSION_DIR/display"
  "$program" ${display:+"$display"} -displayfd 3 "$@" \
    3>"$WINE_SESSION_DIR/display" </dev/null >"$log" 2>&1 &
  WINE_SESSION_XSERVER=$!
  wine_session_await_display || return 1
  wine_session_use_display ":$(head -n1 "$WINE_SESSION_DIR/display")"
}

# True when the server's log says that another server holds its display.
wine_session_display_taken() { grep -Eq 'already (active|running)' "$1" 2>/dev/null; }

wine_session_server_failed() { # log
  echo "The X server did not start:" >&2
  tail -n 20 "$1" >&2
}

# The session's folder, and its stop when the calling script exits.
wine_session_begin() {
  WINE_SESSION_DIR=$(mktemp -d /tmp/quellmara-wine.XXXXXX)
  trap wine_session_stop EXIT
  # An interrupted run still stops what it started, and exits as the signal's own code would.
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Waits for the X server started as WINE_SESSION_XSERVER to write its display number to
# $WINE_SESSION_DIR/display; false when it ends first or takes more than 10 s.
wine_session_await_display() {
  local tries=0
  until [ -s "$WINE_SESSION_DIR/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$WINE_SESSION_XSERVER" 2>/dev/null; then
      kill "$WINE_SESSION_XSERVER" 2>/dev/null || true
      wait "$WINE_SESSION_XSERVER" 2>/dev/null || true
      WINE_SESSION_XSERVER=""
      return 1
    fi
    sleep 0.1
  done
}

# Exports the display and the prefix's settings.
wine_session_use_display() { # display
  DISPLAY=$1
  export DISPLAY
  export WINEPREFIX="${QUELLMARA_PREFIX_DIR:-$WINE_SESSION_DIR/prefix}"
  export WINEDEBUG=-all
  export WINEARCH=win64
  mkdir -p "$WINEPREFIX"
}

# Makes the prefix and starts Wine's services on the session's display.
wine_session_boot() {
  # No downloads of Wine's browser or .NET engines while the prefix is made.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's service processes inherit the output of whoever starts them first; starting them
  # here, detached, keeps them from holding ctest's pipes open.
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot -i </dev/null >/dev/null 2>&1
  unset WINEDLLOVERRIDES

  # Wine 8 closes the desktop a few seconds after the last program on it ends, and a desktop
  # started again then waits 10 s for the RPC service at every program's start. A console that
  # reads from a pipe nobody writes to keeps the desktop in use until the session stops.
  mkfifo "$WINE_SESSION_DIR/keep-desktop"
  wine cmd.exe <"$WINE_SESSION_DIR/keep-desktop" >/dev/null 2>&1 &
  exec {WINE_SESSION_KEEPER}>"$WINE_SESSION_DIR/keep-desktop"
}

# Written before the prefix is made, which keeps it, so the desktop and the services read the
# same values as every later process. Each argument is a section of the user's registry file.
wine_session_seed_user_reg() {
  { printf 'WINE REGISTRY Version 2\n\n#arch=win64\n'; printf '\n%s\n' "$@"; } >"$WINEPREFIX/user.reg"
}

# The user's dots per inch (96 is a scale of 100 %).
wine_session_logpixels_section() {
  printf '[Control Panel\\\\Desktop]\n"LogPixels"=dword:%08x' "$1"
}

wine_session_stop() {
  if [ -n "${WINE_SESSION_KEEPER:-}" ]; then
    exec {WINE_SESSION_KEEPER}>&-
  fi
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # The prefix goes only once its server has let go of it.
    timeout 30 wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  if [ -n "${WINE_SESSION_XSERVER:-}" ]; then
    kill "$WINE_SESSION_XSERVER" 2>/dev/null || true
    wait "$WINE_SESSION_XSERVER" 2>/dev/null || true
  fi
  [ -n "${WINE_SESSION_DIR:-}" ] && rm -rf "$WINE_SESSION_DIR"
  WINE_SESSION_DIR=""; WINE_SESSION_XSERVER=""; WINE_SESSION_KEEPER=""
}
