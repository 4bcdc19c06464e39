// The pace of a top-level window's frames: the wait after each frame that keeps drawing to the
// chosen share of the processor and every frame with its wait at least the minimum period, and,
// where the swap waits for the display's refresh, the number of refreshes each frame stays on
// screen, the same for every frame, which the driver holds by the swap interval.
#pragma once

#include <windows.h>

#include <array>

#include "glwindow/processor_budget.h"

// The processor-usage fraction a window starts with (bits 0x3F666666), and the one the throttle
// falls back to when a stored fraction means nothing.
constexpr float defaultCpuUsage = 0.9f;
// The smallest processor-usage fraction the configuration offers; the throttle counts any
// smaller positive one as this.
constexpr float smallestOfferedCpuUsage = 0.1f;

// The shortest period of a full-screen frame with its wait: a little under a 60 Hz display's
// refresh (16.67 ms), so that such a display shows every frame.
constexpr double minimumFramePeriodMs = 16.6;
// The refresh rate assumed where the system does not tell one.
constexpr int assumedRefreshRate = 60;
// The longest a swap may wait for the refresh: while it waits the saver reads no input, so a
// frame that must stay up longer is held by waits that input ends.
constexpr double longestSwapWaitMs = 100.0;

// A frame's duration as the throttle may use it: as measured when a real frame can take it,
// otherwise the minimum period, so that a frame across a jump of the clock waits as a short one.
double usableFrameMilliseconds(double milliseconds);

// The fraction the formulas use for a stored one: every fraction the configuration offers (0.1
// to 1) as it is; above 1 as 1; a smaller positive one as the smallest offered; zero, negative
// or not a number as the default.
double usableCpuUsage(float cpuUsage);

// The period a frame that drew for drawingMs asks for, its wait included: the drawing and the
// share's wait, drawingMs x (1 - share) / share rounded half up to whole milliseconds, so that
// drawing and waiting stand in the ratio share : (1 - share); never less than the minimum period.
double framePeriodMs(double drawingMs, float cpuUsage);
// The wait after a frame that started on time and drew for all of its frameMs.
DWORD throttleWait(double frameMs, float cpuUsage);

// The fewest refreshes of refreshMs that last the minimum frame period and in which a frame
// that draws for drawingMs takes no more than share of the time.
int refreshesFor(double drawingMs, double share, double refreshMs);

// One frame's times on the window's thread, in milliseconds of the frame clock.
struct FrameTimes {
    double startMs = 0.0;
    double swapStartMs = 0.0;
    double swapEndMs = 0.0;
    double endMs = 0.0;
};

class FramePacer {
public:
    // From here on the swap waits for a display that refreshes every refreshMs (0: it does not,
    // and waits alone pace the frames). Starts the account afresh.
    void start(double refreshMs);
    // The wait after a frame, given the process's processor time at its end: the rest of the
    // frame's period from when the frame was due (a wait that overran is not carried on into
    // the next), or longer where the process's processor time (every thread) runs beyond the
    // share.
    DWORD waitAfter(const FrameTimes& frame, float cpuUsage, double processorMs);
    // Where the swap waits for the refresh: the refreshes each frame stays on screen, and the
    // swap interval that holds them (fewer where they would make a swap wait too long).
    int refreshesPerFrame() const { return refreshes_; }
    int swapInterval() const;
    bool pacedByRefresh() const { return refreshMs_ > 0.0; }
    double refreshMs() const { return refreshMs_; }

private:
    void followDrawingTime(double drawingMs, double share);
    // Where the swap waits for the refresh: the refreshes decide the period, and the share and
    // the minimum period are kept by the choice of refreshes.
    double periodMs(double drawingMs, float cpuUsage) const;
    // The wait that brings the process's processor time back within its share (none at 1).
    double budgetWaitMs(const FrameTimes& frame, float cpuUsage, double processorMs);

    ProcessorBudget budget_;
    bool due_ = false; // a wait has set when the next frame is due
    double dueMs_ = 0.0;
    double refreshMs_ = 0.0;
    int refreshes_ = 1;
    // The drawing times of the last frames, so that one slow frame does not change the pace.
    std::array<double, 7> recentDrawingMs_ = {};
    size_t recentCount_ = 0;
};
