// Frames on real windows: which region each frame uses, what it clears, the swap hints it
// announces, the frame time and the throttle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/glwindow/recording_window.h"
#include "tests/support/desktop_input.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/pixels.h"

namespace {

// ---- Pure parts ------------------------------------------------------------------------------

TEST(Throttle, WaitsForTheChosenShareAndAtLeastTheMinimumPeriod) {
    struct Case {
        float usage;
        DWORD frameMs, wait;
    };
    const Case cases[] = {
        {0.9f, 10, 7},
        {0.9f, 30, 3},
        {0.9f, 100, 11},
        {0.5f, 5, 12},
        {0.5f, 10, 10},
        {0.1f, 1, 16},
        {0.1f, 10, 90},
        {1.0f, 0, 17},
        {1.0f, 10, 7},
        {1.0f, 17, 0},
        {1.0f, 40, 0},
        {0.9f, 0, 17},
        {0.1f, 0, 17},
        {0.25f, 8, 24},
        {0.75f, 60, 20},
        // Slow frames of a software renderer wait as long as the share demands.
        {0.1f, 112, 1008},
        {0.1f, 2000, 18000},
        {0.25f, 334, 1002},
        {0.5f, 1001, 1001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(throttleWait(c.frameMs, c.usage), c.wait) << c.usage << " " << c.frameMs;
}

// A frame across a jump of the clock (the machine slept, the clock was set) waits as a frame of
// the minimum period would; every frame a real one can take keeps its own wait.
TEST(Throttle, AFrameAcrossAClockJumpWaitsAsAShortOne) {
    const double threeDaysMs = 3 * 86400e3;
    const double notANumber = std::nan("");
    for (float usage : {1.0f, 0.9f, 0.5f, 0.1f}) {
        const DWORD shortFrameWait = throttleWait(minimumFramePeriodMs, usage);
        for (double measured : {threeDaysMs, 60001.0, -5.0, notANumber})
            EXPECT_EQ(throttleWait(usableFrameMilliseconds(measured), usage), shortFrameWait)
                << usage << " " << measured;
        for (double measured : {0.0, 12.5, 20000.0, 60000.0})
            EXPECT_EQ(throttleWait(usableFrameMilliseconds(measured), usage),
                      throttleWait(measured, usage))
                << usage << " " << measured;
    }
    EXPECT_EQ(throttleWait(usableFrameMilliseconds(threeDaysMs), 0.9f), 2u)
        << "not the eight hours the three days' share would give";
}

// Frames are timed on a precise clock: a fraction of a millisecond counts toward the share, and
// the wait up to the minimum period is rounded up, so no frame is shorter than 16.6 ms.
TEST(Throttle, FractionsOfAMillisecondCount) {
    struct Case {
        float usage;
        double frameMs;
        DWORD wait;
    };
    const Case cases[] = {
        {1.0f, 3.6, 13},  {1.0f, 16.5, 1}, {0.5f, 5.5, 12},   {0.1f, 2.6, 23},
        {0.25f, 0.7, 16}, {0.9f, 16.2, 2}, {0.75f, 30.9, 10}, {1.0f, 16.6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(throttleWait(c.frameMs, c.usage), c.wait) << c.usage << " " << c.frameMs;
    for (double frame = 0.0; frame < 17.0; frame += 0.37)
        EXPECT_GE(frame + throttleWait(frame, 1.0f), minimumFramePeriodMs) << frame;
}

TEST(Throttle, AHandEditedFractionGivesADefinedWait) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiniest = std::numeric_limits<float>::denorm_min(); // 1.4e-45, a DWORD of 1
    struct Case {
        float usage;
        DWORD frameMs, wait;
    };
    const Case cases[] = {
        {nan, 10, 7},                     // as the default 0.9
        {0.0f, 10, 7},                    // as the default
        {-3.0f, 30, 3},                   // as the default
        {inf, 10, 7},                     // as 1.0
        {5.0f, 40, 0},                    // as 1.0
        {1e-30f, 10, 90},                 // as the smallest offered share, 0.1
        {tiniest, 10, 90},                // as 0.1
        {0.001f, 500, 4500},              // as 0.1
        {0.1f, 0xFFFFFFFFu, 0x7FFFFFFFu}, // the longest wait that converts; never INFINITE
    };
    for (const Case& c : cases)
        EXPECT_EQ(throttleWait(c.frameMs, c.usage), c.wait) << c.usage << " " << c.frameMs;
}

// A run of frames on simulated clocks: each frame takes frameMs of wall time on the window's
// thread and uses processorMs of the whole process's processor time (more than frameMs where
// the driver draws on threads of its own); then the frame's wait passes, using none.
enum class ProcessClock {
    Exact,
    TenMsSteps, // as Wine counts process time
    Stuck,      // a clock that never moves
};

// One frame of frameMs that starts at wall, through the pacer of a window whose swap does not
// wait for the display; wall ends where the frame's wait does.
DWORD paceFrame(FramePacer& pacer, double& wall, double frameMs, float usage, double processor) {
    FrameTimes t;
    t.startMs = t.swapStartMs = wall;
    wall += frameMs;
    t.swapEndMs = t.endMs = wall;
    const DWORD wait = pacer.waitAfter(t, usage, processor);
    wall += wait;
    return wait;
}

struct SimulatedRun {
    std::vector<DWORD> waits;
    double share = 0.0; // processor time over wall time in the second half of the run
};

SimulatedRun simulateFrames(float usage, double frameMs, double processorMs, ProcessClock clock) {
    constexpr int frames = 400;
    FramePacer pacer;
    double wall = 5000.0, processor = 1234.0, halfWall = 0.0, halfProcessor = 0.0;
    SimulatedRun run;
    for (int i = 0; i < frames; ++i) {
        if (i == frames / 2) {
            halfWall = wall;
            halfProcessor = processor;
        }
        processor += processorMs;
        double reading = processor;
        if (clock == ProcessClock::TenMsSteps)
            reading = 10.0 * std::floor(processor / 10.0);
        else if (clock == ProcessClock::Stuck)
            reading = 1234.0;
        run.waits.push_back(paceFrame(pacer, wall, frameMs, usage, reading));
    }
    run.share = (processor - halfProcessor) / (wall - halfWall);
    return run;
}

// The wait is the larger of the formula's and what holds the whole process's share: a
// single-threaded frame (its processor time at most its wall time) waits as the formula says,
// whatever the clock; frames whose drawing runs on several threads wait until the process is
// back within its share, also on a clock much coarser than a frame. (A thread busy for all of
// its frame's wall time can run over the share by the formula's rounding, a fraction of a
// millisecond a frame; the account takes that back after a while, so those cases use a little
// less processor time than wall time, as a thread that also waits for the display does.)
TEST(Throttle, HoldsTheProcessShareWhereDrawingRunsOnSeveralThreads) {
    enum Expect { TodaysWaits, ShareHeld };
    struct Case {
        const char* name;
        float usage;
        double frameMs, processorMs;
        ProcessClock clock;
        Expect expect;
        double heldShare; // for ShareHeld
    };
    const ProcessClock exact = ProcessClock::Exact, steps = ProcessClock::TenMsSteps;
    const Case cases[] = {
        {"single-threaded", 0.5f, 10, 10, exact, TodaysWaits, 0},
        {"single-threaded", 0.25f, 8, 8, exact, TodaysWaits, 0},
        {"single-threaded", 0.1f, 30, 30, exact, TodaysWaits, 0},
        {"single-threaded, formula rounds down", 0.9f, 30, 29.5, exact, TodaysWaits, 0},
        {"single-threaded, minimum period", 0.75f, 3, 3, exact, TodaysWaits, 0},
        {"single-threaded, waiting on the display", 0.1f, 12.5, 9, exact, TodaysWaits, 0},
        {"single-threaded, coarse clock", 0.25f, 8, 8, steps, TodaysWaits, 0},
        {"single-threaded, coarse clock", 0.1f, 3, 3, steps, TodaysWaits, 0},
        {"single-threaded, coarse clock", 0.5f, 25.3, 25.0, steps, TodaysWaits, 0},
        {"four times parallel", 0.5f, 10, 40, exact, ShareHeld, 0.5},
        {"four times parallel", 0.25f, 8, 32, exact, ShareHeld, 0.25},
        {"four times parallel", 0.1f, 20, 80, exact, ShareHeld, 0.1},
        {"four times parallel", 0.9f, 14.6, 58.4, exact, ShareHeld, 0.9},
        {"four times parallel, coarse clock", 0.25f, 2, 8, steps, ShareHeld, 0.25},
        {"four times parallel, coarse clock", 0.1f, 3, 12, steps, ShareHeld, 0.1},
        {"four times parallel, coarse clock", 0.75f, 12.6, 50.4, steps, ShareHeld, 0.75},
        {"three times parallel, light frames", 0.25f, 2, 6.8, steps, ShareHeld, 0.25},
        {"parallel, minimum period decides", 0.5f, 2, 6, exact, TodaysWaits, 0},
        {"parallel, clock that does not move", 0.25f, 8, 32, ProcessClock::Stuck, TodaysWaits, 0},
        {"parallel, take all", 1.0f, 10, 40, exact, TodaysWaits, 0},
        {"parallel, stored share below the smallest offered", 0.001f, 10, 40, exact, ShareHeld,
         static_cast<double>(0.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.usage));
        const SimulatedRun run = simulateFrames(c.usage, c.frameMs, c.processorMs, c.clock);
        const DWORD todays = throttleWait(c.frameMs, c.usage);
        if (c.expect == TodaysWaits) {
            EXPECT_EQ(std::count(run.waits.begin(), run.waits.end(), todays),
                      static_cast<long>(run.waits.size()))
                << "today's wait " << todays;
        } else {
            EXPECT_NEAR(run.share, c.heldShare, 0.01 * c.heldShare);
        }
    }
}

// An overspend beyond the allowance kept is waited off at the share's rate: at a tenth of the
// processor, 29 ms over take 290 ms; a wall clock set back earns no allowance.
TEST(ProcessorBudget, AnOverspendIsWaitedOffAtTheSharesRate) {
    struct Case {
        double share, overspendMs, wallStepMs, waitMs;
    };
    const Case cases[] = {
        {0.1, 29.0, 0.0, 290.0}, {0.5, 10.0, 0.0, 20.0},      {0.25, 5.0, 0.0, 20.0},
        {0.9, 9.0, 0.0, 10.0},   {0.1, 29.0, -1000.0, 290.0}, // the clock set back
        {0.5, 10.0, 40.0, 0.0}, // 40 ms passed earn 20 ms, more than the overspend
    };
    for (const Case& c : cases) {
        ProcessorBudget budget;
        EXPECT_EQ(budget.waitAfterFrame({5000.0, 100.0}, c.share), 0.0) << "the start";
        // What the account keeps of unspent allowance at its start, then the overspend.
        const double used = 20.0 + c.overspendMs;
        EXPECT_NEAR(budget.waitAfterFrame({5000.0 + c.wallStepMs, 100.0 + used}, c.share), c.waitMs,
                    1e-9)
            << c.share << " " << c.overspendMs << " " << c.wallStepMs;
    }
}

// However long the frames were light, heavy ones are held to the share from the first: what the
// account kept of the light frames' allowance is a little more than one clock step.
TEST(ProcessorBudget, HeavyFramesAfterLongLightOnesAreHeldFromTheFirst) {
    constexpr float share = 0.25f;
    FramePacer pacer;
    double wall = 0.0, processor = 0.0;
    while (wall < 10 * 60000.0) { // ten minutes of light frames
        processor += 0.5;
        paceFrame(pacer, wall, 2.0, share, processor);
    }
    const double heavyWall = wall, heavyProcessor = processor;
    double mostOver = 0.0;
    for (int i = 0; i < 1000; ++i) { // four threads drawing
        processor += 32.0;
        paceFrame(pacer, wall, 8.0, share, processor);
        mostOver = std::max(mostOver, (processor - heavyProcessor) - share * (wall - heavyWall));
    }
    // The allowance kept (20 ms) and one frame's overspend before its wait pays it back.
    EXPECT_LE(mostOver, 20.0 + 32.0);
    EXPECT_NEAR((processor - heavyProcessor) / (wall - heavyWall), share, 0.01);
}

// The process's processor time counts what its threads spend in the kernel as well: a frame
// whose driver works in the kernel is charged for it.
TEST(ProcessorBudget, TheProcessClockCountsKernelTime) {
    const auto threadMs = [](bool kernelOnly) {
        FILETIME created, exited, kernel, user;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
        const auto ms = [](const FILETIME& t) {
            return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
        };
        return kernelOnly ? ms(kernel) : ms(kernel) + ms(user);
    };
    const double processStart = processorMilliseconds();
    const double threadStart = threadMs(false), kernelStart = threadMs(true);
    const double wallStart = preciseMilliseconds();
    constexpr SIZE_T bytes = 8 << 20;
    while (preciseMilliseconds() - wallStart < 400.0) {
        // Fresh pages, each touched once: the kernel maps and zeroes them.
        auto* block = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(block, nullptr);
        for (SIZE_T at = 0; at < bytes; at += 4096)
            block[at] = 1;
        VirtualFree(block, 0, MEM_RELEASE);
    }
    const double threadSpent = threadMs(false) - threadStart;
    ASSERT_GT(threadMs(true) - kernelStart, 0.5 * threadSpent) << "the work is mostly the kernel's";
    EXPECT_GE(processorMilliseconds() - processStart, 0.9 * threadSpent);
}

// A failed reading of the process clock gives 0: it counts as nothing used, and the next good
// reading charges what the process used meanwhile, not its whole life.
TEST(Throttle, AFailedProcessReadingAsksNoLongWait) {
    FramePacer pacer;
    const float usage = 0.25f;
    double wall = 0.0, processor = 60000.0; // a minute of processor time used before
    std::vector<DWORD> waits;
    for (int i = 0; i < 40; ++i) {
        processor += 32.0;
        const double reading = i % 7 == 3 ? 0.0 : processor;
        waits.push_back(paceFrame(pacer, wall, 8.0, usage, reading));
    }
    // Held at the share, each wait is 32 / 0.25 - 8 = 120 ms; a failed reading defers that
    // frame's charge to the next one.
    EXPECT_LE(*std::max_element(waits.begin(), waits.end()), 2u * 120u + 8u);
    EXPECT_GE(waits.back(), 119u);
}

// ---- Frames on real windows --------------------------------------------------------------------

struct HintLog {
    std::vector<std::string> events;
} hintLog;

void APIENTRY recordSwapHint(GLint x, GLint y, GLsizei width, GLsizei height) {
    hintLog.events.push_back("hint " + std::to_string(x) + "," + std::to_string(y) + " " +
                             std::to_string(width) + "x" + std::to_string(height));
}

unsigned char redAt(int x, int y) { return readBackRgb(x, y, 1, 1)[0]; }

// Fills a rectangle (inclusive bounds) in red and adds it to the frame's region.
void paintAndAdd(DirtyRegion& region, const ScreenRect& r) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.width() + 1, r.height() + 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glDisable(GL_SCISSOR_TEST);
    region.addRect(r);
}

// A child window, so frames are not throttled; a parent to hold it.
class Frames : public testing::Test {
protected:
    void SetUp() override {
        parent = createTestWindow(parentObject, 200, 160);
        ASSERT_NE(parent, nullptr);
        hintLog.events.clear();
    }
    void TearDown() override {
        if (parent)
            DestroyWindow(parent);
        takeQuitMessage();
    }
    HWND makeChild(DWORD extraFlags) {
        object.extraFormatFlags = extraFlags;
        return createTestWindow(object, 200, 160, parent);
    }
    RecordingWindow parentObject;
    RecordingWindow object;
    HWND parent = nullptr;
};

const ScreenRect frameRects[] = {
    {10, 10, 29, 29}, {50, 10, 69, 29}, {90, 10, 109, 29}, {130, 10, 149, 29}, {10, 60, 29, 79}};

// Paints a marker that no region holds.
void paintMarker() {
    glEnable(GL_SCISSOR_TEST);
    glScissor(180, 140, 5, 5);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glDisable(GL_SCISSOR_TEST);
}

// Frames into buffers that a swap exchanges: the back buffer holds the frame before last, or,
// with three buffers, the one before that. Each frame clears what any of the last three drew
// (Wine's copying swap leaves the previous one in the buffer too), and nothing else.
TEST_F(Frames, ExchangingFormatClearsWhatAnyOfTheLastThreeFramesDrew) {
    HWND child = makeChild(PFD_SWAP_EXCHANGE);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(object.swapLeaves(), SwapLeaves::AnEarlierFrame);
    int frame = 0;
    std::vector<int> indices;
    std::vector<std::string> problems;
    object.onDraw = [&](DirtyRegion& region) {
        indices.push_back(object.regionIndex());
        for (int back = 1; back <= 3 && frame >= 3; ++back) {
            const ScreenRect& old = frameRects[frame - back];
            if (redAt(old.left + 5, old.top + 5) != 0)
                problems.push_back("frame " + std::to_string(frame) + " kept frame " +
                                   std::to_string(frame - back));
        }
        if (frame == 2)
            paintMarker(); // after the whole clears of the three unset regions
        if (frame > 2 && redAt(182, 142) == 0)
            problems.push_back("frame " + std::to_string(frame) + " cleared the marker");
        paintAndAdd(region, frameRects[frame]);
        ++frame;
    };
    for (DirtyRegion* region :
         {&object.mutableRegion(0), &object.mutableRegion(1), &object.mutableRegion(2)})
        region->reset();
    for (int i = 0; i < 5; ++i)
        object.renderFrame(child);
    const int first = indices.front();
    EXPECT_EQ(indices,
              (std::vector<int>{first, (first + 1) % 3, (first + 2) % 3, first, (first + 1) % 3}));
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A copying swap: something outside every dirty rectangle survives every frame; the previous
// frame's rectangle does not.
TEST_F(Frames, CopyingFormatClearsOnlyWhatThePreviousFrameDrew) {
    for (const bool byAttribute : {false, true}) {
        SCOPED_TRACE(byAttribute ? "told by the attribute" : "told by the descriptor");
        if (byAttribute)
            object.pretendSwapMethod(wglSwapCopy);
        HWND child = makeChild(byAttribute ? 0 : PFD_SWAP_COPY);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(object.swapLeaves(), SwapLeaves::LastFrame);
        int frame = 0;
        std::vector<std::string> problems;
        object.onDraw = [&](DirtyRegion& region) {
            if (frame == 0) {
                paintMarker(); // after the whole-buffer clear of frame 0
            } else {
                if (redAt(182, 142) == 0)
                    problems.push_back("frame " + std::to_string(frame) + " cleared the marker");
                const ScreenRect& previous = frameRects[frame - 1];
                if (redAt(previous.left + 5, previous.top + 5) != 0 ||
                    redAt(previous.right, previous.bottom) != 0)
                    problems.push_back("frame " + std::to_string(frame) + " kept the previous one");
            }
            EXPECT_EQ(object.regionIndex(), 0);
            paintAndAdd(region, frameRects[frame]);
            ++frame;
        };
        object.mutableRegion(0).reset();
        for (int i = 0; i < 4; ++i)
            object.renderFrame(child);
        EXPECT_EQ(frame, 4);
        EXPECT_TRUE(problems.empty()) << problems.front();
        object.onDraw = nullptr;
        DestroyWindow(child);
        takeQuitMessage();
    }
}

// A format that promises nothing (neither flag, and a swap method the driver calls undefined or
// cannot tell): whatever the back buffer holds, every frame starts from a whole clear.
TEST_F(Frames, AFormatThatPromisesNothingClearsTheWholeBufferEveryFrame) {
    for (const int method : {0, wglSwapUndefined}) {
        SCOPED_TRACE(method);
        object.pretendSwapMethod(method);
        HWND child = makeChild(0);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(object.swapLeaves(), SwapLeaves::Nothing);
        int frame = 0;
        int markersSeen = 0;
        object.onDraw = [&](DirtyRegion& region) {
            if (frame > 0)
                markersSeen += redAt(182, 142) != 0 ? 1 : 0;
            paintMarker();
            paintAndAdd(region, frameRects[frame]);
            ++frame;
        };
        for (int i = 0; i < 4; ++i)
            object.renderFrame(child);
        EXPECT_EQ(markersSeen, 0);
        object.onDraw = nullptr;
        DestroyWindow(child);
        takeQuitMessage();
    }
}

TEST_F(Frames, SwapHintsAnnounceTheClearedOldAndTheNewRectangles) {
    HWND child = makeChild(PFD_SWAP_COPY);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(object.swapHintFunction(), nullptr) << "Wine's driver has no swap hint";
    object.setSwapHintFunction(recordSwapHint);
    int frame = 0;
    object.onDraw = [&](DirtyRegion& region) {
        hintLog.events.push_back("draw");
        region.addRect(frame == 0 ? ScreenRect{10, 20, 20, 25} : ScreenRect{40, 50, 80, 60});
        ++frame;
    };
    object.mutableRegion(0).reset();
    object.renderFrame(child);
    object.renderFrame(child);
    const std::vector<std::string> expected = {
        "draw",
        "hint 0,0 200x160", // an unset region is cleared whole, and so announced
        "draw",
        "hint 10,20 11x6", // the old rectangle, cleared by this frame, then the new one
        "hint 40,50 41x11",
    };
    EXPECT_EQ(hintLog.events, expected);
}

// Rectangles that cover more of the buffer than the window's rule allows are cleared as one
// whole buffer, colour before the drawing and depth after the swap, and the swap hint then
// announces the whole buffer.
TEST_F(Frames, RectanglesBeyondTheRuleAreClearedAndAnnouncedAsTheWholeBuffer) {
    HWND child = makeChild(PFD_SWAP_COPY);
    ASSERT_NE(child, nullptr);
    object.setSwapHintFunction(recordSwapHint);
    const ScreenRect small = {40, 50, 80, 60}, large = {0, 0, 119, 79}; // 1 % and 30 %
    const ScreenRect drawn[] = {small, small, large, small};
    int frame = 0;
    std::vector<float> depthOutside; // at a pixel outside every rectangle, after each frame
    object.onDraw = [&](DirtyRegion& region) {
        hintLog.events.push_back("draw");
        glClearDepth(0.25); // what the drawing leaves in the depth buffer
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        region.addRect(drawn[frame++]);
    };
    object.mutableRegion(0).reset();
    HDC dc = GetDC(child);
    for (int i = 0; i < 4; ++i) {
        object.renderFrame(child);
        ASSERT_TRUE(wglMakeCurrent(dc, object.renderContext()));
        depthOutside.push_back(readDepth(150, 120, 1, 1)[0]);
        wglMakeCurrent(nullptr, nullptr);
    }
    ReleaseDC(child, dc);
    const std::vector<std::string> expected = {
        "draw", "hint 0,0 200x160",                     // small, after an unset region
        "draw", "hint 40,50 41x11", "hint 40,50 41x11", // small after small
        "draw", "hint 0,0 200x160",                     // the new rectangle is large
        "draw", "hint 0,0 200x160"};                    // the old one was
    EXPECT_EQ(hintLog.events, expected);
    // Only the frame that drew the large rectangle clears the depth everywhere after its swap.
    ASSERT_EQ(depthOutside.size(), 4u);
    EXPECT_NEAR(depthOutside[0], 0.25f, 1e-3);
    EXPECT_NEAR(depthOutside[1], 0.25f, 1e-3);
    EXPECT_NEAR(depthOutside[2], 1.0f, 1e-3);
    EXPECT_NEAR(depthOutside[3], 0.25f, 1e-3);
}

// A swap that announces only some rectangles leaves the others' old pictures on the screen:
// when either list cannot be read, the frame announces the whole buffer.
TEST_F(Frames, SwapHintsAreAnnouncedForBothListsOrAsTheWholeBuffer) {
    struct Case {
        const char* name;
        bool oldListLost, newListLost;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"both read", false, false, {"draw", "hint 10,20 11x6", "hint 40,50 41x11"}},
        {"old list lost", true, false, {"draw", "hint 0,0 200x160"}},
        {"new list lost", false, true, {"draw", "hint 0,0 200x160"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND child = makeChild(PFD_SWAP_COPY);
        ASSERT_NE(child, nullptr);
        object.setSwapHintFunction(recordSwapHint);
        object.mutableRegion(0).reset();
        object.mutableRegion(0).addRect({10, 20, 20, 25}); // what the previous frame drew
        if (c.oldListLost)
            DeleteObject(object.mutableRegion(0).handle()); // the system forgets it
        hintLog.events.clear();
        object.onDraw = [&](DirtyRegion& region) {
            hintLog.events.push_back("draw");
            region.addRect({40, 50, 80, 60});
            if (c.newListLost)
                DeleteObject(region.handle());
        };
        object.renderFrame(child);
        EXPECT_EQ(hintLog.events, c.expected);
        object.onDraw = nullptr;
        DestroyWindow(child);
        takeQuitMessage();
    }
}

TEST_F(Frames, AFrameWithoutRectanglesClearsEverythingAndAnnouncesTheWholeBuffer) {
    HWND child = makeChild(PFD_SWAP_COPY);
    ASSERT_NE(child, nullptr);
    object.setSwapHintFunction(recordSwapHint);
    std::vector<unsigned char> seen;
    int frame = 0;
    object.onDraw = [&](DirtyRegion&) {
        if (frame > 0)
            seen.push_back(redAt(100, 80));
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT); // the whole buffer red, no rectangle added
        glClearColor(0, 0, 0, 0);
        ++frame;
    };
    for (int i = 0; i < 3; ++i)
        object.renderFrame(child);
    EXPECT_EQ(seen, (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(hintLog.events, std::vector<std::string>(3, "hint 0,0 200x160"));
}

// Frame after frame, for each promise of the format, the regions keep no system object: the
// process's GDI handle table reaches no further.
TEST_F(Frames, FramesLeaveNoSystemObjectBehind) {
    for (const DWORD flags : {static_cast<DWORD>(PFD_SWAP_COPY),
                              static_cast<DWORD>(PFD_SWAP_EXCHANGE), static_cast<DWORD>(0)}) {
        SCOPED_TRACE(flags);
        HWND child = makeChild(flags);
        ASSERT_NE(child, nullptr);
        int frame = 0;
        object.onDraw = [&](DirtyRegion& region) {
            for (const ScreenRect& r : frameRects)
                region.addRect({r.left + frame % 7, r.top, r.right + frame % 7, r.bottom});
            ++frame;
        };
        for (int i = 0; i < 5; ++i)
            object.renderFrame(child); // every region set
        const size_t before = gdiTableReach();
        for (int i = 0; i < 300; ++i)
            object.renderFrame(child);
        EXPECT_LT(gdiTableReach(), before + 16) << "1,500 rectangles in 300 frames";
        object.onDraw = nullptr;
        DestroyWindow(child);
        takeQuitMessage();
    }
}

// After the swap the depth buffer is cleared inside this frame's rectangles, edges included,
// and nowhere else: the next frame into this buffer draws there again.
TEST_F(Frames, DepthIsClearedAfterTheSwapInsideTheNewRectanglesOnly) {
    HWND child = makeChild(0);
    ASSERT_NE(child, nullptr);
    const ScreenRect drawn = {20, 30, 59, 49};
    object.onDraw = [&](DirtyRegion& region) {
        glClearDepth(0.25); // what the drawing leaves in the depth buffer
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        region.addRect(drawn);
    };
    object.renderFrame(child);
    object.onDraw = nullptr;

    HDC dc = GetDC(child);
    ASSERT_TRUE(wglMakeCurrent(dc, object.renderContext()));
    const auto depthAt = [](int x, int y) { return readDepth(x, y, 1, 1)[0]; };
    struct Probe {
        int x, y;
        float depth;
    };
    const Probe probes[] = {
        {20, 30, 1.0f},  {59, 49, 1.0f},  {40, 40, 1.0f}, // inside, both corners included
        {19, 40, 0.25f}, {60, 40, 0.25f}, {40, 29, 0.25f}, {40, 50, 0.25f}, {150, 120, 0.25f},
    };
    for (const Probe& p : probes)
        EXPECT_NEAR(depthAt(p.x, p.y), p.depth, 1e-3) << p.x << "," << p.y; // a 16-bit buffer
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(child, dc);
}

// The frame time is the precise counter's count since the end of the context's creation, read
// exactly at any uptime and across the counter's wrap (a simulated counter of 10 MHz).
TEST_F(Frames, FrameTimeFollowsThePreciseCounterThroughDaysOfUptime) {
    constexpr int64_t perSecond = 10000000;
    int64_t counter = INT64_MAX - 30 * perSecond; // the signed reading wraps 30 s in
    object.setCounterSource({[&counter] { return counter; }, perSecond});
    HWND child = makeChild(0);
    ASSERT_NE(child, nullptr);
    const int64_t base = INT64_MAX - 30 * perSecond;
    EXPECT_EQ(object.timeBase(), base);

    const double tickWrapSeconds = 4294967.296; // where the 32-bit tick's elapsed time wraps
    for (double seconds : {0.5, 29.0, 31.0, 8 * 3600.0, 3 * 86400.0, 30 * 86400.0,
                           tickWrapSeconds - 0.010, tickWrapSeconds + 0.007, 2e9}) {
        const auto elapsed = static_cast<uint64_t>(std::llround(seconds * perSecond));
        counter = static_cast<int64_t>(static_cast<uint64_t>(base) + elapsed);
        object.renderFrame(child);
        EXPECT_DOUBLE_EQ(object.frameTime(), seconds);
    }
    object.setCounterSource(performanceCounter()); // the simulated counter ends with this test
}

TEST_F(Frames, FrameTimeCountsFromTheContextsCreation) {
    HWND child = makeChild(0);
    ASSERT_NE(child, nullptr);
    Sleep(250);
    object.renderFrame(child);
    EXPECT_GE(object.frameTime(), 0.2f);
    EXPECT_LT(object.frameTime(), 2.0f);
}

TEST_F(Frames, APreviewChildNeverWaits) {
    HWND child = makeChild(0);
    ASSERT_NE(child, nullptr);
    object.setCpuUsage(0.1f);
    object.onDraw = [](DirtyRegion&) { Sleep(30); }; // a top-level window would wait ~270 ms
    const DWORD begin = GetTickCount();
    for (int i = 0; i < 3; ++i)
        object.renderFrame(child);
    EXPECT_LT(GetTickCount() - begin, 700u) << "three waits would take over 800 ms";
}

TEST(FrameThrottle, TopLevelWindowWaitsAndInputEndsTheWaitAtOnce) {
    RecordingWindow object;
    HWND window = createTestWindow(object, 160, 120);
    ASSERT_NE(window, nullptr);
    object.setCpuUsage(0.1f);
    object.onDraw = [](DirtyRegion&) { Sleep(100); }; // then a wait of about 900 ms
    DWORD begin = GetTickCount();
    object.renderFrame(window);
    const DWORD unhurried = GetTickCount() - begin;
    EXPECT_GE(unhurried, 950u);

    // A key arrives during the wait: the frame returns at once.
    SetForegroundWindow(window);
    SetFocus(window);
    HANDLE presser = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            Sleep(150);
            pressKey(VK_SHIFT);
            return 0;
        },
        nullptr, 0, nullptr);
    begin = GetTickCount();
    object.renderFrame(window);
    const DWORD interrupted = GetTickCount() - begin;
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
    EXPECT_LT(interrupted, 700u) << "input must end the wait";
    EXPECT_GE(interrupted, 140u);
    DestroyWindow(window);
    takeQuitMessage();
}

} // namespace
