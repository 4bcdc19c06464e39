#!/usr/bin/env bash
# End to end: the previews that the real saver file draws reach the window system, on the test
# session's display. Wine 8 draws a child window's OpenGL into a hidden X window that it never
# shows (tools/preview_pixels/preview_pixels.c); its raw pixels are read here, while the
# configuration dialog runs and while a preview runs in the stand-in control panel. Each must
# show lit pixels that change from one read to the next; in the dialog, a count chosen must show
# in them (a shape chosen alone could not be told from the turning).
#   preview_pixels_test.sh SAVER PREVIEW_PARENT DIALOG_CHOICE PREVIEW_PIXELS
set -euo pipefail
saver=$1 panel=$2 choose=$3 reader=$4
readonly count_combo=1003 one_object=0 twenty_objects=7 # config/resource_ids.h, the count list
readonly least_lit_percent=1 # of the window: the default three objects light several
readonly start_s=30 settle_s=1
work=$(mktemp -d)
saver_pid="" panel_pid=""
stop() {
  local pid
  for pid in "$saver_pid" "$panel_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap stop EXIT

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

lit() { # the lit pixels of the one hidden window, or nothing
  "$reader" list 2>/dev/null | awk 'NR == 1 && $3 == "lit" { print $4 }'
}
pixels() { # all pixels of the one hidden window, or nothing
  "$reader" list 2>/dev/null | awk 'NR == 1 { split($2, size, "x"); print size[1] * size[2] }'
}
# The mean over a few reads, so that one moment of the motion does not decide.
mean_lit() {
  local sum=0 value
  for _ in 1 2 3 4 5; do
    value=$(lit)
    sum=$((sum + ${value:-0}))
    sleep 0.2
  done
  echo $((sum / 5))
}
# True once the hidden window shows something, within start_s.
wait_until_drawn() {
  local value
  for _ in $(seq $((start_s * 5))); do
    value=$(lit)
    if [ -n "$value" ] && [ "$value" -gt 0 ]; then return 0; fi
    sleep 0.2
  done
  return 1
}
# Two reads half a second apart: lit, and not the same picture.
expect_drawn_and_moving() { # what
  local value total
  value=$(lit) total=$(pixels)
  "$reader" ppm "$work/first.ppm" || { fail "$1: its pixels could not be read"; return; }
  sleep 0.5
  "$reader" ppm "$work/second.ppm" || { fail "$1: its pixels could not be read"; return; }
  if [ $((${value:-0} * 100)) -lt $((${total:-0} * least_lit_percent)) ]; then
    fail "$1: ${value:-no} lit pixels of ${total:-no}, fewer than $least_lit_percent %"
  elif cmp -s "$work/first.ppm" "$work/second.ppm"; then
    fail "$1: the same pixels half a second apart"
  else
    echo "$1: $value lit pixels of $total, changing"
  fi
}

# ---- The configuration dialog's preview ---------------------------------------------------------
wine "$saver" /c </dev/null >/dev/null 2>&1 &
saver_pid=$!
if ! wait_until_drawn; then
  fail "the dialog's preview drew nothing into a hidden window within $start_s s"
  "$reader" list || true
  exit 1
fi
expect_drawn_and_moving "the dialog's preview"
wine "$choose" $count_combo $one_object || fail "the count 1 could not be chosen"
sleep $settle_s
one=$(mean_lit)
wine "$choose" $count_combo $twenty_objects || fail "the count 20 could not be chosen"
sleep $settle_s
twenty=$(mean_lit)
echo "the dialog's preview: $one lit pixels with one object, $twenty with twenty"
[ "$twenty" -gt $((2 * one)) ] || fail "twenty objects light no more than twice one object's pixels"
wine "$choose" close
wait "$saver_pid" 2>/dev/null || true
saver_pid=""

# ---- A preview in the stand-in control panel ------------------------------------------------------
wine "$panel" </dev/null >"$work/panel.out" 2>/dev/null &
panel_pid=$!
for _ in $(seq $((start_s * 10))); do
  [ ! -s "$work/panel.out" ] || break
  sleep 0.1
done
handle=$(head -n1 "$work/panel.out" | tr -d '\r')
[ -n "$handle" ] || { fail "the stand-in control panel did not start"; exit 1; }
wine "$saver" /p "$handle" </dev/null >/dev/null 2>&1 &
saver_pid=$!
if wait_until_drawn; then
  expect_drawn_and_moving "the preview in the control panel"
else
  fail "the preview /p $handle drew nothing into a hidden window within $start_s s"
fi
kill "$panel_pid" 2>/dev/null || true
panel_pid=""

[ $failures -eq 0 ] || exit 1
echo "both previews reach the window system"
