// The two clocks the benchmark reads: wall time from the performance counter and the processor
// time of the whole process (every thread, the renderer's workers included).
#pragma once

#include <windows.h>

#include <cstdint>

#include "glwindow/basic_gl_window.h"

// The framework's own precise clock, the one its throttle reads.
inline double wallSeconds() { return preciseMilliseconds() / 1000.0; }

// Wine counts process time in 10 ms steps: measure blocks of a second or more.
inline double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    const auto hundredNs = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr double secondsPerUnit = 1e-7;
    return static_cast<double>(hundredNs(kernel) + hundredNs(user)) * secondsPerUnit;
}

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
