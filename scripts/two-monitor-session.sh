# shellcheck shell=bash
# Sourced by the two-monitor tests and the gallery: a Wine session on an X server of two
# monitors side by side, 1024x768 (primary) and 800x600 with their top edges level, made by
# Xorg's dummy driver (Xvfb cannot place two screens side by side). Stopped again when the
# calling script exits, as wine-session.sh stops its own.
#   two_monitor_session_start RightOf|LeftOf   where the 800x600 monitor lies; false when Xorg
#                                               cannot start here
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"

two_monitor_session_start() {
  local arrangement=$1
  # Its own server and prefix: a display beside the run's own, a prefix that is no one else's.
  unset QUELLMARA_PREFIX_DIR
  WINE_SESSION_BESIDE=1
  wine_session_begin
  two_monitor_xorg_config "$arrangement" >"$WINE_SESSION_DIR/xorg.conf"
  mkdir -p "$WINE_SESSION_DIR/xorg.conf.d" # no configuration of the machine's own
  wine_session_start_server "$WINE_SESSION_DIR/xorg.out" \
    Xorg -config "$WINE_SESSION_DIR/xorg.conf" -configdir "$WINE_SESSION_DIR/xorg.conf.d" \
    -noreset -nolisten tcp -keeptty -novtswitch -sharevts -logfile "$WINE_SESSION_DIR/xorg.log" || return 1
  # Workaround for Wine 8: with XVidMode its desktop process crashes while it reads the display
  # devices of two screens, and registers one monitor.
  wine_session_seed_user_reg '[Software\\Wine\\X11 Driver]
"UseXVidMode"="N"'
  wine_session_boot
}

# Two dummy video devices, one monitor and screen each, joined into one desktop by Xinerama.
two_monitor_xorg_config() {
  cat <<CONFIG
Section "ServerFlags"
  Option "Xinerama" "on"
  Option "AutoAddDevices" "false"
EndSection
Section "Device"
  Identifier "d0"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Device"
  Identifier "d1"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Monitor"
  Identifier "m0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
EndSection
Section "Monitor"
  Identifier "m1"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
  Identifier "s0"
  Device "d0"
  Monitor "m0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
    Virtual 1024 768
  EndSubSection
EndSection
Section "Screen"
  Identifier "s1"
  Device "d1"
  Monitor "m1"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "800x600"
    Virtual 800 600
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen 0 "s0"
  Screen 1 "s1" $1 "s0"
EndSection
CONFIG
}
