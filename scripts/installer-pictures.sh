#!/usr/bin/env bash
# Pictures of the installer's pages for the README: the installer's options and finish pages and
# the uninstaller's options page, each in its window with frame and title, at 96 dots per inch,
# written to docs/ (installer-options.png, installer-finish.png, uninstaller-options.png).
# Builds the installer if needed and runs it on a private virtual display in a throwaway Wine
# prefix, inside Wine's own desktop window, where Wine draws the window frames itself.
#   scripts/installer-pictures.sh [OUTPUT_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}
out=${1:-$root/docs}
readonly desktop_size=800x600
readonly page_timeout_s=60

say() { echo "installer-pictures: $*"; }

# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
say "building the installer"
cmake --build "$build" --target installer >/dev/null
mkdir -p "$out"

say "starting a virtual display and Wine in a fresh prefix (Wine's first start: 5-10 s)"
# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
wine_session_start 1024x768 96
shots="$WINE_SESSION_DIR/shots"
mkdir -p "$shots"
# The symbol font of the caption buttons, which Wine finds only among the prefix's fonts.
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
  /v 'Marlett (TrueType)' /d marlett.ttf /f </dev/null >/dev/null 2>&1

# Runs a Windows program in Wine's desktop window, the same one for every program.
on_desktop() {
  wine explorer "/desktop=pictures,$desktop_size" "$@" </dev/null >/dev/null 2>&1 &
}

# The desktop as it is now, in $shots/$1.png.
shoot() { import -window root -crop "$desktop_size+0+0" +repage "$shots/$1.png"; }

pixels_apart() { # two pictures: how many pixels differ
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Waits until the desktop shows a window, other than the page $1, and stays still for a second
# (the page is drawn and no work is moving on it), and keeps that picture as $shots/$2.png.
wait_for_page() {
  local before="$shots/$1.png" tries=$((page_timeout_s * 2)) still=0
  shoot previous
  for ((i = 0; i < tries; i++)); do
    sleep 0.5
    shoot current
    if [ "$(pixels_apart "$shots/current.png" "$shots/previous.png")" = 0 ]; then
      still=$((still + 1))
    else
      still=0
    fi
    mv "$shots/current.png" "$shots/previous.png"
    if [ $still -ge 2 ] && shows_a_window "$shots/previous.png" &&
       [ "$(pixels_apart "$shots/previous.png" "$before")" != 0 ]; then
      mv "$shots/previous.png" "$shots/$2.png"
      return 0
    fi
  done
  echo "installer-pictures: no new page within $page_timeout_s s" >&2
  return 1
}

# True when more than the desktop's even colour is there.
shows_a_window() {
  [ "$(convert "$1" -trim -format '%w' info: 2>/dev/null)" -lt "${desktop_size%x*}" ]
}

# The window alone: the desktop's even colour around it cut away.
keep_window() { # page, file name in the output folder
  convert "$shots/$1.png" -trim +repage "$out/$2"
  say "wrote $out/$2 ($(identify -format '%wx%h' "$out/$2"))"
}

shoot blank
say "the installer's options page"
on_desktop "$(winepath -w "$build/quellmara-setup.exe")"
wait_for_page blank setup-options
keep_window setup-options installer-options.png

say "the installer's finish page"
xdotool key Return # Install, the page's default button
wait_for_page setup-options setup-finish
keep_window setup-finish installer-finish.png
# The install is done by then; the finish page would open the display settings.
wine taskkill /f /im quellmara-setup.exe </dev/null >/dev/null 2>&1 || true

say "the uninstaller's options page"
on_desktop 'C:\Program Files\Quellmara\uninstall.exe'
wait_for_page setup-finish uninstall-options
keep_window uninstall-options uninstaller-options.png
