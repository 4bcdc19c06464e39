// The two clocks the benchmark reads: wall time from the performance counter and the processor
// time of the whole process (every thread, the renderer's workers included).
#pragma once

#include <windows.h>

#include "glwindow/basic_gl_window.h"

// The framework's own precise clock, the one its throttle reads.
inline double wallSeconds() { return preciseMilliseconds() / 1000.0; }

// The throttle's own reading of the whole process. Wine counts process time in 10 ms steps:
// measure blocks of a second or more.
inline double processCpuSeconds() { return processorMilliseconds() / 1000.0; }

// Wall and processor seconds since construction.
class Stopwatch {
public:
    Stopwatch() : wall_(wallSeconds()), cpu_(processCpuSeconds()) {}
    double wall() const { return wallSeconds() - wall_; }
    double cpu() const { return processCpuSeconds() - cpu_; }

private:
    double wall_;
    double cpu_;
};
