// The two clocks the benchmark reads: wall time from the performance counter and the processor
// time of the whole process (every thread, the renderer's workers included).
#pragma once

#include <windows.h>

#include "glwindow/basic_gl_window.h"

// The framework's own precise clock, the one its throttle reads.
inline double wallSeconds() { return preciseMilliseconds() / 1000.0; }

// The processor seconds of every thread of this process. Wine counts process time in 10 ms
// steps, as much as a short block of frames takes; so where the environment names the process's
// Unix id (QUELLMARA_UNIX_PID, under Wine on Linux) this adds up the kernel's own count of each
// thread's run time in nanoseconds instead; elsewhere it is the throttle's own reading. The
// edge says which end of a span a reading is for.
enum class SpanEdge { Start, End };
double processCpuSeconds(SpanEdge edge = SpanEdge::End);
// Which of the two processCpuSeconds reads, for the record.
const char* processClockName();

// Wall and processor seconds since construction. The processor is read first at the start and
// last at the end (read wall() before cpu()), so that its reading stays out of the wall span.
class Stopwatch {
public:
    Stopwatch() : cpu_(processCpuSeconds(SpanEdge::Start)), wall_(wallSeconds()) {}
    double wall() const { return wallSeconds() - wall_; }
    double cpu() const { return processCpuSeconds() - cpu_; }

private:
    double cpu_;
    double wall_;
};
