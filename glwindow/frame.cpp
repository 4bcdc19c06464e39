// One frame of a BasicGLWindow: clear what this back buffer last showed, draw, announce the
// changed rectangles to the driver, swap, and throttle a top-level window.
#include <cmath>
#include <vector>

#include "glwindow/basic_gl_window.h"
#include "glwindow/current_context.h"

namespace {

constexpr DWORD minimumFramePeriodMs = 17;
// Only a hand-edited stored fraction can make the formula's wait absurd; no wait is longer.
constexpr double maximumThrottleWaitMs = 1000.0;
constexpr DWORD inputWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON;

// The fraction the formula may use: above 0 up to 1. Above 1 means "take all", like 1;
// zero, negative or not a number has no meaning, so the default applies.
double usableCpuUsage(float cpuUsage) {
    if (std::isnan(cpuUsage) || cpuUsage <= 0.0f)
        return defaultCpuUsage;
    return cpuUsage > 1.0f ? 1.0 : static_cast<double>(cpuUsage);
}

} // namespace

float frameSecondsBetween(DWORD startTick, DWORD now) {
    const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(startTick);
    return static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(0.001f));
}

DWORD throttleWait(DWORD frameMs, float cpuUsage) {
    const double x = usableCpuUsage(cpuUsage);
    double extra = frameMs * (1.0 - x) / x + 0.5;
    if (extra > maximumThrottleWaitMs)
        extra = maximumThrottleWaitMs;
    const DWORD extraMs = static_cast<DWORD>(static_cast<int32_t>(extra));
    return frameMs + extraMs > minimumFramePeriodMs ? extraMs : minimumFramePeriodMs - frameMs;
}

void BasicGLWindow::announceSwapHints() {
    if (addSwapHintRect_ == nullptr || !regions_[regionIndex_].hasRects())
        return;
    std::vector<ScreenRect> rects;
    if (!regions_[regionIndex_].fetchRects(rects))
        return; // nothing announced: the swap then brings the whole buffer
    for (const ScreenRect& r : rects)
        addSwapHintRect_(r.left, r.top, r.width() + 1, r.height() + 1);
}

void BasicGLWindow::renderFrame(HWND window) {
    const DWORD frameStart = GetTickCount();
    {
        CurrentContext current(window, renderContext_);
        if (current.isCurrent()) {
            regionIndex_ = (regionIndex_ + 1) & regionMask_;
            DirtyRegion& region = regions_[regionIndex_];
            announceSwapHints(); // what this buffer showed before, cleared by this frame
            region.clearBuffers(GL_COLOR_BUFFER_BIT);
            frameSeconds_ = frameSecondsBetween(startTick_, GetTickCount());
            draw(region);
            announceSwapHints(); // what this frame drew
            SwapBuffers(current.deviceContext());
            region.clearBuffers(GL_DEPTH_BUFFER_BIT);
        }
    }
    if (GetParent(window) == nullptr)
        throttle(frameStart);
}

void BasicGLWindow::throttle(DWORD frameStartTick) const {
    const DWORD frameMs = GetTickCount() - frameStartTick;
    MsgWaitForMultipleObjects(0, nullptr, TRUE, throttleWait(frameMs, cpuUsage_), inputWakeMask);
}
