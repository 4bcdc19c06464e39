// The frame clock on the system's performance counter, and the exact conversion of counts.
#include "glwindow/frame_clock.h"

#include <windows.h>

CounterSource performanceCounter() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency); // never fails since Windows XP
    const auto read = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<int64_t>(now.QuadPart);
    };
    return CounterSource{read, static_cast<int64_t>(frequency.QuadPart)};
}

double secondsBetween(int64_t base, int64_t now, int64_t countsPerSecond) {
    const uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(base);
    // A frequency of zero or below counts as 1, so neither division can be by zero.
    const uint64_t perSecond = static_cast<uint64_t>(countsPerSecond > 0 ? countsPerSecond : 1);
    // At 10 counts a second, 25 counts give 2 whole seconds plus 5 / 10, so 2.5.
    return static_cast<double>(elapsed / perSecond) +
           static_cast<double>(elapsed % perSecond) / static_cast<double>(perSecond);
}

double preciseMilliseconds() {
    static const CounterSource counter = performanceCounter();
    return secondsBetween(0, counter.read(), counter.countsPerSecond) * 1000.0;
}

// base_ is read through source_, so source_ must stay declared first in the class: members are
// initialised in that order.
FrameClock::FrameClock() : source_(performanceCounter()), base_(source_.read()) {}

void FrameClock::setSource(CounterSource source) {
    source_ = std::move(source);
    // A base read from the old counter means nothing on the new one.
    restart();
}
