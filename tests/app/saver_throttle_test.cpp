// The saver's own frames, drawn by the real renderer, against the processor share they are
// allowed: measured on the whole process, whatever threads the driver draws on.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/saver_app.h"
#include "glwindow/processor_budget.h"

namespace {

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Frames of a top-level window for the given time, each with its wait.
void drawFramesFor(SaverApp& app, HWND window, double milliseconds) {
    const double start = preciseMilliseconds();
    while (preciseMilliseconds() - start < milliseconds) {
        app.renderFrame(window);
        pumpMessages();
    }
}

// The heaviest scene keeps a software renderer's worker threads busy for several times a
// frame's wall time; the process must still take no more than its share of one processor.
TEST(SaverThrottle, HoldsTheProcessShareAtTheHeaviestSettings) {
    constexpr float share = 0.25f;
    constexpr double warmUpMs = 1500.0; // lists built, worker threads started, allowance spent
    constexpr double measuredMs = 3000.0;
    SaverApp app;
    app.scene.setCount(20);
    app.scene.setDetail(5);
    app.setCpuUsage(share);
    HWND window = app.createWindow(0, "throttle", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(window, nullptr);
    drawFramesFor(app, window, warmUpMs);

    const double wallStart = preciseMilliseconds();
    const double processorStart = processorMilliseconds();
    drawFramesFor(app, window, measuredMs);
    const double processorShare =
        (processorMilliseconds() - processorStart) / (preciseMilliseconds() - wallStart);
    // The process clock moves in 10 ms steps: a few per cent over three seconds.
    EXPECT_LE(processorShare, share * 1.15);
    EXPECT_GT(processorShare, 0.0) << "the process clock did not move";
    DestroyWindow(window);
}

} // namespace
