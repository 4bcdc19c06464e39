# The benchmark's report from its SAMPLE lines (see scripts/bench.sh): per figure the median,
# the quartiles and the number of samples, as one plain table and one "BENCH ..." line each.
# A cell without samples says why (from a MISSING line, else "no samples") and makes the
# report exit with status 3; a cell measured over the whole span (basis=span) says so.
#   awk -v resolutions="1920x1080 1280x1024" -v fractions="1.0 0.9 0.75 0.5 0.25 0.1" \
#       -v counts="1 3 10 20" [-v main=0] -f scripts/bench-report.awk samples.txt
# counts: the rows by object count; main=0 leaves out the table of the default and heaviest
# settings.

function field(key,    i, kv) {
    for (i = 2; i <= NF; i++) {
        split($i, kv, "=")
        if (kv[1] == key)
            return substr($i, length(key) + 2)
    }
    return ""
}

# Quantile q of the sorted values v[1..n], by linear interpolation between neighbours.
function quantile(v, n, q,    h, lo) {
    h = (n - 1) * q + 1
    lo = int(h)
    return lo >= n ? v[n] : v[lo] + (h - lo) * (v[lo + 1] - v[lo])
}

function sortValues(v, n,    i, j, x) {
    for (i = 2; i <= n; i++) {
        x = v[i]
        for (j = i - 1; j >= 1 && v[j] > x; j--)
            v[j + 1] = v[j]
        v[j + 1] = x
    }
}

# Decimals that give a median two or three significant digits; its quartiles take the same.
function decimalsFor(x) {
    if (x >= 100) return 0
    if (x >= 10) return 1
    if (x >= 0.1) return 2
    if (x >= 0.01) return 3
    return 4
}

# name|renderer|fraction|label; a row with an empty name is a heading.
function addRow(layout) { rows[++rowCount] = layout }

function defineRows(    f, i, r, renderer, where) {
    addRow("||-|Frames as shipped (production frame through the framework, no throttle)")
    addRow("frame_ms_wall|shipped|-|production frame, ms wall")
    addRow("frame_ms_cpu|shipped|-|production frame, ms processor")
    addRow("fullclear_ms_wall|shipped|-|full-clear frame, ms wall")
    addRow("floor_ms_wall|shipped|-|floor frame, ms wall")
    addRow("frame_vs_fullclear_cpu|shipped|-|frame / full-clear frame, processor")
    addRow("frame_vs_fullclear_wall|shipped|-|frame / full-clear frame, wall")
    addRow("fullclear_again_vs_fullclear_cpu|shipped|-|full-clear again / full-clear, proc.")
    addRow("frame_vs_colourclear_cpu|shipped|-|frame / colour-clear frame, processor")
    addRow("frame_vs_colourclear_wall|shipped|-|frame / colour-clear frame, wall")
    addRow("frame_vs_floor_cpu|shipped|-|frame / floor frame, processor")
    addRow("frame_vs_floor_wall|shipped|-|frame / floor frame, wall")
    addRow("||-|Passes (each object's rectangle; each object's display list)")
    addRow("bounds_vs_drawing|thread|-|bounds / drawing, processor, own thread")
    addRow("bounds_ms|thread|-|bounds pass, ms, own thread")
    addRow("drawing_ms|thread|-|drawing pass, ms, own thread")
    addRow("bounds_vs_drawing|shipped|-|bounds / drawing, wall, as shipped")
    addRow("||-|quellmara.scr /s against a minimal WGL program, as shipped")
    addRow("startup_vs_minimal|shipped|-|start-up to first frame / minimal")
    addRow("rss_vs_minimal|shipped|-|resident memory / minimal")
    addRow("startup_ms|shipped|-|start-up, ms")
    addRow("minimal_startup_ms|shipped|-|start-up of minimal program, ms")
    addRow("rss_mb|shipped|-|resident memory, MB")
    addRow("minimal_rss_mb|shipped|-|resident memory of minimal, MB")
    addRow("||-|Start-up by phase, ms (the saver's window in a program of its own)")
    addRow("imports_ms|shipped|-|process creation to main (libraries)")
    addRow("window_to_search_ms|shipped|-|main to the pixel-format search")
    addRow("search_ms|shipped|-|search (driver's start, samples' probe)")
    addRow("context_ms|shipped|-|pixel format set, context made")
    addRow("lists_ms|shipped|-|display lists")
    addRow("to_first_draw_ms|shipped|-|to the first frame's drawing")
    addRow("first_draw_ms|shipped|-|first frame drawn and finished")
    addRow("swap_and_rest_ms|shipped|-|its swap, the window shown")
    addRow("total_ms|shipped|-|total")
    addRow("warm_descriptions_ms|shipped|-|warm: every format described")
    addRow("warm_system_choice_ms|shipped|-|warm: the system's choice of a format")
    split("thread shipped", r, " ")
    settings = split(fractions, f, " ")
    for (renderer = 1; renderer <= 2; renderer++) {
        where = r[renderer] == "thread" ? "renderer on the saver's thread (LP_NUM_THREADS=0)" \
                                        : "as shipped (llvmpipe's worker threads)"
        addRow("||-|quellmara.scr /s throttle, " where)
        for (i = 1; i <= settings; i++)
            addRow("share_vs_setting|" r[renderer] "|" f[i] "|processor share / setting " f[i])
        for (i = 1; i <= settings; i++)
            addRow("fps|" r[renderer] "|" f[i] "|frames per second at " f[i])
    }
}

# The cell of one figure in the table by object count: median (quartiles), or "-"; adds its
# BENCH line.
function objectCell(name, res, settings,    key, n, k, v, median, q1, q3, d) {
    key = name "|shipped|-|" res "|" settings
    n = count[key] + 0
    if (n == 0)
        return "-"
    for (k = 1; k <= n; k++)
        v[k] = values[key, k]
    sortValues(v, n)
    median = quantile(v, n, 0.5)
    q1 = quantile(v, n, 0.25)
    q3 = quantile(v, n, 0.75)
    d = decimalsFor(median)
    machine[++lines] = sprintf("BENCH name=%s res=%s settings=%s renderer=shipped " \
        "fraction=- median=%.4g q1=%.4g q3=%.4g spread=%.4g n=%d", name, res, settings, \
        median, q1, q3, q3 - q1, n)
    return sprintf("%." d "f (%." d "f-%." d "f)", median, q1, q3)
}

# The frames by object count at the default detail: per count one row per figure, one column
# per resolution.
function printObjectTable(    c, i, f, n, nres, objects, res, figures, labels, nfigures) {
    n = split(counts, objects, " ")
    nres = split(resolutions, res, " ")
    nfigures = split("frame_vs_fullclear_cpu fullclear_again_vs_fullclear_cpu " \
                     "rectclear_vs_fullclear_cpu rect_area_share rect_count", figures, " ")
    split("frame / full-clear frame, processor|full-clear again / full-clear, proc.|" \
          "rectangle clears only / full-clear, proc.|rectangles' share of the buffer|" \
          "rectangles", labels, "|")
    printf "%-40s", "by object count, default detail"
    for (c = 1; c <= nres; c++)
        printf "%23s", res[c]
    printf "\n"
    for (i = 1; i <= n; i++) {
        printf "%s objects\n", objects[i]
        for (f = 1; f <= nfigures; f++) {
            printf "  %-38s", labels[f]
            for (c = 1; c <= nres; c++)
                printf "%23s", objectCell(figures[f], res[c], "objects" objects[i])
            printf "\n"
        }
    }
}

function sampleKey() {
    return field("name") "|" field("renderer") "|" field("fraction") "|" field("res") "|" \
           field("settings")
}

$1 == "SAMPLE" {
    key = sampleKey()
    values[key, ++count[key]] = field("value") + 0
    if (field("basis") == "span")
        wholeSpan[key] = 1
}

$1 == "MISSING" {
    missing[sampleKey()] = field("reason")
}

END {
    if (main == "0") {
        printObjectTable()
        for (i = 1; i <= lines; i++)
            print machine[i]
        exit
    }
    defineRows()
    columns = split(resolutions, res, " ")
    for (c = 1; c <= columns; c++) {
        column[2 * c - 1] = res[c] "|default"
        column[2 * c] = res[c] "|heaviest"
    }
    columns *= 2
    labelWidth = 40
    cellWidth = 23
    printf "%-" labelWidth "s", "median (quartiles)"
    for (c = 1; c <= columns; c++) {
        split(column[c], parts, "|")
        printf "%" cellWidth "s", parts[1] " " (parts[2] == "heaviest" ? "20x5" : "default")
    }
    printf "\n"
    lines = 0
    for (i = 1; i <= rowCount; i++) {
        split(rows[i], layout, "|")
        if (layout[1] == "") {
            printf "%s\n", layout[4]
            continue
        }
        printf "  %-" (labelWidth - 2) "s", layout[4]
        for (c = 1; c <= columns; c++) {
            key = layout[1] "|" layout[2] "|" layout[3] "|" column[c]
            n = count[key] + 0
            split(column[c], parts, "|")
            if (n == 0) {
                why = key in missing ? missing[key] : "no samples"
                gsub(/-/, " ", why)
                cell = "- (" why ")"
                empty[++emptyCount] = layout[4] ", " parts[1] " " parts[2] ": " why
            } else {
                delete v
                for (k = 1; k <= n; k++)
                    v[k] = values[key, k]
                sortValues(v, n)
                median = quantile(v, n, 0.5)
                q1 = quantile(v, n, 0.25)
                q3 = quantile(v, n, 0.75)
                d = decimalsFor(median)
                if (key in wholeSpan) {
                    cell = sprintf("%." d "f (whole span)", median)
                    spanCells++
                } else {
                    cell = sprintf("%." d "f (%." d "f-%." d "f)", median, q1, q3)
                }
                machine[++lines] = sprintf("BENCH name=%s res=%s settings=%s renderer=%s " \
                    "fraction=%s median=%.4g q1=%.4g q3=%.4g spread=%.4g n=%d%s", layout[1], \
                    parts[1], parts[2], layout[2], layout[3], median, q1, q3, q3 - q1, n, \
                    key in wholeSpan ? " basis=span" : "")
            }
            printf "%" cellWidth "s", cell
        }
        printf "\n"
    }
    if (spanCells > 0)
        print "(whole span): the saver's thread count changed in every interval, so the share is " \
              "its tick count over the whole measured span"
    if (emptyCount > 0)
        print "No samples (no frame: the saver drew none; too short: fewer than two trace lines " \
              "after the warm-up):"
    for (i = 1; i <= emptyCount; i++)
        print "  " empty[i]
    if (counts != "")
        printObjectTable()
    for (i = 1; i <= lines; i++)
        print machine[i]
    if (emptyCount > 0)
        exit 3
}
