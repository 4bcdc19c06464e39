// The frame benchmark: one full-screen top-level window of the saver's application object under
// the stored settings, where the saver's frame, the same drawing with whole-buffer clears, with
// rectangle clears only, and a bare floor frame take turns in rotated order, each for a block of
// frames; or the scene's bounds and drawing passes, one after the other. A repetition is a
// series of short rounds, and in each round every kind of frame draws the same poses: its block
// starts again from the scene and clock of the round's start, and the clock moves one fixed
// step a frame. Short rounds side by side let a change in the machine's speed (other work on
// it) fall on every kind of frame alike. Prints one "SAMPLE name=<figure> value=<v>" line per
// figure and repetition, ratios taken within one repetition.
//   quellmara_frame_bench [frames|passes] [repetitions] [block seconds]
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/monitor_layout.h"
#include "glwindow/current_context.h"
#include "glwindow/frame_pacing.h"
#include "tools/bench/bench_app.h"
#include "tools/bench/bench_clock.h"

namespace {

constexpr int defaultRepetitions = 7;
constexpr double defaultBlockSeconds = 1.0;
constexpr int minimumBlockFrames = 8; // frames of a round's block, or rounds of the two passes
// The saver's frame clears what its back buffer showed two frames before: after a switch,
// the first two clear whole buffers.
constexpr int warmUpFramesPerBlock = 2;
constexpr double firstWarmUpSeconds = 2.0; // lists built, renderer threads started, caches warm
constexpr int failureExitCode = 2;
constexpr StartAngles benchStartAngles = {0.0f, 0.0f, 0.0f};

struct Options {
    bool passes = false;
    int repetitions = defaultRepetitions;
    double blockSeconds = defaultBlockSeconds;
};

struct Block {
    int frames = 0;
    double wall = 0.0;
    double cpu = 0.0;
    double wallPerFrame() const { return frames > 0 ? wall / frames : 0.0; }
    double cpuPerFrame() const { return frames > 0 ? cpu / frames : 0.0; }
};

// FullClearAgain runs the full-clear frame a second time: the same work twice, so the spread of
// its ratio to the first is the spread that the measurement itself brings to every ratio.
enum Contender {
    Production,
    FullClear,
    ColourClear,
    RectClear,
    Floor,
    FullClearAgain,
    contenderCount
};

void printSample(const char* name, double value) {
    std::printf("SAMPLE name=%s value=%.6g\n", name, value);
    std::fflush(stdout);
}

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A block's warm-up frames, then the timed ones; each frame first moves the replay clock.
template <typename Frame> Block timeFrames(BenchApp& app, Frame frame, int frames) {
    for (int i = 0; i < warmUpFramesPerBlock; ++i) {
        app.stepReplayClock();
        frame();
    }
    Block block;
    const Stopwatch clock;
    for (; block.frames < frames; ++block.frames) {
        app.stepReplayClock();
        frame();
    }
    block.wall = clock.wall();
    block.cpu = clock.cpu();
    return block;
}

Block runFrameVariant(BenchApp& app, HWND window, FrameVariant variant, int frames) {
    app.setVariant(variant);
    return timeFrames(
        app,
        [&] {
            app.renderVariantFrame(window);
            pumpMessages();
        },
        frames);
}

// The floor keeps its context current for the whole block, as a bare program would.
Block runFloor(BenchApp& app, HWND window, int frames, bool& ok) {
    const CurrentContext current(window, app.renderContext());
    if (!current.isCurrent()) {
        ok = false;
        return Block{};
    }
    return timeFrames(
        app,
        [&] {
            app.drawFloorFrame(current.deviceContext(), app.replaySeconds());
            pumpMessages();
            ok = ok && wglGetCurrentContext() == app.renderContext();
        },
        frames);
}

Block runContender(BenchApp& app, HWND window, Contender contender, int frames, bool& ok) {
    switch (contender) {
    case Production:
        return runFrameVariant(app, window, FrameVariant::Production, frames);
    case FullClear:
    case FullClearAgain:
        return runFrameVariant(app, window, FrameVariant::FullClear, frames);
    case ColourClear:
        return runFrameVariant(app, window, FrameVariant::ColourClear, frames);
    case RectClear:
        return runFrameVariant(app, window, FrameVariant::RectClear, frames);
    default:
        return runFloor(app, window, frames, ok);
    }
}

// The replay's step and a repetition's rounds, from the saver's own frames of the first
// warm-up: a step of the interval those frames took (never shorter than the saver's minimum
// period, as the saver's frames are spaced), and rounds of blocks of the fewest frames, as many
// as fill a block's seconds at their speed.
struct ReplayPace {
    double stepSeconds;
    int rounds;
    // The frame time a repetition's rounds move the scene through.
    double repetitionMotionSeconds() const {
        return rounds * (warmUpFramesPerBlock + minimumBlockFrames) * stepSeconds;
    }
};

ReplayPace replayPace(double warmUpSeconds, int warmUpFrames, double blockSeconds) {
    const double perFrame = warmUpFrames > 0 ? warmUpSeconds / warmUpFrames : blockSeconds;
    const double step = std::max(perFrame, minimumFramePeriodMs / 1000.0);
    const int frames = static_cast<int>(std::ceil(blockSeconds / perFrame));
    return ReplayPace{step, std::max(1, frames / minimumBlockFrames)};
}

void addBlock(Block& sum, const Block& block) {
    sum.frames += block.frames;
    sum.wall += block.wall;
    sum.cpu += block.cpu;
}

// Every contender once from the same point, in an order rotated by turn; leaves the scene and
// clock where the blocks ended.
bool runRound(BenchApp& app, HWND window, int turn, Block (&sums)[contenderCount]) {
    bool ok = true;
    const ReplayPoint start = app.replayPoint();
    for (int i = 0; i < contenderCount; ++i) {
        const auto contender = static_cast<Contender>((i + turn) % contenderCount);
        app.rewind(start);
        addBlock(sums[contender], runContender(app, window, contender, minimumBlockFrames, ok));
    }
    return ok;
}

bool runFrameRepetitions(BenchApp& app, HWND window, const Options& options,
                         const ReplayPace& pace) {
    double ignored = 0.0;
    app.takeRectStats(ignored, ignored); // the warm-up's frames
    app.startReplayClock(pace.stepSeconds);
    for (int r = 0; r < options.repetitions; ++r) {
        Block blocks[contenderCount];
        // The repetitions start at points spread evenly over the whole motion, so that together
        // they see every part of it (an object near the eye covers many times the screen it
        // covers far from it).
        if (r > 0)
            app.skipMotion(std::max(0.0, app.wholeMotionSeconds() / options.repetitions -
                                             pace.repetitionMotionSeconds()));
        for (int round = 0; round < pace.rounds; ++round)
            if (!runRound(app, window, r + round, blocks))
                return false;
        double areaShare = 0.0, rectCount = 0.0;
        app.takeRectStats(areaShare, rectCount);
        const Block& production = blocks[Production];
        printSample("frame_ms_cpu", production.cpuPerFrame() * 1e3);
        printSample("frame_ms_wall", production.wallPerFrame() * 1e3);
        printSample("fullclear_ms_wall", blocks[FullClear].wallPerFrame() * 1e3);
        printSample("floor_ms_wall", blocks[Floor].wallPerFrame() * 1e3);
        printSample("frame_vs_fullclear_cpu",
                    production.cpuPerFrame() / blocks[FullClear].cpuPerFrame());
        printSample("frame_vs_fullclear_wall",
                    production.wallPerFrame() / blocks[FullClear].wallPerFrame());
        printSample("frame_vs_colourclear_cpu",
                    production.cpuPerFrame() / blocks[ColourClear].cpuPerFrame());
        printSample("frame_vs_colourclear_wall",
                    production.wallPerFrame() / blocks[ColourClear].wallPerFrame());
        printSample("rectclear_vs_fullclear_cpu",
                    blocks[RectClear].cpuPerFrame() / blocks[FullClear].cpuPerFrame());
        printSample("fullclear_again_vs_fullclear_cpu",
                    blocks[FullClearAgain].cpuPerFrame() / blocks[FullClear].cpuPerFrame());
        printSample("rect_area_share", areaShare);
        printSample("rect_count", rectCount);
        printSample("frame_vs_floor_cpu", production.cpuPerFrame() / blocks[Floor].cpuPerFrame());
        printSample("frame_vs_floor_wall",
                    production.wallPerFrame() / blocks[Floor].wallPerFrame());
    }
    return true;
}

struct PassTimes {
    double bounds = 0.0;
    double drawing = 0.0;
};

double timedPass(void (BenchApp::*pass)(), BenchApp& app) {
    const double start = wallSeconds();
    (app.*pass)();
    glFinish(); // the drawing is done only when the renderer has written every pixel
    return wallSeconds() - start;
}

// Each round starts from cleared buffers and times both passes in alternating order. Wall time
// only: with the renderer on the calling thread it is the processor time of the pass.
bool runPassRepetitions(BenchApp& app, HWND window, const Options& options) {
    const CurrentContext current(window, app.renderContext());
    if (!current.isCurrent() || !app.prepareBoundsOnlyShapes())
        return false;
    app.startOwnClock();
    for (int r = 0; r < options.repetitions; ++r) {
        PassTimes total;
        int rounds = 0;
        const Stopwatch block;
        while (rounds < minimumBlockFrames || block.wall() < options.blockSeconds) {
            app.advanceScene();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFinish();
            if (rounds % 2 == 0) {
                total.bounds += timedPass(&BenchApp::boundsPass, app);
                total.drawing += timedPass(&BenchApp::drawingPass, app);
            } else {
                total.drawing += timedPass(&BenchApp::drawingPass, app);
                total.bounds += timedPass(&BenchApp::boundsPass, app);
            }
            pumpMessages();
            ++rounds;
        }
        printSample("bounds_ms", total.bounds / rounds * 1e3);
        printSample("drawing_ms", total.drawing / rounds * 1e3);
        printSample("bounds_vs_drawing", total.bounds / total.drawing);
    }
    return true;
}

// What the figures were measured on, for the report's header.
void printSetting(const BenchApp& app, HWND window) {
    const CurrentContext current(window, app.renderContext());
    if (!current.isCurrent())
        return;
    const auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return value != nullptr ? value : "?";
    };
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    std::printf("INFO pixel_format=%d size=%ldx%ld objects=%d detail=%d\n",
                GetPixelFormat(current.deviceContext()), client.right, client.bottom,
                app.scene.settingsRecord().count, app.scene.settingsRecord().detail);
    std::printf("INFO gl_renderer=%s\nINFO gl_version=%s\n", text(GL_RENDERER), text(GL_VERSION));
    std::printf("INFO cpu_clock=%s\n", processClockName());
    std::fflush(stdout);
}

Options readOptions(int argc, char** argv) {
    Options options;
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "passes") == 0)
        options.passes = true;
    if (next < argc && (options.passes || std::strcmp(argv[next], "frames") == 0))
        ++next;
    if (next < argc)
        options.repetitions = std::atoi(argv[next++]);
    if (next < argc)
        options.blockSeconds = std::atof(argv[next++]);
    if (options.repetitions < 1)
        options.repetitions = 1;
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // An owner makes the window an owned top-level window: GetParent gives the owner, so the
    // frames skip the throttle and measure the frame alone. The saver's throttle is measured
    // on the saver itself.
    HWND owner =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    BenchApp app;
    // The saver draws its start angles from the calendar time; fixed ones make every run
    // measure the same motion, so that runs compare.
    app.scene.setStartAngles(benchStartAngles);
    const RECT screen = desktopRect();
    HWND window = app.createWindow(WS_EX_TOPMOST, "Quellmara benchmark",
                                   WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   screen.left, screen.top, screen.right - screen.left,
                                   screen.bottom - screen.top, owner, nullptr, instance, 0);
    if (owner == nullptr || window == nullptr) {
        std::fprintf(stderr, "no benchmark window\n");
        return failureExitCode;
    }
    const Stopwatch warmUp;
    int warmUpFrames = 0;
    for (; warmUp.wall() < firstWarmUpSeconds; ++warmUpFrames) {
        app.renderVariantFrame(window);
        pumpMessages();
    }
    printSetting(app, window);
    const ReplayPace pace = replayPace(warmUp.wall(), warmUpFrames, options.blockSeconds);
    const bool ok = options.passes ? runPassRepetitions(app, window, options)
                                   : runFrameRepetitions(app, window, options, pace);
    if (!ok)
        std::fprintf(stderr, "the rendering context could not be made current\n");
    std::fflush(stdout);
    // Ends at once, as the saver does, with the window and the object still in place:
    // destroying a full-screen window costs seconds under Wine without a window manager.
    ExitProcess(ok ? 0 : failureExitCode);
}
