// The pace of a top-level window's frames on machines that Wine here cannot be: a display whose
// swap waits for its refresh, at 60 to 165 Hz, and a system timer whose waits end on a 15.6 ms
// tick. The window and its frames are real; the clocks, the swap, the wait and the display are
// simulated behind the window's own frame operations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/glwindow/recording_window.h"

namespace {

// ---- The rule --------------------------------------------------------------------------------

TEST(RefreshPacing, TheFewestRefreshesThatLastTheMinimumPeriodAndKeepTheShare) {
    struct Case {
        double drawingMs, share, refreshHz;
        int refreshes;
    };
    const Case cases[] = {
        {2, 1.0, 60, 1},  {2, 1.0, 75, 2},   {2, 1.0, 120, 2},   {2, 1.0, 144, 3},
        {2, 1.0, 165, 3}, {2, 1.0, 240, 4},  {8, 0.5, 60, 1},    {8, 0.5, 120, 2},
        {8, 0.25, 60, 2}, {8, 0.25, 144, 5}, {15, 0.25, 60, 4},  {15, 0.25, 165, 10},
        {15, 0.9, 60, 1}, {15, 0.9, 120, 2}, {17, 1.0, 60, 2},   {100, 0.1, 60, 60},
        {0, 0.1, 60, 1},  {15, 0.5, 165, 5}, {16.7, 1.0, 60, 2}, {16.6, 1.0, 60, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refreshesFor(c.drawingMs, c.share, 1000.0 / c.refreshHz), c.refreshes)
            << c.drawingMs << " ms at " << c.share << ", " << c.refreshHz << " Hz";
    // A stored share is a float, a hair below its decimal.
    EXPECT_EQ(refreshesFor(15.0, 0.9f, 1000.0 / 60), 1);
}

// The pace follows the drawing time of most of the last frames: one slow frame does not change
// it, a lasting change does at once when it needs more refreshes, and a drawing time near the
// boundary between two paces does not switch between them.
TEST(RefreshPacing, FollowsTheDrawingTimeWithoutSwitchingBackAndForth) {
    const double refreshMs = 1000.0 / 60;
    FramePacer pacer;
    pacer.start(refreshMs);
    double now = 0.0;
    const auto frame = [&](double drawingMs) {
        FrameTimes t;
        t.startMs = now;
        t.swapStartMs = now + drawingMs;
        now = (std::floor(t.swapStartMs / refreshMs) + 1) * refreshMs; // the swap waits
        t.swapEndMs = t.endMs = now;
        now += pacer.waitAfter(t, 0.5f, 0.0);
        return pacer.refreshesPerFrame();
    };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(frame(4.0), 1);
    EXPECT_EQ(frame(40.0), 1) << "one slow frame";
    EXPECT_EQ(frame(4.0), 1);
    std::vector<int> paces;
    for (int i = 0; i < 8; ++i)
        paces.push_back(frame(12.0)); // needs two refreshes at half the processor
    EXPECT_EQ(paces.front(), 1) << "not yet most of the last frames";
    EXPECT_EQ(std::vector<int>(paces.begin() + 4, paces.end()), std::vector<int>(4, 2));
    // Around the boundary (8.33 ms at 0.5): never back to one refresh while close to it.
    for (double drawing : {8.0, 8.5, 8.2, 8.4, 8.1, 8.6, 8.0, 8.3, 8.2, 8.5, 8.1, 8.0})
        EXPECT_EQ(frame(drawing), 2) << drawing;
    for (int i = 0; i < 6; ++i)
        frame(4.0);
    EXPECT_EQ(frame(4.0), 1) << "well within one refresh again";
}

// ---- Frames on simulated machines -------------------------------------------------------------

// A machine behind a real window: a display that refreshes refreshHz times a second (0: the
// driver offers no swap control, and its swap waits for nothing), drawing that takes drawingMs
// of the window's thread, and a system timer that ends waits on its tick unless the finest
// period was asked for.
struct Machine {
    double refreshHz = 60;
    double drawingMs = 2;
    double tickMs = 15.625;      // without the finest period
    bool grantsFineTimer = true; // timeBeginPeriod(1) succeeds

    double nowMs = 1000.0;
    double processorMs = 0.0;
    int interval = 1;
    bool fineTimer = false;
    int fineTimerRequests = 0; // asked and not given back
    long lastRefresh = -1;
    std::vector<long> shownAtRefresh; // the refresh at which each frame reached the screen
    std::vector<double> frameEndMs;

    double refreshMs() const { return 1000.0 / refreshHz; }

    void swap() {
        if (refreshHz > 0 && interval > 0) {
            // The next refresh, and at least the interval after the last frame's.
            long refresh = static_cast<long>(std::floor(nowMs / refreshMs())) + 1;
            if (lastRefresh >= 0)
                refresh = std::max(refresh, lastRefresh + interval);
            nowMs = refresh * refreshMs();
            lastRefresh = refresh;
            shownAtRefresh.push_back(refresh);
        }
        frameEndMs.push_back(nowMs);
    }

    void wait(DWORD ms) {
        if (ms == 0)
            return; // no wait at all
        const double tick = fineTimer ? 1.0 : tickMs;
        nowMs = std::ceil((nowMs + ms) / tick) * tick;
    }

    FrameSystem system() {
        FrameSystem s = systemFrameSystem();
        s.swapBuffers = [this](HDC) { swap(); };
        s.waitForInput = [this](DWORD ms) { wait(ms); };
        s.processorMilliseconds = [this] { return processorMs; };
        s.refreshRate = [this](HDC) { return static_cast<int>(refreshHz); };
        s.swapMethod = [](HDC, int) { return wglSwapCopy; };
        s.swapInterval = [this] { return refreshHz > 0 ? interval : -1; };
        s.setSwapInterval = [this](int n) {
            if (refreshHz <= 0)
                return false;
            interval = n;
            return true;
        };
        s.beginFineTimer = [this] {
            if (!grantsFineTimer)
                return false;
            fineTimer = true;
            ++fineTimerRequests;
            return true;
        };
        s.endFineTimer = [this] {
            fineTimer = false;
            --fineTimerRequests;
        };
        return s;
    }
};

// A top-level window of the frames' own class, not shown: a shown one takes Wine two seconds
// to destroy without a window manager.
HWND hiddenWindow(RecordingWindow& object) {
    return object.createWindow(0, "pace", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                               GetModuleHandleA(nullptr), 0);
}

struct PaceSeen {
    double framesPerSecond = 0.0;
    double share = 0.0; // processor time over wall time
    int frames = 0;
    int otherRefreshes = 0; // frames shown for another number of refreshes than `refreshes`
};

// Runs the machine's frames through the window's own frame loop: warm-up frames, then the
// measured ones.
PaceSeen runFrames(Machine& machine, float share, int refreshes, int measuredFrames = 600) {
    constexpr int warmUpFrames = 60;
    RecordingWindow object;
    object.setFrameSystem(machine.system());
    object.setCounterSource(
        {[&machine] { return static_cast<int64_t>(std::llround(machine.nowMs * 10000.0)); },
         10000000});
    object.setCpuUsage(share);
    object.onDraw = [&machine](DirtyRegion&) {
        machine.nowMs += machine.drawingMs;
        machine.processorMs += machine.drawingMs;
    };
    HWND window = hiddenWindow(object);
    PaceSeen seen;
    if (window == nullptr) {
        ADD_FAILURE() << "no window";
        return seen;
    }
    for (int i = 0; i < warmUpFrames; ++i)
        object.renderFrame(window);
    const double startMs = machine.nowMs, startProcessor = machine.processorMs;
    const size_t firstShown = machine.shownAtRefresh.size();
    for (int i = 0; i < measuredFrames; ++i)
        object.renderFrame(window);
    seen.frames = measuredFrames;
    seen.framesPerSecond = measuredFrames * 1000.0 / (machine.nowMs - startMs);
    seen.share = (machine.processorMs - startProcessor) / (machine.nowMs - startMs);
    for (size_t i = firstShown + 1; i < machine.shownAtRefresh.size(); ++i)
        if (machine.shownAtRefresh[i] - machine.shownAtRefresh[i - 1] != refreshes)
            ++seen.otherRefreshes;
    object.onDraw = nullptr;
    DestroyWindow(window);
    takeQuitMessage();
    return seen;
}

// Every frame stays on screen for the same number of refreshes: the fewest that last the
// minimum frame period (16.6 ms) and keep the processor share.
TEST(FramePacing, EveryFrameStaysOnScreenForTheSameWholeNumberOfRefreshes) {
    for (double hz : {60.0, 75.0, 120.0, 144.0, 165.0})
        for (double drawing : {2.0, 8.0, 15.0})
            for (double share : {0.25, 0.5, 0.9, 1.0}) {
                const std::string cell = std::to_string(static_cast<int>(hz)) + " Hz, " +
                                         std::to_string(drawing) + " ms at " +
                                         std::to_string(share);
                SCOPED_TRACE(cell);
                const double refreshMs = 1000.0 / hz;
                int n = 1; // the aim, worked out here in decimals
                while (n * refreshMs < minimumFramePeriodMs || drawing > share * n * refreshMs)
                    ++n;
                Machine machine;
                machine.refreshHz = hz;
                machine.drawingMs = drawing;
                const PaceSeen seen = runFrames(machine, static_cast<float>(share), n);
                EXPECT_NEAR(seen.framesPerSecond, hz / n, 0.01 * hz / n);
                EXPECT_LE(seen.otherRefreshes, seen.frames / 100);
                EXPECT_LE(seen.share, 1.1 * share);
            }
}

// Where waits alone pace the frames (no swap control), a timer that ends waits on its 15.6 ms
// tick would stretch the minimum period to two ticks; the window asks for the finest period.
TEST(FramePacing, TheMinimumPeriodHoldsOnACoarseSystemTimer) {
    for (double share : {1.0, 0.5, 0.25}) {
        SCOPED_TRACE(share);
        Machine machine;
        machine.refreshHz = 0;
        machine.drawingMs = 2;
        const PaceSeen seen = runFrames(machine, static_cast<float>(share), 1);
        EXPECT_GE(seen.framesPerSecond, 55.0);
        EXPECT_LE(seen.framesPerSecond, 1000.0 / minimumFramePeriodMs + 0.01);
        EXPECT_LE(seen.share, 1.1 * share);

        Machine refusing = machine; // the same machine where the finest period is refused
        refusing.grantsFineTimer = false;
        EXPECT_LT(runFrames(refusing, static_cast<float>(share), 1).framesPerSecond, 40.0)
            << "the simulated timer is as coarse as Windows' own";
    }
}

// A swap that waits for the refresh blocks input; past the longest such wait, waits that input
// ends hold the frame, and the share still holds.
TEST(FramePacing, ASlowPaceIsHeldByWaitsThatInputEnds) {
    Machine machine;
    machine.refreshHz = 60;
    machine.drawingMs = 30;
    const int n = 18; // 30 ms at a tenth of the processor: 300 ms, 18 refreshes
    const PaceSeen seen = runFrames(machine, 0.1f, n, 100);
    EXPECT_LE(machine.interval * 1000.0 / 60, longestSwapWaitMs);
    EXPECT_LE(seen.share, 0.11);
    EXPECT_GE(seen.framesPerSecond, 60.0 / (n + 1) * 0.99);
}

// The finest timer period is asked for while a window's context lives, for a top-level window
// and a preview child alike, and given back when the window goes or its creation fails.
TEST(FramePacing, TheFineTimerIsHeldWhileAWindowsContextLives) {
    Machine machine;
    RecordingWindow parentObject;
    parentObject.setFrameSystem(machine.system());
    HWND parent = hiddenWindow(parentObject);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(machine.fineTimerRequests, 1);
    EXPECT_TRUE(machine.fineTimer);

    RecordingWindow child;
    child.setFrameSystem(machine.system());
    ASSERT_NE(createTestWindow(child, 40, 30, parent), nullptr);
    EXPECT_EQ(machine.fineTimerRequests, 2);
    DestroyWindow(parent); // and its child with it
    takeQuitMessage();
    EXPECT_EQ(machine.fineTimerRequests, 0);

    RecordingWindow failing;
    failing.initResult = false;
    failing.setFrameSystem(machine.system());
    EXPECT_EQ(hiddenWindow(failing), nullptr);
    EXPECT_EQ(machine.fineTimerRequests, 0) << "a failed creation gives it back";
    takeQuitMessage();
}

// Vertical sync is asked for the top-level window only, and the window's own interval given
// back at its end; a preview child's swaps never wait for the display.
TEST(FramePacing, VerticalSyncIsAskedForTheTopLevelWindowAndGivenBack) {
    Machine machine;
    machine.interval = 0; // the driver's default: no vertical sync
    RecordingWindow object;
    object.setFrameSystem(machine.system());
    HWND window = hiddenWindow(object);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(object.pacedByRefresh());
    EXPECT_EQ(machine.interval, 1);

    RecordingWindow child;
    Machine childMachine;
    childMachine.interval = 0;
    child.setFrameSystem(childMachine.system());
    ASSERT_NE(createTestWindow(child, 40, 30, window), nullptr);
    EXPECT_FALSE(child.pacedByRefresh());
    EXPECT_EQ(childMachine.interval, 0);

    DestroyWindow(window);
    takeQuitMessage();
    EXPECT_EQ(machine.interval, 0) << "the window's own interval, given back";

    Machine noSwapControl;
    noSwapControl.refreshHz = 0;
    RecordingWindow unsynced;
    unsynced.setFrameSystem(noSwapControl.system());
    HWND plain = hiddenWindow(unsynced);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(unsynced.pacedByRefresh());
    DestroyWindow(plain);
    takeQuitMessage();
}

} // namespace
