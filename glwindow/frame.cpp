// One frame of a BasicGLWindow: clear what this back buffer last showed, draw, announce the
// changed rectangles to the driver, swap, and throttle a top-level window.
#include <algorithm>
#include <cmath>
#include <vector>

#include "glwindow/basic_gl_window.h"
#include "glwindow/current_context.h"
#include "scene/frame_interval.h"

namespace {

constexpr DWORD inputWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON;
// The longest wait the formula may give: its conversion to a signed 32-bit count stays defined,
// and the wait never reaches INFINITE. Input still ends it at once.
constexpr double longestWaitMs = 2147483647.0;

// The fraction the formula uses. Every fraction the configuration offers (0.1 to 1) is used as
// it is; above 1 means "take all", like 1; a smaller positive one (only a hand-edited value holds
// one; 1.4e-45 would make every frame wait for days) counts as the smallest offered; zero,
// negative or not a number has no meaning, so the default applies.
double usableCpuUsage(float cpuUsage) {
    if (std::isnan(cpuUsage) || cpuUsage <= 0.0f)
        return defaultCpuUsage;
    if (cpuUsage > 1.0f)
        return 1.0;
    return std::fmax(static_cast<double>(cpuUsage), static_cast<double>(smallestOfferedCpuUsage));
}

// throttleWait for the usable fraction x.
DWORD waitForShare(double frameMs, double x) {
    const double frame = std::fmax(frameMs, 0.0);
    const double extra = std::trunc(std::fmin(frame * (1.0 - x) / x + 0.5, longestWaitMs));
    if (frame + extra > minimumFramePeriodMs)
        return static_cast<DWORD>(extra);
    // Rounded up, so that a frame with its wait never takes less than the minimum period.
    return static_cast<DWORD>(std::ceil(minimumFramePeriodMs - frame));
}

} // namespace

DWORD throttleWait(double frameMs, float cpuUsage) {
    return waitForShare(frameMs, usableCpuUsage(cpuUsage));
}

DWORD frameWait(double frameMs, float cpuUsage, ProcessorBudget& budget, const ProcessClocks& now) {
    const double share = usableCpuUsage(cpuUsage);
    const DWORD wait = waitForShare(frameMs, share);
    if (share >= 1.0) { // "take all": only the minimum period bounds the frame rate
        budget.reset();
        return wait;
    }
    const double budgetWait =
        std::ceil(std::fmin(budget.waitAfterFrame(now, share), longestWaitMs));
    return std::max(wait, static_cast<DWORD>(budgetWait));
}

double preciseMilliseconds() {
    static const CounterSource counter = performanceCounter();
    return secondsBetween(0, counter.read(), counter.countsPerSecond) * 1000.0;
}

ScreenRect clientBuffer(HWND window) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    return ScreenRect{0, 0, client.right - 1, client.bottom - 1};
}

bool BasicGLWindow::collectSwapHints(const DirtyRegion& region, const RegionList& list,
                                     std::vector<ScreenRect>& hints) const {
    if (addSwapHintRect_ == nullptr || !region.hasRects())
        return true;
    if (!list.listed)
        return false;
    hints.insert(hints.end(), list.rects.begin(), list.rects.end());
    return true;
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
    const double frameStartMs = preciseMilliseconds();
    {
        CurrentContext current(window, renderContext_);
        if (current.isCurrent()) {
            regionIndex_ = (regionIndex_ + 1) & regionMask_;
            DirtyRegion& region = regions_[regionIndex_];
            const ScreenRect buffer = clientBuffer(window);
            // Each list is read once, for its clear, its choice and its swap hints. The swap
            // must bring both the cleared old pictures and the new ones to the screen: unless
            // both lists can be read, nothing is announced and it brings everything.
            const RegionList shown = listOf(region);
            std::vector<ScreenRect> hints;
            bool hintsComplete = collectSwapHints(region, shown, hints);
            const bool wholeColour = ruleClearsWhole(shown, buffer);
            // Unset, or a list that cannot be read: a full clear is always a correct picture.
            clearRectsOrWhole(shown.rects, wholeColour || !shown.listed, GL_COLOR_BUFFER_BIT);
            region.reset();
            frameSeconds_ = frameClock_.seconds();
            draw(region);
            const RegionList drawn = listOf(region);
            const bool wholeDepth = ruleClearsWhole(drawn, buffer);
            hintsComplete = hintsComplete && collectSwapHints(region, drawn, hints);
            if (wholeColour || wholeDepth)
                hints.assign(1, buffer);
            if (hintsComplete)
                announceSwapHints(hints);
            SwapBuffers(current.deviceContext());
            clearRectsOrWhole(drawn.rects, wholeDepth || !drawn.listed, GL_DEPTH_BUFFER_BIT);
        }
    }
    if (!isTimerDriven(window))
        throttle(frameStartMs);
}

bool BasicGLWindow::ruleClearsWhole(const RegionList& list, const ScreenRect& buffer) const {
    return list.listed && wholeClearIsCheaper(list.rects, buffer.width() + 1, buffer.height() + 1,
                                              wholeClearRule_);
}

void BasicGLWindow::throttle(double frameStartMs) {
    const ProcessClocks now = {preciseMilliseconds(), processorMilliseconds()};
    // A frame across a jump of the clock (a machine waking from sleep) waits as a short one.
    const double frameMs = usableFrameMilliseconds(now.wallMs - frameStartMs);
    const DWORD wait = frameWait(frameMs, cpuUsage_, processorBudget_, now);
    MsgWaitForMultipleObjects(0, nullptr, TRUE, wait, inputWakeMask);
}
