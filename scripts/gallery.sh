#!/usr/bin/env bash
# Remakes the README's pictures: the real scene drawn under Wine at fixed moments with fixed
# start angles (tools/gallery), turned into captioned PNGs and an animated GIF with ImageMagick.
# Usage: bash scripts/gallery.sh [output folder, default docs/gallery]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}
out=${1:-$root/docs/gallery}

caption_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
caption_height=44
# Large enough to read where the README shows a still at 60 % of its width; a caption too long
# for its still at that size takes the largest size that fits.
caption_points=24
caption_margin=16
# No time stamps in the PNGs: the same frames give the same bytes. 8 bits of RGB per pixel, as
# the frames have: the captions' smoothing would otherwise make them 16-bit RGBA.
png_options=(-strip -define "png:exclude-chunks=date,time" -alpha off -depth 8
             -define png:color-type=2)

# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
cmake --build "$build" --target render_gallery >/dev/null

started_ms=$(date +%s%3N)
echo "gallery: starting a virtual display and Wine in a fresh prefix (Wine's first start: 5-10 s)"
. "$root/scripts/wine-session.sh"
wine_session_start 1024x768
work=$WINE_SESSION_DIR/gallery
mkdir -p "$work" "$out"
wine "$build/tools/render_gallery.exe" "$(winepath -w "$work")" </dev/null
rendered_ms=$(date +%s%3N)

# A still with its caption in a black strip beneath it.
captioned() { # frame caption result
  local width points=$caption_points
  width=$(identify -format %w "$1")
  while [ "$points" -gt 8 ] && [ "$(convert -font "$caption_font" -pointsize "$points" \
    label:"$2" -format %w info:)" -gt $((width - caption_margin)) ]; do
    points=$((points - 1))
  done
  convert "$1" \( -size "${width}x${caption_height}" -background black -fill '#e0e0e0' \
    -font "$caption_font" -pointsize "$points" -gravity center label:"$2" \) \
    -append "$3"
}

declare -A stills_of=()
outputs=()
animation_output=""
animation_frames=() # -delay <hundredths> <frame>, for each frame
while IFS=$'\t' read -r kind output frame last; do
  case $kind in
    still)
      captioned "$work/$frame" "$last" "$work/${frame%.ppm}.captioned.png"
      [ -n "${stills_of[$output]+set}" ] || outputs+=("$output")
      stills_of[$output]+="$work/${frame%.ppm}.captioned.png"$'\n'
      ;;
    animation)
      animation_output=$output
      animation_frames+=(-delay "$last" "$work/$frame")
      ;;
  esac
done <"$work/gallery.tsv"

for output in "${outputs[@]}"; do
  mapfile -t parts < <(printf '%s' "${stills_of[$output]}")
  convert "${parts[@]}" +append "${png_options[@]}" "$out/$output"
  echo "$out/$output"
done

if [ -n "$animation_output" ]; then
  # One palette for every frame, then only what changes from frame to frame is stored.
  convert -loop 0 "${animation_frames[@]}" \
    +dither -colors 256 +remap -layers Optimize "$out/$animation_output"
  echo "$out/$animation_output ($(stat -c %s "$out/$animation_output") bytes)"
fi

# The real full-screen saver on a desktop of two monitors, read off the X server. The X server
# holds no pixels where no monitor is, so that corner is painted grey, and a light line marks where
# the monitors meet: without it the two scenes read as one. Its start angles come from the clock,
# so this picture differs from run to run.
two_monitor_picture() { # output
  local shot=$WINE_SESSION_DIR/two-monitors.png saver
  wine "$build/quellmara.scr" /s </dev/null >/dev/null 2>&1 &
  saver=$!
  echo "gallery: the full-screen saver on two monitors; its first frames take 8 s"
  sleep 8 # the software renderer's first frames
  import -window root "$shot"
  kill "$saver" 2>/dev/null || true
  wait "$saver" 2>/dev/null || true
  convert "$shot" -fill '#303030' -draw 'rectangle 1024,600 1823,767' \
    -fill '#b0b0b0' -draw 'rectangle 1023,0 1024,767' \
    -fill '#a0a0a0' -font "$caption_font" -pointsize "$caption_points" \
    -draw "text 1300,690 'no monitor'" "$shot"
  captioned "$shot" \
    "Two monitors, 1024x768 and 800x600 to its right, a line between them: each shows a whole scene of its own" \
    "$WINE_SESSION_DIR/two-monitors.captioned.png"
  convert "$WINE_SESSION_DIR/two-monitors.captioned.png" "${png_options[@]}" "$1"
  echo "$1"
}
wine_session_stop
cmake --build "$build" --target quellmara >/dev/null
# shellcheck source=scripts/two-monitor-session.sh
. "$root/scripts/two-monitor-session.sh"
echo "gallery: starting Xorg with two dummy monitors and Wine in a fresh prefix (5-10 s)"
if two_monitor_session_start RightOf; then
  two_monitor_picture "$out/two-monitors.png"
else
  echo "Xorg with the dummy video driver cannot start here: no two-monitor picture" >&2
fi

finished_ms=$(date +%s%3N)
echo "Drawn in $((rendered_ms - started_ms)) ms (Wine's start included)," \
  "converted in $((finished_ms - rendered_ms)) ms"
