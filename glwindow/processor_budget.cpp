// The throttle's account of the process's processor time against its share of one processor.
#include "glwindow/processor_budget.h"

#include <windows.h>

#include <cmath>
#include <cstdint>

namespace {

// Unspent allowance the account keeps, in processor time: a little more than one step of the
// coarsest process clock (15.6 ms on Windows), so that a step of the clock never reads as an
// overspend; more would let the process run over its share in bursts at low settings.
constexpr double keptAllowanceMs = 20.0;
constexpr double fileTimeUnitsPerMs = 10000.0; // FILETIME counts 100 ns units

} // namespace

double ProcessorBudget::waitAfterFrame(const ProcessClocks& now, double share) {
    if (!started_) {
        started_ = true;
        last_ = now;
        overspentMs_ = -keptAllowanceMs;
        return 0.0;
    }
    // Neither clock may run backwards: a wall clock set back counts as no time passed, and a
    // failed processor reading (0) as nothing used, so the next good reading charges the gap.
    const double passedMs = std::fmax(now.wallMs - last_.wallMs, 0.0);
    const double usedMs = std::fmax(now.processorMs - last_.processorMs, 0.0);
    last_.wallMs = now.wallMs;
    last_.processorMs = std::fmax(now.processorMs, last_.processorMs);
    overspentMs_ = std::fmax(overspentMs_ + usedMs - share * passedMs, -keptAllowanceMs);
    // While waiting the process earns share per millisecond: this wait pays the overspend back.
    return overspentMs_ > 0.0 ? overspentMs_ / share : 0.0;
}

double processorMilliseconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    const auto units = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(units(kernel) + units(user)) / fileTimeUnitsPerMs;
}
