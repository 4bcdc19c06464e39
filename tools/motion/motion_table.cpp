// The motion command (scripts/motion.sh): replays a minute of frames at 56 frames a second after
// the saver has run for a minute up to 49.7 days, and prints how evenly the fastest rotation
// (object 20 of 20, 180 degrees per unit of phase, default velocity) moves, before and after the
// frame clock moved to the precise counter. "Before" is the earlier arithmetic, written out here:
// frame time from the 32-bit tick count (Windows' 15.625 ms tick) in single-precision seconds,
// the phase summed in single precision, the angle rounded to single. "After" is the product's
// own clock and scene on a simulated performance counter of 10 MHz.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "glwindow/basic_gl_window.h"
#include "glwindow/frame_clock.h"
#include "scene/frame_interval.h"
#include "scene/sphere_scene.h"

namespace {

constexpr double framesPerSecond = 56.0;
constexpr int framesReplayed = 3360; // one minute
constexpr double velocity = 1.5;
constexpr int fastestObject = 19;
constexpr double fastestFactor = 8 * fastestObject + 28; // degrees per unit of phase
constexpr double tickPeriodMs = 15.625;
constexpr int64_t countsPerSecond = 10000000;
constexpr double tickWrapSeconds = 4294967.296;

// Real time of frame i of the replay, seconds since the time base.
double realTime(double start, int i) { return start + i / framesPerSecond; }

// GetTickCount at a real time: advanced once per 15.625 ms interrupt, in whole milliseconds.
uint32_t tickAt(double seconds) {
    const double interrupts = std::floor(seconds * 1000.0 / tickPeriodMs);
    return static_cast<uint32_t>(static_cast<uint64_t>(interrupts * tickPeriodMs));
}

// The earlier clock: frame seconds from the tick, the phase in single precision.
class TickClockScene {
public:
    TickClockScene(double uptime) : previous_(0.0f), phase_(static_cast<float>(uptime * velocity)) {
        current_ = frameSeconds(uptime);
    }
    float advance(double seconds) {
        previous_ = current_;
        current_ = frameSeconds(seconds);
        phase_ =
            static_cast<float>((static_cast<double>(current_) - previous_) * velocity + phase_);
        return static_cast<float>(static_cast<double>(phase_) * fastestFactor);
    }

private:
    static float frameSeconds(double seconds) {
        const uint32_t elapsed = tickAt(seconds) - tickAt(0.0);
        return static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(0.001f));
    }
    float previous_, current_, phase_;
};

// The product's clock: a frame clock on a simulated counter, and the scene of 20 objects.
class PreciseClockScene {
public:
    explicit PreciseClockScene(double uptime) {
        clock_.setSource({[this] { return counter_; }, countsPerSecond});
        scene_.setCount(20);
        // The days before, in slow but real frames of 50 s.
        for (double t = 0.0; t < uptime;) {
            t = std::min(t + 50.0, uptime);
            advance(t);
        }
    }
    float advance(double seconds) {
        counter_ = std::llround(seconds * countsPerSecond);
        scene_.advanceTime(clock_.seconds());
        return objectPose(scene_.settingsRecord(), scene_.motionPhase(), scene_.colourTime(),
                          scene_.startAngles(), fastestObject)
            .spinY;
    }

private:
    int64_t counter_ = 0;
    FrameClock clock_;
    SphereScene scene_;
};

struct Evenness {
    double meanSpeed, stepDeviation, largestStep, stillShare;
};

// Steps of the angle against the ideal step of each frame: their mean (as a speed relative to
// the ideal), standard deviation and largest (as fractions of the ideal), and the share of
// frames that do not move.
template <typename Scene> Evenness replay(double uptime) {
    Scene scene(uptime);
    const double ideal = velocity * fastestFactor / framesPerSecond;
    std::vector<double> steps;
    float angle = scene.advance(realTime(uptime, 0));
    for (int i = 1; i <= framesReplayed; ++i) {
        const float next = scene.advance(realTime(uptime, i));
        steps.push_back(std::remainder(static_cast<double>(next) - angle, 360.0) / ideal);
        angle = next;
    }
    double sum = 0, squares = 0, largest = 0;
    int stills = 0;
    for (double s : steps) {
        sum += s;
        largest = std::max(largest, std::fabs(s));
        stills += s == 0.0 ? 1 : 0;
    }
    const double mean = sum / steps.size();
    for (double s : steps)
        squares += (s - mean) * (s - mean);
    return {mean, std::sqrt(squares / steps.size()), largest,
            static_cast<double>(stills) / steps.size()};
}

void printRow(const char* name, const Evenness& before, const Evenness& after) {
    std::printf("| %s | %.2fx | %.0f %% | %.1fx | %.0f %% | %.4fx | %.3f %% | %.3fx | %.0f %% |\n",
                name, before.meanSpeed, 100 * before.stepDeviation, before.largestStep,
                100 * before.stillShare, after.meanSpeed, 100 * after.stepDeviation,
                after.largestStep, 100 * after.stillShare);
}

} // namespace

int main() {
    struct Uptime {
        const char* name;
        double seconds;
    };
    const double day = 86400.0;
    const Uptime uptimes[] = {
        {"1 min", 60.0},
        {"8 h", 8 * 3600.0},
        {"1 day", day},
        {"3 days", 3 * day},
        {"7 days", 7 * day},
        {"30 days", 30 * day},
        {"49.7 days (the tick's elapsed time wraps 30 s in)", tickWrapSeconds - 30.0},
    };
    std::printf("One minute of frames at %.0f a second after each uptime; object 20 of 20, "
                "%.0f degrees per unit of phase, velocity %.1f.\n"
                "Steps relative to rate x interval. Before: 15.625 ms tick, single-precision "
                "time and phase. After: 10 MHz precise counter, double time, phase within a "
                "turn.\n\n",
                framesPerSecond, fastestFactor, velocity);
    std::printf("| uptime of the saver process | before: mean speed | step s.d. | largest step "
                "| frames standing still | after: mean speed | step s.d. | largest step | "
                "frames standing still |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Uptime& u : uptimes)
        printRow(u.name, replay<TickClockScene>(u.seconds), replay<PreciseClockScene>(u.seconds));

    const double threeDaysMs = 3 * day * 1000.0;
    std::printf(
        "\nWait after a frame across a three-day jump of the clock at the share 0.9: "
        "before %lu ms, after %lu ms.\n",
        static_cast<unsigned long>(throttleWait(threeDaysMs, 0.9f)),
        static_cast<unsigned long>(throttleWait(usableFrameMilliseconds(threeDaysMs), 0.9f)));
    return 0;
}
