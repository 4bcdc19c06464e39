// The clock behind a window's frame time: seconds since a time base, read from the precise
// counter. The counter's source is replaceable, so that tests can run the clock through days of
// uptime and across the counter's wrap.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

// Where counter readings come from: a reading and the counts per second.
struct CounterSource {
    std::function<int64_t()> read;
    int64_t countsPerSecond;
};

// The system's performance counter (QueryPerformanceCounter and its frequency).
CounterSource performanceCounter();

// Seconds from the reading base to the reading now. The difference is taken in unsigned 64-bit
// arithmetic, so a wrap of the counter between the two still gives the true count; whole seconds
// and the remaining counts are converted apart, so no count is lost however long the uptime.
double secondsBetween(int64_t base, int64_t now, int64_t countsPerSecond);

// The performance counter's reading now, in milliseconds: for measuring from outside a window's
// frames (the tools, the tests). A window's frames read its own frame clock.
double preciseMilliseconds();

class FrameClock {
public:
    FrameClock(); // on the performance counter, its base now

    // A test's counter; the base restarts on it.
    void setSource(CounterSource source);
    // Frame time 0 lies now.
    void restart() { base_ = source_.read(); }
    // Seconds since the base, as a double: still resolves a microsecond after a century.
    double seconds() const {
        return secondsBetween(base_, source_.read(), source_.countsPerSecond);
    }
    int64_t base() const { return base_; }

private:
    CounterSource source_;
    int64_t base_;
};
