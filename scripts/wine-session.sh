# shellcheck shell=bash
# Sourced by the run and test scripts: a private X display and a throwaway Wine prefix for
# this run only, both stopped again when the calling script exits.
#   wine_session_start [WIDTHxHEIGHT [LOGPIXELS]]   exports DISPLAY, WINEPREFIX, WINEDEBUG
# LOGPIXELS, the display's dots per inch (96 is a scale of 100 %), is the user's setting.
# From the environment, when given: QUELLMARA_DISPLAY (":N") is the display the private X server
# takes instead of any free one; QUELLMARA_PREFIX_DIR is the Wine prefix to use instead of a
# throwaway one, made when missing and kept at the end (the dots per inch go only into a new one).

# shellcheck disable=SC2120 # callers pass the geometry only when they need another one
wine_session_start() {
  local geometry=${1:-1280x1024}
  local logpixels=${2:-}
  wine_session_begin
  # -displayfd tells when the server is ready, and which display it took when none is named.
  local named_display=()
  [ -z "${QUELLMARA_DISPLAY:-}" ] || named_display=("$QUELLMARA_DISPLAY")
  Xvfb "${named_display[@]}" -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp \
    3>"$WINE_SESSION_DIR/display" </dev/null >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_XSERVER=$!
  wine_session_await_display "$WINE_SESSION_DIR/xvfb.log" || return 1
  # A prefix kept from an earlier run keeps its own settings.
  if [ -n "$logpixels" ] && [ ! -e "$WINEPREFIX/user.reg" ]; then
    wine_session_seed_user_reg "$(wine_session_logpixels_section "$logpixels")"
  fi
  wine_session_boot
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
# $WINE_SESSION_DIR/display, then exports DISPLAY and the prefix's settings.
#   wine_session_await_display LOG
wine_session_await_display() {
  local tries=0
  until [ -s "$WINE_SESSION_DIR/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$WINE_SESSION_XSERVER" 2>/dev/null; then
      echo "The X server did not start:" >&2; tail -n 20 "$1" >&2; return 1
    fi
    sleep 0.1
  done
  DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"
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
