// One frame of a BasicGLWindow: clear what this back buffer may still show, draw, announce the
// changed rectangles to the driver, swap, and pace a top-level window.
#include <algorithm>
#include <vector>

#include "glwindow/basic_gl_window.h"
#include "glwindow/current_context.h"

ScreenRect clientBuffer(HWND window) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    return ScreenRect{0, 0, client.right - 1, client.bottom - 1};
}

void BasicGLWindow::announceSwapHints(const std::vector<ScreenRect>& hints) const {
    if (addSwapHintRect_ == nullptr)
        return;
    for (const ScreenRect& r : hints)
        addSwapHintRect_(r.left, r.top, r.width() + 1, r.height() + 1);
}

RegionList listOf(const DirtyRegion& region) {
    RegionList list;
    list.listed = region.fetchRects(list.rects);
    return list;
}

void BasicGLWindow::renderFrame(HWND window) {
    FrameTimes times;
    times.startMs = nowMs();
    {
        CurrentContext current(window, renderContext_);
        if (current.isCurrent())
            drawAndSwap(current.deviceContext(), clientBuffer(window), times);
    }
    times.endMs = nowMs();
    if (!isTimerDriven(window))
        throttle(times);
}

void BasicGLWindow::drawAndSwap(HDC deviceContext, const ScreenRect& buffer, FrameTimes& times) {
    const int32_t framesLeft = framesLeftInBackBuffer(swapLeaves_);
    regionIndex_ = (regionIndex_ + 1) % std::max(framesLeft, 1);
    DirtyRegion& region = regions_[regionIndex_];
    // Each list is read once, for its clear, its choice and its swap hints.
    const RegionList shown = picturesInBackBuffer();
    const bool wholeColour = !shown.listed || ruleClearsWhole(shown, buffer);
    clearRectsOrWhole(shown.rects, wholeColour, GL_COLOR_BUFFER_BIT);
    region.reset();
    frameSeconds_ = frameClock_.seconds();
    draw(region);
    const RegionList drawn = listOf(region);
    const bool wholeDepth = !drawn.listed || ruleClearsWhole(drawn, buffer);
    // The swap must bring both the cleared old pictures and the new ones to the screen; where
    // either clear is whole, that is the whole buffer.
    std::vector<ScreenRect> hints(1, buffer);
    if (!wholeColour && !wholeDepth) {
        hints = shown.rects;
        hints.insert(hints.end(), drawn.rects.begin(), drawn.rects.end());
    }
    announceSwapHints(hints);
    applySwapInterval();
    times.swapStartMs = nowMs();
    system_.swapBuffers(deviceContext);
    times.swapEndMs = nowMs();
    clearRectsOrWhole(drawn.rects, wholeDepth, GL_DEPTH_BUFFER_BIT);
}

RegionList BasicGLWindow::picturesInBackBuffer() const {
    const int32_t framesLeft = framesLeftInBackBuffer(swapLeaves_);
    RegionList pictures;
    pictures.listed = framesLeft > 0;
    for (int32_t i = 0; i < framesLeft && pictures.listed; ++i) {
        const RegionList one = listOf(regions_[i]);
        pictures.listed = one.listed;
        pictures.rects.insert(pictures.rects.end(), one.rects.begin(), one.rects.end());
    }
    if (!pictures.listed)
        pictures.rects.clear();
    return pictures;
}

bool BasicGLWindow::ruleClearsWhole(const RegionList& list, const ScreenRect& buffer) const {
    return list.listed && wholeClearIsCheaper(list.rects, buffer.width() + 1, buffer.height() + 1,
                                              wholeClearRule_);
}

void BasicGLWindow::applySwapInterval() {
    const int wanted = pacer_.swapInterval();
    if (!pacer_.pacedByRefresh() || wanted == swapInterval_)
        return;
    // Asked once for each change: a driver that refuses is not asked again every frame.
    system_.setSwapInterval(wanted);
    swapInterval_ = wanted;
}

void BasicGLWindow::throttle(const FrameTimes& times) {
    const DWORD wait = pacer_.waitAfter(times, cpuUsage_, system_.processorMilliseconds());
    system_.waitForInput(wait);
}
