# Sourced by the run and test scripts: a private X display and a throwaway Wine prefix for
# this run only, both stopped again when the calling script exits.
#   wine_session_start [WIDTHxHEIGHT]   exports DISPLAY, WINEPREFIX, WINEDEBUG

wine_session_start() {
  local geometry=${1:-1280x1024}
  WINE_SESSION_DIR=$(mktemp -d /tmp/quellmara-wine.XXXXXX)
  trap wine_session_stop EXIT

  # -displayfd lets the server pick a free display number itself.
  Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp \
    3>"$WINE_SESSION_DIR/display" </dev/null >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_XVFB=$!
  local tries=0
  until [ -s "$WINE_SESSION_DIR/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$WINE_SESSION_XVFB" 2>/dev/null; then
      echo "Xvfb did not start:" >&2; cat "$WINE_SESSION_DIR/xvfb.log" >&2; return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"
  export WINEPREFIX="$WINE_SESSION_DIR/prefix"
  export WINEDEBUG=-all
  export WINEARCH=win64
  # No downloads of Wine's browser or .NET engines while the prefix is made.
  export WINEDLLOVERRIDES="mscoree,mshtml="

  # Wine's service processes inherit the output of whoever starts them first; starting them
  # here, detached, keeps them from holding ctest's pipes open.
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot -i </dev/null >/dev/null 2>&1
  unset WINEDLLOVERRIDES
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
  fi
  [ -n "${WINE_SESSION_DIR:-}" ] && rm -rf "$WINE_SESSION_DIR"
  WINE_SESSION_DIR=""; WINE_SESSION_XVFB=""
}
