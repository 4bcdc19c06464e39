#include "glwindow/frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "scene/frame_interval.h"

namespace {

// The longest wait the formulas may give: its conversion to a signed 32-bit count stays
// defined, and the wait never reaches INFINITE. Input still ends it at once.
constexpr double longestWaitMs = 2147483647.0;
// A stored share is a float: 0.9f lies a hair below 0.9, which must not cost a 60 Hz display
// every second refresh for a frame that draws for exactly 0.9 of one.
constexpr double shareRounding = 1e-6;
// The pace slows at once when the drawing needs it, and quickens again only when the drawing
// would fit the shorter pace with this much to spare, so that a drawing time near the boundary
// does not switch between two paces.
constexpr double quickeningHeadroom = 1.1;

double nonNegative(double ms) { return std::isnan(ms) ? 0.0 : std::fmax(ms, 0.0); }

// Whole milliseconds, rounded up so that a frame with its wait never ends early (but not for
// the last bits of a double: 16.6 - 3.6 is a hair over 13).
DWORD roundedWait(double ms) {
    return static_cast<DWORD>(std::fmin(std::ceil(nonNegative(ms) - 1e-9), longestWaitMs));
}

} // namespace

double usableFrameMilliseconds(double milliseconds) {
    return isRealFrameInterval(milliseconds / 1000.0) ? milliseconds : minimumFramePeriodMs;
}

double usableCpuUsage(float cpuUsage) {
    // 1.4e-45, say, would make every frame wait for days; only a hand-edited value holds one.
    if (std::isnan(cpuUsage) || cpuUsage <= 0.0f)
        return defaultCpuUsage;
    if (cpuUsage > 1.0f)
        return 1.0;
    return std::fmax(static_cast<double>(cpuUsage), static_cast<double>(smallestOfferedCpuUsage));
}

double framePeriodMs(double drawingMs, float cpuUsage) {
    const double x = usableCpuUsage(cpuUsage);
    const double drawing = nonNegative(drawingMs);
    const double extra = std::trunc(std::fmin(drawing * (1.0 - x) / x + 0.5, longestWaitMs));
    return std::fmax(drawing + extra, minimumFramePeriodMs);
}

DWORD throttleWait(double frameMs, float cpuUsage) {
    return roundedWait(framePeriodMs(frameMs, cpuUsage) - nonNegative(frameMs));
}

int refreshesFor(double drawingMs, double share, double refreshMs) {
    const double needed = std::fmax(minimumFramePeriodMs, nonNegative(drawingMs) / share);
    const double refreshes = std::ceil(needed / refreshMs * (1.0 - shareRounding));
    return static_cast<int>(std::fmin(std::fmax(refreshes, 1.0), longestWaitMs));
}

void FramePacer::start(double refreshMs) {
    refreshMs_ = nonNegative(refreshMs);
    refreshes_ = 1;
    recentCount_ = 0;
    due_ = false;
    budget_.reset();
}

int FramePacer::swapInterval() const {
    if (!pacedByRefresh())
        return 1;
    const int longest = std::max(1, static_cast<int>(longestSwapWaitMs / refreshMs_));
    return std::min(refreshes_, longest);
}

DWORD FramePacer::waitAfter(const FrameTimes& frame, float cpuUsage, double processorMs) {
    // A frame across a jump of the clock (a machine waking from sleep) waits as a short one.
    const double elapsed = usableFrameMilliseconds(frame.endMs - frame.startMs);
    if (!pacedByRefresh())
        return std::max(throttleWait(elapsed, cpuUsage),
                        roundedWait(budgetWaitMs(frame, cpuUsage, processorMs)));
    // The swap's wait for the display is no drawing.
    const double drawing =
        std::fmax(elapsed - nonNegative(frame.swapEndMs - frame.swapStartMs), 0.0);
    followDrawingTime(drawing, usableCpuUsage(cpuUsage));
    // A frame that started after it was due (a wait ends on the timer's tick, not before) has
    // its period from when it was due: the swap ends on the refresh whenever the frame started,
    // so an overrun counted from the start would be waited again at the next frame, and add up
    // until a frame misses its refresh. A frame that input started early has its period from
    // its own start.
    const bool late = due_ && isRealFrameInterval((frame.startMs - dueMs_) / 1000.0);
    const double periodStart = late ? dueMs_ : frame.startMs;
    const double periodEnd = periodStart + periodMs(drawing, cpuUsage);
    const double wait = std::fmax(std::fmax(periodEnd - (frame.startMs + elapsed),
                                            budgetWaitMs(frame, cpuUsage, processorMs)),
                                  0.0);
    due_ = true;
    dueMs_ = frame.endMs + wait;
    // To the nearest millisecond: the swap interval holds the period, and a wait rounded up
    // from a hair over nothing can make a frame miss its refresh; what a wait gains or loses,
    // the next frame's due time takes back.
    return static_cast<DWORD>(std::fmin(std::round(wait), longestWaitMs));
}

double FramePacer::budgetWaitMs(const FrameTimes& frame, float cpuUsage, double processorMs) {
    const double share = usableCpuUsage(cpuUsage);
    if (share >= 1.0) { // "take all": only the minimum period bounds the frame rate
        budget_.reset();
        return 0.0;
    }
    return budget_.waitAfterFrame({frame.endMs, processorMs}, share);
}

double FramePacer::periodMs(double drawingMs, float cpuUsage) const {
    // The share's exact period, not rounded to whole milliseconds, and never beyond the
    // refreshes chosen for it: a longer one would fall behind the display frame by frame.
    const double exact = std::fmax(drawingMs / usableCpuUsage(cpuUsage), minimumFramePeriodMs);
    return std::fmin(exact, refreshes_ * refreshMs_);
}

void FramePacer::followDrawingTime(double drawingMs, double share) {
    recentDrawingMs_[recentCount_ % recentDrawingMs_.size()] = drawingMs;
    ++recentCount_;
    const size_t count = std::min(recentCount_, recentDrawingMs_.size());
    auto sorted = recentDrawingMs_;
    std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);
    const double typical = sorted[count / 2];
    const int needed = refreshesFor(typical, share, refreshMs_);
    const int roomy = refreshesFor(typical * quickeningHeadroom, share, refreshMs_);
    if (needed > refreshes_)
        refreshes_ = needed;
    else if (roomy < refreshes_)
        refreshes_ = roomy;
}
