#!/usr/bin/env bash
# Runs the real saver file in one role for a number of minutes under Wine on a private virtual
# display and watches its process: resident memory, handles, threads, processor time and frames
# per second, one sample per interval. Prints a table of the samples, then the growth from minute
# 1 to the end (start-up allocations do not count): the least-squares trend of the samples, the
# change between the first and the last, and the creep, growth a page or a few at a time as
# leaked small objects make it; and one summary line for machines. Exits 1 when the trend of
# resident memory is more than --limit percent or the creep more than --creep-limit bytes a
# frame.
set -euo pipefail
export LC_ALL=C # a decimal point in $EPOCHREALTIME and in awk
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

usage() {
  cat <<'EOF'
usage: scripts/soak.sh [options]
  --role s|p|c        full screen (s, default), preview in a window of a helper program (p),
                      or the configuration dialog (c)
  --minutes N         length of the run in whole minutes, at least 2 (default 60)
  --interval S        seconds between samples, 1 to 60 (default 30)
  --settings NAME     stored record: default, heaviest (20 objects of detail 5) or NxD
                      (N objects of detail D; 0x3 draws none)
  --cpu F             stored "CPU Power Usage" fraction (default 0.9)
  --limit PCT         fail when resident memory grows by more than PCT percent
  --creep-limit B     fail when resident memory creeps by more than B bytes a frame
  --screen WxH        size of the virtual display (default 1280x1024)
  --display :N        run on this X server, which runs already (test.sh gives its own),
                      instead of on a virtual display of its own; --screen is then its size
Exit codes: 0 done (and within the limit), 1 growth over the limit, 2 wrong usage or no
start, 3 the saver ended early or did not close when its role ended.
EOF
}

readonly over_limit=1 bad_start=2 saver_failed=3 # exit codes
# Growth is measured from the sample at this time: start-up allocations come before it.
readonly baseline_seconds=60
# Resident memory is read this often between samples: a frame's buffers come and go, so each
# sample keeps the lowest reading of its interval (what stays) and the highest (the peak).
readonly reading_us=1000000
# Between two readings, a change of this much or more is memory mapped or unmapped in one piece
# (the driver's buffers come and go by the megabyte), not the creep of leaked small objects.
readonly piece_kb=512
readonly start_timeout_s=60 close_timeout_s=15
readonly saver_file=quellmara.scr

role=s minutes=60 interval=30 settings=default cpu=0.9 limit="" creep_limit="" screen=1280x1024
display=""
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --role) role=${2:-} ;;
    --minutes) minutes=${2:-} ;;
    --interval) interval=${2:-} ;;
    --settings) settings=${2:-} ;;
    --cpu) cpu=${2:-} ;;
    --limit) limit=${2:-} ;;
    --creep-limit) creep_limit=${2:-} ;;
    --screen) screen=${2:-} ;;
    --display) display=${2:-} ;;
    *) usage >&2; exit $bad_start ;;
  esac
  [ $# -ge 2 ] || { usage >&2; exit $bad_start; }
  shift 2
done

fail_usage() { echo "soak: $1" >&2; exit $bad_start; }
is_whole() { [[ $1 =~ ^[0-9]+$ ]]; }
is_decimal() { [[ $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; }
case $role in s|p|c) ;; *) fail_usage "--role must be s, p or c" ;; esac
if ! is_whole "$minutes" || [ "$minutes" -lt 2 ]; then
  fail_usage "--minutes must be a whole number, 2 or more"
fi
if ! is_whole "$interval" || [ "$interval" -lt 1 ] || [ "$interval" -gt $baseline_seconds ]; then
  fail_usage "--interval must be 1 to $baseline_seconds seconds"
fi
[ -z "$limit" ] || is_decimal "$limit" || fail_usage "--limit must be a percentage"
[ -z "$creep_limit" ] || is_decimal "$creep_limit" ||
  fail_usage "--creep-limit must be a number of bytes"
is_decimal "$cpu" || fail_usage "--cpu must be a fraction such as 0.9"
[[ $screen =~ ^[0-9]+x[0-9]+$ ]] || fail_usage "--screen must be WIDTHxHEIGHT"
[ -z "$display" ] || [[ $display =~ ^:[0-9]+$ ]] || fail_usage "--display must be :N"
# The scene fields the settings writer takes after the fraction: objects and detail.
case $settings in
  default) scene=() ;;
  heaviest) settings=20x5 scene=(20 5) ;;
  *) scene=("${settings%%x*}" "${settings#*x}") ;;
esac
if [ ${#scene[@]} -gt 0 ] && ! { is_whole "${scene[0]}" && is_whole "${scene[1]}"; }; then
  fail_usage "--settings must be default, heaviest or NxD"
fi

# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
cmake --build "$build" --target soak >/dev/null
saver="$build/$saver_file"
programs="$build/tools/soak"
settings_writer="$build/tools/bench/quellmara_bench_settings.exe"

now_us() { echo "${EPOCHREALTIME/./}"; }
sleep_us() { sleep "$(($1 / 1000000)).$(printf '%06d' $(($1 % 1000000)))"; }
wait_for() { # seconds, command...: true once the command succeeds within that time
  local deadline=$(( $(now_us) + $1 * 1000000 ))
  shift
  until "$@"; do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
field() { # name, name=value pairs: the value, or "-"
  local pair
  for pair in $2; do
    if [ "${pair%%=*}" = "$1" ]; then echo "${pair#*=}"; return; fi
  done
  echo "-"
}

launch_pid="" parent_pid=""
stop_soak() {
  local pid
  for pid in "$launch_pid" "$parent_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  wine_session_stop # ends every process of this run's prefix, the display and the folder
}
# An interrupted run ends through the exit trap (the session's own traps make INT and TERM
# exit). The caller's own Wine prefix is never this run's, so that nothing here can reach it.
unset WINEPREFIX
. "$root/scripts/wine-session.sh"
if [ -n "$display" ]; then
  wine_session_start_on "$display"
  screen=$(xdotool getdisplaygeometry | tr ' ' x)
else
  wine_session_start "$screen"
fi
trap stop_soak EXIT
work="$WINE_SESSION_DIR/soak"
mkdir -p "$work"

wine "$settings_writer" "$cpu" "${scene[@]}" </dev/null >/dev/null 2>&1 ||
  { echo "soak: the settings could not be stored" >&2; exit $bad_start; }

# Under Wine the saver is a Linux process whose command line is the Windows one, the saver
# file's name first, and whose environment names this run's prefix.
find_saver_pid() {
  local proc argv0
  for proc in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$proc/environ" 2>/dev/null || continue
    argv0=$(tr '\0' '\n' <"$proc/cmdline" 2>/dev/null | head -n1) || continue
    case ${argv0,,} in
      *"$saver_file") echo "${proc#/proc/}"; return 0 ;;
    esac
  done
  return 1
}
saver_pid=""
saver_found() { saver_pid=$(find_saver_pid); }

saver_args=("/$role")
if [ "$role" = p ]; then
  wine "$build/quellmara_preview_parent.exe" </dev/null >"$work/parent.out" 2>/dev/null &
  parent_pid=$!
  wait_for $start_timeout_s test -s "$work/parent.out" ||
    { echo "soak: the preview's parent window did not appear" >&2; exit $bad_start; }
  saver_args+=("$(head -n1 "$work/parent.out" | tr -d '\r')")
fi
start_us=$(now_us)
# trace+fps makes Wine's wglSwapBuffers print "approx N fps" about every 1.5 s.
WINEDEBUG=-all,trace+fps wine "$saver" "${saver_args[@]}" </dev/null >/dev/null 2>"$work/fps.log" &
launch_pid=$!
wait_for $start_timeout_s saver_found ||
  { echo "soak: the saver process did not appear" >&2; exit $bad_start; }
clock_ticks=$(getconf CLK_TCK)

rss_low="" rss_high=""
read_rss() { # false once the process is gone
  local status
  # Read in one piece: the read builtin seeks back, and /proc then makes the text anew.
  { status=$(<"/proc/$saver_pid/status"); } 2>/dev/null || return 1
  [[ $status =~ VmRSS:[[:space:]]+([0-9]+) ]] || return 1
  local value=${BASH_REMATCH[1]}
  echo "$(now_us) $value" >>"$work/readings"
  if [ -z "$rss_low" ] || [ "$value" -lt "$rss_low" ]; then rss_low=$value; fi
  if [ -z "$rss_high" ] || [ "$value" -gt "$rss_high" ]; then rss_high=$value; fi
}
watch_until() { # a time in µs: reads memory until then; false once the saver is gone
  local left
  while left=$(( $1 - $(now_us) )); [ $left -gt 0 ]; do
    sleep_us $(( left < reading_us ? left : reading_us ))
    read_rss || return 1
  done
}

# One line of name=value pairs from the Windows sampler; false with its message kept if it fails.
windows_counts() {
  wine "$programs/quellmara_process_sampler.exe" "$saver_file" </dev/null 2>"$work/sampler.err" | tr -d '\r'
}

fps_lines_seen=0
measure_fps() { # sets fps: the mean of the lines written since the last sample, or "-"
  local total
  total=$(wc -l <"$work/fps.log")
  fps=$(head -n "$total" "$work/fps.log" | awk -v from="$fps_lines_seen" '
    NR > from && /approx/ {
      for (i = 1; i < NF; i++) if ($i == "approx") { v = $(i + 1); sub(/fps,?/, "", v); s += v; n++ }
    }
    END { if (n) printf "%.1f", s / n; else printf "-" }')
  fps_lines_seen=$total
}

echo "Soak of $saver_file ${saver_args[*]} for $minutes min, a sample every $interval s," \
  "screen $screen, Linux pid $saver_pid"
echo "Stored settings: $settings, \"CPU Power Usage\" $cpu"
echo "Resident memory (lowest and highest reading of each interval), Linux threads and processor"
echo "time from /proc/$saver_pid; handles from the system's handle list; Windows threads from"
echo "Toolhelp; GDI and USER objects from GetGuiResources (- where Wine gives none)."
echo
row='%7s %11s %10s %9s %8s %5s %5s %9s %9s %10s %6s\n'
# shellcheck disable=SC2059 # the format is the table's row
printf "$row" minute "resident KB" "change KB" "peak KB" handles GDI USER "thr (win)" \
  "thr (lin)" "processor%" fps
samples="$work/samples"
: >"$samples"

previous_us=$start_us previous_cpu_ms=0 baseline_rss="" failure=""
sample_count=$(( minutes * 60 / interval ))
for ((i = 1; i <= sample_count; i++)); do
  seconds=$(( i * interval ))
  if ! watch_until $(( start_us + seconds * 1000000 )) || ! read_rss ||
     ! status=$(cat "/proc/$saver_pid/status" 2>/dev/null) ||
     ! stat=$(cat "/proc/$saver_pid/stat" 2>/dev/null); then
    if [ -e "/proc/$saver_pid" ]; then
      failure="the saver's memory could not be read at $seconds s"
    else
      code=0
      wait "$launch_pid" 2>/dev/null || code=$?
      launch_pid="" failure="the saver ended before $seconds s, with exit code $code"
    fi
    break
  fi
  taken_us=$(now_us)
  linux_threads=$(awk '/^Threads:/ { print $2 }' <<<"$status")
  # The fields after the parenthesised command name; utime and stime are the 12th and 13th.
  read -r -a after_name <<<"${stat##*) }"
  cpu_ms=$(( (after_name[11] + after_name[12]) * 1000 / clock_ticks ))
  if ! counts=$(windows_counts); then
    failure="the Windows sampler failed: $(tr -d '\r' <"$work/sampler.err")"; break
  fi
  handles=$(field handles "$counts") gdi=$(field gdi "$counts") user=$(field user "$counts")
  windows_threads=$(field threads "$counts")
  measure_fps
  cpu_percent=$(awk -v c=$((cpu_ms - previous_cpu_ms)) -v t=$((taken_us - previous_us)) \
    'BEGIN { printf "%.1f", (t > 0 ? c * 100000 / t : 0) }')
  previous_us=$taken_us previous_cpu_ms=$cpu_ms
  change=""
  if [ -z "$baseline_rss" ] && [ $seconds -ge $baseline_seconds ]; then
    baseline_rss=$rss_low change="baseline"
  elif [ -n "$baseline_rss" ]; then
    change=$(printf '%+d' $((rss_low - baseline_rss)))
  fi
  echo "$seconds $rss_low $rss_high $handles $gdi $user $windows_threads $linux_threads" \
    "$cpu_ms $fps" >>"$samples"
  # shellcheck disable=SC2059
  printf "$row" "$(awk -v s=$seconds 'BEGIN { printf "%.1f", s / 60 }')" "$rss_low" "$change" \
    "$rss_high" "$handles" "$gdi" "$user" "$windows_threads" "$linux_threads" "$cpu_percent" "$fps"
  rss_low="" rss_high=""
done

# A saver that still runs must also still close as its role ends: on a key press, or, for a
# preview, when the process of its parent window is killed (no message reaches it then).
if [ -z "$failure" ]; then
  case $role in
    s|c) xdotool key Escape 2>/dev/null || true
         how="a key press" ;;
    p) kill "$parent_pid" 2>/dev/null || true
       how="the end of its parent window's process" ;;
  esac
  if wait_for $close_timeout_s test ! -e "/proc/$saver_pid"; then
    code=0
    wait "$launch_pid" 2>/dev/null || code=$?
    echo
    echo "The saver ended on $how with exit code $code."
  else
    failure="the saver did not end within $close_timeout_s s of $how"
  fi
  launch_pid=""
fi

echo
# The creep: the changes between consecutive readings from minute 1 on, those of a piece left out,
# added up, in KB a minute.
creep_kb_per_min=$(awk -v start_us="$start_us" -v base_s=$baseline_seconds -v piece=$piece_kb '
  ($1 - start_us) / 1e6 < base_s { next }
  { if (seen && ($2 - last < piece && last - $2 < piece)) creep += $2 - last
    if (!seen) first_us = $1
    seen = 1; last = $2; last_us = $1 }
  END { span = (last_us - first_us) / 6e7; printf "%.1f", (span > 0 ? creep / span : 0) }' \
  "$work/readings")
awk -v role="$role" -v settings="$settings" -v cpu_setting="$cpu" \
  -v minutes="$minutes" -v interval="$interval" \
  -v base_s=$baseline_seconds -v limit="$limit" -v failure="$failure" \
  -v creep="$creep_kb_per_min" -v creep_limit="$creep_limit" -v piece=$piece_kb \
  -v over_limit=$over_limit -v saver_failed=$saver_failed '
  function named(v) { return v == "-" ? "na" : v }
  {
    t[n] = $1; low[n] = $2; high[n] = $3; handles[n] = $4; gdi[n] = $5; user[n] = $6
    wthr[n] = $7; lthr[n] = $8; cpu[n] = $9; fps[n] = $10; n++
  }
  END {
    b = -1
    for (i = 0; i < n; i++) if (t[i] >= base_s) { b = i; break }
    if (b < 0 || b == n - 1) {
      print "Too few samples after minute 1 to measure growth" (failure ? ": " failure : "") "."
      printf "SOAK role=%s settings=%s minutes=%s samples=%d result=saver-failed\n",
             role, settings, minutes, n
      exit saver_failed
    }
    e = n - 1
    growth = low[e] - low[b]
    pct = growth * 100 / low[b]
    # Least-squares slope of the lowest readings over time, from the baseline on.
    for (i = b; i <= e; i++) { sx += t[i] / 60; sy += low[i]; k++ }
    for (i = b; i <= e; i++) {
      dx = t[i] / 60 - sx / k; sxx += dx * dx; sxy += dx * (low[i] - sy / k)
    }
    slope = sxy / sxx
    # The growth that counts is the trend over the run: at heavy settings single readings swing
    # by a few per cent as the buffers of each frame come and go, so two samples alone would judge
    # the swing, not the growth.
    trend = slope * (t[e] - t[b]) / 60
    trend_pct = trend * 100 / low[b]
    cpu_pct = (cpu[e] - cpu[b]) * 100 / ((t[e] - t[b]) * 1000)
    for (i = b + 1; i <= e; i++) if (fps[i] != "-") { fsum += fps[i]; fn++ }
    mean_fps = fn ? sprintf("%.1f", fsum / fn) : "-"
    per_frame = fn ? sprintf("%.0f", trend * 1024 / (fsum / fn * (t[e] - t[b]))) : "-"
    creep_per_frame = fn ? sprintf("%.1f", creep * 1024 / (fsum / fn * 60)) : "-"
    over_trend = limit != "" && trend_pct > limit + 0
    over_creep = creep_limit != "" && creep_per_frame != "-" && creep_per_frame + 0 > creep_limit + 0
    result = failure ? "saver-failed" : (over_trend || over_creep ? "over-limit" : "pass")

    printf "From minute %.1f to minute %.1f (%d samples):\n", t[b] / 60, t[e] / 60, e - b + 1
    printf "  resident memory  trend %+.0f KB, %+.2f %% (slope %+.1f KB/min); readings %d KB -> %d KB, %+d KB\n",
           trend, trend_pct, slope, low[b], low[e], growth
    printf "  peak resident    %d KB -> %d KB\n", high[b], high[e]
    printf "  handles          %s -> %s\n", handles[b], handles[e]
    printf "  GDI objects      %s -> %s\n", gdi[b], gdi[e]
    printf "  USER objects     %s -> %s\n", user[b], user[e]
    printf "  threads          Windows %s -> %s, Linux %s -> %s\n", wthr[b], wthr[e], lthr[b], lthr[e]
    printf "  processor        %.1f %% of one processor\n", cpu_pct
    printf "  frames           %s per second, growth %s bytes per frame\n", mean_fps, per_frame
    printf "  creep            %+.1f KB/min, %s bytes per frame (changes under %d KB between readings)\n",
           creep, creep_per_frame, piece
    if (failure) print "FAILED: " failure "."
    if (!failure && over_trend) printf "FAILED: growth %.2f %% is over the limit of %s %%.\n", trend_pct, limit
    if (!failure && over_creep) printf "FAILED: creep of %s bytes per frame is over the limit of %s.\n", creep_per_frame, creep_limit
    if (!failure && !over_trend && !over_creep && (limit != "" || creep_limit != ""))
      printf "Within the limits (%s %%, %s bytes per frame).\n", limit == "" ? "none" : limit,
             creep_limit == "" ? "none" : creep_limit
    printf "SOAK role=%s settings=%s cpu_setting=%s minutes=%s interval_s=%s samples=%d " \
           "rss_base_kb=%d rss_end_kb=%d growth_kb=%d growth_pct=%.3f trend_kb=%.0f trend_pct=%.3f slope_kb_per_min=%.1f " \
           "peak_base_kb=%d peak_end_kb=%d handles_base=%s handles_end=%s gdi_base=%s gdi_end=%s " \
           "user_base=%s user_end=%s threads_win_base=%s threads_win_end=%s " \
           "threads_linux_base=%s threads_linux_end=%s cpu_pct=%.1f fps=%s bytes_per_frame=%s " \
           "creep_kb_per_min=%.1f creep_bytes_per_frame=%s limit_pct=%s creep_limit=%s result=%s\n",
           role, settings, cpu_setting, minutes, interval, e - b + 1, low[b], low[e],
           growth, pct, trend, trend_pct, slope, high[b], high[e], named(handles[b]), named(handles[e]),
           named(gdi[b]), named(gdi[e]), named(user[b]), named(user[e]), wthr[b], wthr[e],
           lthr[b], lthr[e], cpu_pct, named(mean_fps), named(per_frame), creep,
           named(creep_per_frame), limit == "" ? "none" : limit,
           creep_limit == "" ? "none" : creep_limit, result
    exit failure ? saver_failed : (result == "over-limit" ? over_limit : 0)
  }' "$samples"
