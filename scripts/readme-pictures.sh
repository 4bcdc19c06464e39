#!/usr/bin/env bash
# Remakes the README's pictures of the saver in docs/: the configuration dialog at 100 % and at
# 150 % of the display, the preview in the stand-in control panel and the full-screen saver on a
# 1920x1080 screen, each taken by the run command on a virtual display (with the previews' pixels
# pasted in from the hidden X window that Wine draws them into); then the gallery
# (scripts/gallery.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}
docs=$root/docs

# shot ROLE FILE [SIZE [DPI]]: the run command's screenshot of ROLE, kept as docs/FILE.
shot() {
  echo "readme-pictures: $1 at ${4:-96} dots per inch (run.sh, about 15 s)"
  env -u DISPLAY QUELLMARA_SCREEN_SIZE="${3:-1024x768}" QUELLMARA_SCREEN_DPI="${4:-96}" \
    "$root/scripts/run.sh" "$1" >/dev/null
  local role=${1#/}
  convert "$build/screenshot-$role.png" -strip -define png:exclude-chunks=date,time "$docs/$2"
  echo "$docs/$2"
}

shot /c config-dialog.png
shot /c config-dialog-144dpi.png 1600x1200 144
shot /p preview-in-control-panel.png
shot /s full-screen-1920x1080.png 1920x1080
"$root/scripts/gallery.sh"
