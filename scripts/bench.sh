#!/usr/bin/env bash
# The benchmark. Builds the saver and the benchmark programs of tools/bench/, then on a private virtual
# display at 1920x1080 and at 1280x1024, for the default settings and the heaviest (20 objects,
# detail 5), measures side by side in one run, in rotated order:
#  - the saver's frame against the same drawing with whole-buffer clears and a bare floor frame,
#    and the objects' screen-bounds pass against their drawing (tools/bench/frame_bench.cpp);
#  - the real quellmara.scr /s: start-up to its first frame and resident memory against a
#    minimal WGL program, and at each processor setting its measured share and frame rate, with
#    the renderer on the saver's own thread (LP_NUM_THREADS=0) and as shipped;
#  - the saver's start-up by phase (tools/bench/startup_phases.cpp);
#  - the saver's frame against whole-buffer clears at 1, 3, 10 and 20 objects (default detail);
# Prints what it ran on, one table of medians and one "BENCH ..." line per figure; writes them,
# with the raw samples, to build/tools/bench/. Exits non-zero when a run drew no frame or a
# figure has no samples (the table says why).
#   bash scripts/bench.sh [--quick] [--dirty-rects]
#     --quick: 1280x1024 only, fewer and shorter samples
#     --dirty-rects: only the frames by object count
set -euo pipefail
export LC_ALL=C # a decimal point in $EPOCHREALTIME and in awk
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

quick=0 dirty_rects_only=0
for argument in "$@"; do
  case $argument in
    --quick) quick=1 ;;
    --dirty-rects) dirty_rects_only=1 ;;
    *) echo "usage: bash scripts/bench.sh [--quick] [--dirty-rects]" >&2; exit 2 ;;
  esac
done

if [ $quick -eq 1 ]; then
  resolutions=(1280x1024)
  repetitions=3 block_seconds=0.7 warm_seconds=1.5 measure_seconds=3.1 startup_repetitions=3
else
  resolutions=(1920x1080 1280x1024)
  repetitions=7 block_seconds=1.0 warm_seconds=2.0 measure_seconds=4.6 startup_repetitions=7
fi
# The processor settings the configuration offers, and the one a fresh install stores.
fractions=(1.0 0.9 0.75 0.5 0.25 0.1)
default_fraction=0.9
heaviest_objects=20 heaviest_detail=5
# The object counts of the dirty-rectangle rows, at the default detail.
object_counts=(1 3 10 20)
default_detail=3
startup_timeout_seconds=60
min_trace_lines=3 min_frames=10 # after the warm-up: two intervals and ten frames to measure

# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
cmake --build "$build" --target bench >/dev/null
saver="$build/quellmara.scr"
programs="$build/tools/bench"
samples="$programs/samples.txt"
report="$programs/report.txt"
: >"$samples"
failures=0

# ---- Wine programs -----------------------------------------------------------------------------

store_settings() { # fraction settings (default, heaviest or objects<N>)
  local scene=()
  [ "$2" = heaviest ] && scene=("$heaviest_objects" "$heaviest_detail")
  [[ $2 == objects* ]] && scene=("${2#objects}" "$default_detail")
  wine "$programs/quellmara_bench_settings.exe" "$1" "${scene[@]}" </dev/null >/dev/null 2>&1
}

# Prefixes each SAMPLE and INFO line of a benchmark program with what it was measured under.
tag_lines() { # res settings renderer
  local kind rest
  while read -r kind rest; do
    rest=${rest%$'\r'} # the programs write Windows line ends
    case $kind in
      SAMPLE) echo "SAMPLE res=$1 settings=$2 renderer=$3 fraction=- $rest" ;;
      INFO) echo "INFO res=$1 settings=$2 renderer=$3 $rest" ;;
    esac
  done
}

# Runs the frame benchmark with its own Unix process id in the environment (the shell that
# execs Wine keeps its id), where it reads its threads' run times in nanoseconds.
wine_frame_bench() { # arguments...
  bash -c 'QUELLMARA_UNIX_PID=$$ exec wine "$@"' wine "$programs/quellmara_frame_bench.exe" "$@" \
    </dev/null 2>/dev/null
}

run_frame_bench() { # res settings
  store_settings "$default_fraction" "$2"
  {
    wine_frame_bench frames "$repetitions" "$block_seconds" | tag_lines "$1" "$2" shipped
    LP_NUM_THREADS=0 wine_frame_bench passes "$repetitions" "$block_seconds" |
      tag_lines "$1" "$2" thread
    wine_frame_bench passes "$repetitions" "$block_seconds" | tag_lines "$1" "$2" shipped
  } >>"$samples"
}

# The saver's start-up by phase, in a program of its own that makes the saver's window.
run_startup_phases() { # res settings
  local i
  store_settings "$default_fraction" "$2"
  for ((i = 0; i < startup_repetitions; i++)); do
    wine "$programs/quellmara_startup_phases.exe" </dev/null 2>/dev/null |
      tag_lines "$1" "$2" shipped >>"$samples"
  done
}

# The saver's frame against whole clears, by object count; frames only.
run_object_rows() { # res first (the count to start with, in rotated order)
  local i count
  for i in "${!object_counts[@]}"; do
    count=${object_counts[$(((i + $2) % ${#object_counts[@]}))]}
    echo "bench: $1 $count objects: frames" >&2
    store_settings "$default_fraction" "objects$count"
    wine_frame_bench frames "$repetitions" "$block_seconds" |
      tag_lines "$1" "objects$count" shipped >>"$samples"
  done
}

# ---- One traced process -----------------------------------------------------------------------

now_us() { echo "${EPOCHREALTIME/./}"; }

# Processor time of every thread of a process in nanoseconds, the number of threads, and the
# process's own count of clock ticks (user and system, its ended threads included).
cpu_of() { # pid
  local total=0 tasks=0 run rest stat fields
  while read -r run rest; do
    total=$((total + run)) tasks=$((tasks + 1))
  done < <(cat /proc/"$1"/task/*/schedstat 2>/dev/null)
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || stat=""
  read -ra fields <<<"${stat##*) }" # after the command name, which may hold blanks
  echo "$total $tasks $((${fields[11]:-0} + ${fields[12]:-0}))" # utime, stime
}

rss_kb_of() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status 2>/dev/null || echo 0; }

# Runs a command that becomes a Wine program (same process) with Wine's frame-rate trace, which
# prints a line right after the first swap and then after the first swap of every 1.5 s.
# Writes to the file out:
#   START <microseconds from the launch to the first swap's line>
#   SWAP <time us> <processor ns> <threads> <process ticks> <frames per second since the line before>
#   RSS <kB, warm seconds after the first swap>
# and ends the program warm + measure seconds after its first swap, or later, once it printed
# min_trace_lines and drew min_frames after the warm-up (slow frames at low settings: the share
# of a span holding only a frame or two swings with the cost of single frames), but never more
# than four measure spans after the warm-up.
trace_run() { # out warm measure command...
  local out=$1 warm_us measure_us
  warm_us=$(awk -v s="$2" 'BEGIN { printf "%d", s * 1e6 }')
  measure_us=$(awk -v s="$3" 'BEGIN { printf "%d", s * 1e6 }')
  shift 3
  local fifo="$WINE_SESSION_DIR/trace"
  rm -f "$fifo"
  mkfifo "$fifo"
  local launch pid fd line now first=0 rss_done=0 deadline longest measured=0 tenths=0 previous
  launch=$(now_us)
  deadline=$((launch + startup_timeout_seconds * 1000000))
  WINEDEBUG=-all,trace+fps "$@" </dev/null >/dev/null 2>"$fifo" &
  pid=$!
  exec {fd}<"$fifo"
  : >"$out"
  while :; do
    now=$(now_us)
    if [ "$first" -ne 0 ] && [ $rss_done -eq 0 ] && [ "$now" -ge $((first + warm_us)) ]; then
      echo "RSS $(rss_kb_of "$pid")" >>"$out"
      rss_done=1
    fi
    if [ "$now" -ge "$deadline" ]; then
      [ "$first" -eq 0 ] || [ "$measure_us" -eq 0 ] || [ "$now" -ge "$longest" ] ||
        { [ $measured -ge $min_trace_lines ] && [ "$tenths" -ge $((min_frames * 10)) ]; } && break
    fi
    if IFS= read -r -t 0.1 -u "$fd" line; then
      [[ $line =~ trace:fps:.*approx\ ([0-9.]+)fps ]] || continue
      now=$(now_us)
      if [ "$first" -eq 0 ]; then
        first=$now
        deadline=$((first + warm_us + measure_us))
        longest=$((first + warm_us + 4 * measure_us))
        echo "START $((first - launch))" >>"$out"
      fi
      if [ "$now" -ge $((first + warm_us)) ]; then
        [ $measured -gt 0 ] && tenths=$(awk -v n="$tenths" -v fps="${BASH_REMATCH[1]}" \
          -v us=$((now - previous)) 'BEGIN { printf "%d", n + fps * us / 1e5 }') # frames x 10
        measured=$((measured + 1))
      fi
      previous=$now
      echo "SWAP $now $(cpu_of "$pid") ${BASH_REMATCH[1]}" >>"$out"
    elif [ $? -le 128 ]; then
      break # the program ended
    fi
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {fd}<&-
  rm -f "$fifo"
  if [ "$first" -eq 0 ]; then
    echo "no frame from $*" >&2
    failures=$((failures + 1))
  fi
}

# Share of one processor and frame rate over each interval between two trace lines after the
# warm-up, as SAMPLE lines. A thread that ends takes its time out of /proc/<pid>/task, so the
# share leaves out an interval in which the thread count changed; when that leaves none, the
# share is measured once over the whole span from the process's tick count (coarser, but it
# keeps ended threads' time), marked basis=span. Without two lines after the warm-up there is
# nothing to measure: a MISSING line says why.
saver_samples() { # trace res settings renderer fraction warm
  awk -v res="$2" -v settings="$3" -v renderer="$4" -v fraction="$5" -v warm="$6" \
    -v ticks_per_second="$(getconf CLK_TCK)" '
    function emit(basis, share, fps) {
      if (share != "") {
        printf "%s name=share_vs_setting value=%.6g%s\n", prefix, share / fraction, basis
        printf "%s name=share value=%.6g%s\n", prefix, share, basis
      }
      if (fps != "")
        printf "%s name=fps value=%s\n", prefix, fps
    }
    BEGIN {
      prefix = "SAMPLE res=" res " settings=" settings " renderer=" renderer " fraction=" fraction
    }
    $1 == "SWAP" {
      lines++
      if (!seen) { first = $2; seen = 1 }
      if ($2 - first < warm * 1e6) next
      if (n == 0) { spanTime = $2; spanTicks = $5 }
      if (n > 0) {
        steady = $4 == tasks
        emit("", steady ? ($3 - cpu) / 1e3 / ($2 - t) : "", $6)
        shares += steady
      }
      t = $2; cpu = $3; tasks = $4; ticks = $5; n++
    }
    END {
      if (n >= 2 && shares == 0)
        emit(" basis=span", (ticks - spanTicks) / ticks_per_second / ((t - spanTime) / 1e6), "")
      if (n < 2) {
        reason = lines == 0 ? "no-frame" : "too-short"
        for (i = split("share_vs_setting share fps", names, " "); i >= 1; i--)
          printf "MISSING res=%s settings=%s renderer=%s fraction=%s name=%s reason=%s\n", \
            res, settings, renderer, fraction, names[i], reason
      }
    }' "$1"
}

field_of() { awk -v key="$2" '$1 == key { print $2; exit }' "$1"; } # trace key

# ---- The real saver at every processor setting ------------------------------------------------

rotation=0 # each series starts one setting further on

run_saver_series() { # res settings renderer
  local trace="$WINE_SESSION_DIR/saver.trace" minimal="$WINE_SESSION_DIR/minimal.trace"
  local i fraction lp=() tags=("$1" "$2" "$3") minimal_command
  [ "$3" = thread ] && lp=(env LP_NUM_THREADS=0)
  minimal_command=(wine "$programs/quellmara_minimal_wgl.exe")
  for i in "${!fractions[@]}"; do
    fraction=${fractions[$(((i + rotation) % ${#fractions[@]}))]}
    store_settings "$fraction" "$2"
    # As shipped, each saver run is paired with a run of the minimal program, first or second.
    if [ "$3" = shipped ] && [ $((i % 2)) -eq 1 ]; then
      trace_run "$minimal" "$warm_seconds" 0 "${minimal_command[@]}"
    fi
    trace_run "$trace" "$warm_seconds" "$measure_seconds" "${lp[@]}" wine "$saver" /s
    saver_samples "$trace" "${tags[@]}" "$fraction" "$warm_seconds" >>"$samples"
    if [ "$3" = shipped ]; then
      [ $((i % 2)) -eq 0 ] &&
        trace_run "$minimal" "$warm_seconds" 0 "${minimal_command[@]}"
      pair_samples "$trace" "$minimal" "${tags[@]}" >>"$samples"
    fi
  done
  rotation=$((rotation + 1))
}

pair_samples() { # saver-trace minimal-trace res settings renderer
  local start rss minimal_start minimal_rss
  start=$(field_of "$1" START) rss=$(field_of "$1" RSS)
  minimal_start=$(field_of "$2" START) minimal_rss=$(field_of "$2" RSS)
  [ -n "$start" ] && [ -n "$rss" ] && [ -n "$minimal_start" ] && [ -n "$minimal_rss" ] || return 0
  awk -v prefix="SAMPLE res=$3 settings=$4 renderer=$5 fraction=-" -v s="$start" -v r="$rss" \
    -v ms="$minimal_start" -v mr="$minimal_rss" 'BEGIN {
      printf "%s name=startup_vs_minimal value=%.6g\n", prefix, s / ms
      printf "%s name=rss_vs_minimal value=%.6g\n", prefix, r / mr
      printf "%s name=startup_ms value=%.6g\n", prefix, s / 1e3
      printf "%s name=minimal_startup_ms value=%.6g\n", prefix, ms / 1e3
      printf "%s name=rss_mb value=%.6g\n", prefix, r / 1024
      printf "%s name=minimal_rss_mb value=%.6g\n", prefix, mr / 1024
    }'
}

# ---- The run -----------------------------------------------------------------------------------

. "$root/scripts/wine-session.sh"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for r in "${!resolutions[@]}"; do
  res=${resolutions[$r]}
  wine_session_start "$res"
  run_object_rows "$res" "$r"
  order=(default heaviest)
  [ $((r % 2)) -eq 1 ] && order=(heaviest default)
  [ $dirty_rects_only -eq 1 ] && order=()
  for settings in "${order[@]}"; do
    echo "bench: $res $settings: frames" >&2
    run_frame_bench "$res" "$settings"
    renderers=(thread shipped)
    [ $((rotation % 2)) -eq 1 ] && renderers=(shipped thread)
    for renderer in "${renderers[@]}"; do
      echo "bench: $res $settings: saver, renderer $renderer" >&2
      run_saver_series "$res" "$settings" "$renderer"
    done
    echo "bench: $res $settings: start-up by phase" >&2
    run_startup_phases "$res" "$settings"
  done
  wine_session_stop
  trap - EXIT
done

info() { sed -n "s/^INFO .* $1=//p" "$samples" | head -n1; }
package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "?"; }
# What the figures were measured on: they hold for this machine and its load only.
describe_machine() {
  local cpu_model memory_gb system virtual
  cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  memory_gb=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
  system=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-?}")
  virtual=$(systemd-detect-virt 2>/dev/null || true)
  [ "$virtual" = none ] && virtual=""
  echo "Machine: $(nproc) processors ($cpu_model), $memory_gb GB memory, $system," \
    "Linux $(uname -r)${virtual:+, virtualised ($virtual)}"
  echo "Load: $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after" \
    "(1, 5, 15 minutes; other work on the machine widens the spread)"
  echo "$(wine --version), Mesa $(package_version libgl1-mesa-dri) (libgl1-mesa-dri)," \
    "Xvfb $(package_version xvfb), OpenGL $(info gl_version), $(info gl_renderer)," \
    "pixel format $(info pixel_format | cut -d' ' -f1)"
  echo "Frame benchmark's processor clock: $(info cpu_clock)"
  echo "Presentation of the full-screen window: a swap leaves $(info presentation)" \
    "(as the pixel format promises); paced by $(info pacing)"
}
complete=1
{
  echo "Quellmara benchmark, $started$([ $quick -eq 1 ] && echo ', quick')$(
    [ $dirty_rects_only -eq 1 ] && echo ', dirty-rectangle rows only')"
  describe_machine
  awk -v resolutions="${resolutions[*]}" -v fractions="${fractions[*]}" \
    -v counts="${object_counts[*]}" -v main=$((1 - dirty_rects_only)) \
    -f "$root/scripts/bench-report.awk" "$samples"
} >"$report" || complete=0
cat "$report"
[ $failures -eq 0 ] || { echo "bench: $failures runs showed no frame" >&2; exit 1; }
[ $complete -eq 1 ] || { echo "bench: some figures have no samples (see the table)" >&2; exit 1; }
