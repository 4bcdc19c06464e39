// The frame clock and the scene's clock together: a simulated precise counter drives the frame
// time, and the frame time the scene's motion and colour, through days of uptime, across the
// counter's wrap and across jumps of the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "glwindow/frame_clock.h"
#include "scene/frame_interval.h"
#include "scene/sphere_scene.h"

namespace {

constexpr int64_t countsPerSecond = 10000000; // the counter's rate on current Windows
constexpr double kPi = 3.141592653589793;

TEST(FrameClock, SecondsBetweenReadingsAcrossTheCountersWrap) {
    struct Case {
        int64_t base, now, perSecond;
        double seconds;
    };
    const Case cases[] = {
        {1000, 1000, countsPerSecond, 0.0},
        {1000, 1000 + 25000000, countsPerSecond, 2.5},
        {INT64_MAX - 4999999, INT64_MIN + 5000000, countsPerSecond, 1.0}, // the signed wrap
        {-3000000, 7000000, countsPerSecond, 1.0},                        // from -1 to 0
        // 2^32 ms, where the tick's elapsed time wraps, on a 3 GHz counter: more counts than a
        // double holds exactly.
        {0, 12884901888000000, 3000000000, 4294967.296},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(secondsBetween(c.base, c.now, c.perSecond), c.seconds)
            << c.base << " " << c.now;
    const int64_t month = 30LL * 86400 * countsPerSecond;
    EXPECT_NEAR(secondsBetween(0, month + 1, countsPerSecond) -
                    secondsBetween(0, month, countsPerSecond),
                1e-7, 1e-9)
        << "one count still shows after 30 days";
}

// A counter the test moves; the clock reads it through its seam.
struct SimulatedCounter {
    int64_t value = 0;
    CounterSource source() {
        return {[this] { return value; }, countsPerSecond};
    }
    void advance(int64_t counts) {
        value = static_cast<int64_t>(static_cast<uint64_t>(value) + static_cast<uint64_t>(counts));
    }
};

// Frame intervals of 56 frames a second, each off by up to a quarter, the same sequence for
// every run.
class JitteredFrames {
public:
    int64_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        const double offset = (static_cast<double>(state_ >> 8) / 16777216.0 - 0.5) * 0.5;
        return std::llround(countsPerSecond / 56.0 * (1.0 + offset));
    }

private:
    uint32_t state_ = 12345u;
};

// The fastest rotation at the heaviest count: object 20 of 20 spins 8 * 19 + 28 = 180 degrees
// per unit of phase about y, at the default velocity 1.5 per second.
constexpr int fastestObject = 19;
constexpr double fastestDegreesPerSecond = 180.0 * 1.5;
constexpr double hueRadiansPerSecond = 0.5;

// The scene of 20 objects, driven by a frame clock on a simulated counter.
struct ClockedScene {
    SimulatedCounter counter;
    FrameClock clock;
    SphereScene scene;

    explicit ClockedScene(int64_t counterAtBase) {
        counter.value = counterAtBase;
        clock.setSource(counter.source());
        scene.setCount(20);
    }
    void frameAfter(int64_t counts) {
        counter.advance(counts);
        scene.advanceTime(clock.seconds());
    }
    ObjectPose pose(int p) const {
        return objectPose(scene.settingsRecord(), scene.motionPhase(), scene.colourTime(),
                          scene.startAngles(), p);
    }
    float fastestAngle() const { return pose(fastestObject).spinY; }
    float hue() const { return pose(0).hue; }
};

double degreesApart(double to, double from) { return std::remainder(to - from, 360.0); }
double radiansApart(double to, double from) { return std::remainder(to - from, 2 * kPi); }

struct MotionStats {
    double worstStepError = 0; // |step / (rate x interval) - 1| of the fastest rotation
    double worstHueStepError = 0;
    int stills = 0;
    double meanSpeed = 0; // degrees per second over the whole run
};

// Two seconds of frames after the saver has run for `uptime` seconds (the time base that long
// ago), with the counter wrapping one second into them at wrapAt.
MotionStats motionAfter(double uptime, uint64_t wrapAt) {
    const auto uptimeCounts = static_cast<uint64_t>(std::llround(uptime * countsPerSecond));
    ClockedScene run(static_cast<int64_t>(wrapAt - uptimeCounts - countsPerSecond));
    // The days before, in slow but real frames of 50 s.
    const int64_t slowFrame = 50 * countsPerSecond;
    for (uint64_t done = 0; done < uptimeCounts; done += slowFrame)
        run.frameAfter(static_cast<int64_t>(std::min<uint64_t>(slowFrame, uptimeCounts - done)));

    MotionStats stats;
    JitteredFrames frames;
    double degrees = 0, seconds = 0;
    for (int i = 0; i < 112; ++i) {
        const float angleBefore = run.fastestAngle();
        const float hueBefore = run.hue();
        const int64_t counts = frames.next();
        run.frameAfter(counts);
        const double interval = static_cast<double>(counts) / countsPerSecond;
        const double step = degreesApart(run.fastestAngle(), angleBefore);
        const double hueStep = radiansApart(run.hue(), hueBefore);
        stats.worstStepError = std::fmax(
            stats.worstStepError, std::fabs(step / (fastestDegreesPerSecond * interval) - 1));
        stats.worstHueStepError = std::fmax(
            stats.worstHueStepError, std::fabs(hueStep / (hueRadiansPerSecond * interval) - 1));
        stats.stills += step == 0.0 ? 1 : 0;
        degrees += step;
        seconds += interval;
    }
    stats.meanSpeed = degrees / seconds;
    return stats;
}

TEST(MotionThroughUptime, EveryFrameStepsByRateTimesIntervalAtAnyUptime) {
    const uint64_t signedWrap = uint64_t{1} << 63, unsignedWrap = 0;
    struct Case {
        const char* name;
        double uptime;
        uint64_t wrapAt;
    };
    const double day = 86400.0;
    const Case cases[] = {
        {"1 min", 60.0, signedWrap},
        {"8 h", 8 * 3600.0, unsignedWrap},
        {"1 day", day, signedWrap},
        {"3 days", 3 * day, unsignedWrap},
        {"7 days", 7 * day, signedWrap},
        {"30 days", 30 * day, unsignedWrap},
        // The run crosses 2^32 ms of process time, where the 32-bit tick's elapsed time wraps.
        {"49.7 days", 4294967.296 - 1.0, signedWrap},
    };
    const MotionStats firstMinute = motionAfter(cases[0].uptime, cases[0].wrapAt);
    EXPECT_NEAR(firstMinute.meanSpeed / fastestDegreesPerSecond, 1.0, 1e-3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MotionStats stats = motionAfter(c.uptime, c.wrapAt);
        EXPECT_LT(stats.worstStepError, 0.01);
        EXPECT_LT(stats.worstHueStepError, 0.01);
        EXPECT_EQ(stats.stills, 0);
        EXPECT_NEAR(stats.meanSpeed / firstMinute.meanSpeed, 1.0, 1e-3);
    }
}

// An interval no real frame can take moves everything as one frame of the minimum period: the
// machine slept three days, the counter went back, a frame took longer than the limit. A slow
// but real frame moves by its whole interval.
TEST(MotionThroughUptime, AClockJumpMovesAsOneShortFrame) {
    struct Case {
        const char* name;
        int64_t jump;
        double movedSeconds;
    };
    const Case cases[] = {
        {"three days asleep", 3LL * 86400 * countsPerSecond, jumpedFrameIntervalSeconds},
        {"counter one second back", -countsPerSecond, jumpedFrameIntervalSeconds},
        {"just over the limit", 60 * countsPerSecond + 1, jumpedFrameIntervalSeconds},
        {"a slow real frame", 59 * countsPerSecond, 59.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedScene run(-5 * countsPerSecond);
        run.frameAfter(86400LL * countsPerSecond); // a day in (as one jump), past the wrap
        for (int i = 0; i < 3; ++i)
            run.frameAfter(countsPerSecond / 56);
        const float angleBefore = run.fastestAngle();
        const float hueBefore = run.hue();
        run.frameAfter(c.jump);
        EXPECT_NEAR(degreesApart(run.fastestAngle(), angleBefore),
                    std::remainder(fastestDegreesPerSecond * c.movedSeconds, 360.0), 0.01);
        EXPECT_NEAR(radiansApart(run.hue(), hueBefore),
                    std::remainder(hueRadiansPerSecond * c.movedSeconds, 2 * kPi), 1e-5);

        // The next frame moves as usual.
        const float angleAfter = run.fastestAngle();
        run.frameAfter(countsPerSecond / 50);
        EXPECT_NEAR(degreesApart(run.fastestAngle(), angleAfter), fastestDegreesPerSecond / 50,
                    0.01);
    }
}

} // namespace
