/*
 * Draws the saver's scene in several variants and in separate passes whose costs can be compared.
 * The variant decides how renderVariantFrame and draw treat the dirty regions, and so how much
 * gets cleared. Time comes from one of two sources: a replay counter that rewind and skipMotion
 * set, for repeatable motion, or the wall clock, from startOwnClock on. Production frames also add
 * up rectangle statistics, which takeRectStats averages and resets.
 */
#include "tools/bench/bench_app.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/sphere_scene.h"
#include "tools/bench/bench_clock.h"

namespace {

constexpr int64_t replayCountsPerSecond = 1000000;

// Keeps nothing: the bounds pass is timed without the dirty-region bookkeeping.
class DiscardRects final : public RectCollector {
public:
    void addRect(const ScreenRect&) override {}
};

} // namespace

void BenchApp::startReplayClock(double stepSeconds) {
    // Rounded to whole counts: a step of 1/60 s becomes 16667 microseconds.
    replayStep_ = std::llround(stepSeconds * replayCountsPerSecond);
    // The source reads replayCount_ through this object, which must outlive its use and stay in
    // place.
    setCounterSource(CounterSource{[this] { return replayCount_; }, replayCountsPerSecond});
}

void BenchApp::rewind(const ReplayPoint& point) {
    // Scene and count go back together; with only one of them restored, the scene's next time step
    // would not fit its state.
    scene = point.scene;
    replayCount_ = point.count;
}

void BenchApp::skipMotion(double seconds) {
    // In steps the scene takes as real frame intervals (it counts a longer one as one frame).
    constexpr double longestStep = 30.0;
    // 70 s are taken as steps of 30, 30 and 10 s; zero or less moves nothing.
    for (double left = seconds; left > 0.0; left -= longestStep) {
        replayCount_ += std::llround(std::min(left, longestStep) * replayCountsPerSecond);
        scene.advanceTime(replaySeconds());
    }
}

double BenchApp::wholeMotionSeconds() const {
    // Only the speed matters, not its direction. A scene standing still has no period and gives 0.
    const double velocity = std::fabs(drawnVelocity(scene.settingsRecord().velocity));
    return velocity > 0.0 ? motionPhasePeriod / velocity : 0.0;
}

void BenchApp::setVariant(FrameVariant variant) {
    variant_ = variant;
    wholeClearRule_ = variant == FrameVariant::RectClear ? neverWholeClear : measuredWholeClearRule;
    // Rectangles left by the previous variant must not shape the first clear of the new one.
    regions_[0].reset();
    regions_[1].reset();
}

void BenchApp::renderVariantFrame(HWND window) {
    // Unset regions make the frame clear the whole colour buffer; drawing sets them again, so
    // the depth clear after the swap stays inside the rectangles.
    if (variant_ == FrameVariant::ColourClear) {
        regions_[0].reset();
        regions_[1].reset();
    }
    renderFrame(window);
}

void BenchApp::draw(DirtyRegion& region) {
    if (variant_ != FrameVariant::FullClear) {
        SaverApp::draw(region);
        if (variant_ == FrameVariant::Production)
            addRectStats(region);
        return;
    }
    // The frame's region stays unset, so the framework clears both buffers whole.
    SaverApp::draw(fullClearRects_);
    // Emptied so that the next frame does not start with this frame's rectangles.
    fullClearRects_.reset();
}

void BenchApp::resize(int32_t width, int32_t height) {
    SaverApp::resize(width, height);
    bufferWidth_ = width;
    bufferHeight_ = height;
}

void BenchApp::addRectStats(const DirtyRegion& region) {
    std::vector<ScreenRect> rects;
    // A frame without fetched rectangles is left out of statFrames_ too, so it does not pull the
    // averages down.
    if (!region.fetchRects(rects))
        return;
    const double bufferArea = static_cast<double>(bufferWidth_) * bufferHeight_;
    const double area = areaInsideBuffer(rects, bufferWidth_, bufferHeight_);
    areaShareSum_ += bufferArea > 0.0 ? area / bufferArea : 0.0;
    rectCountSum_ += static_cast<double>(rects.size());
    ++statFrames_;
}

void BenchApp::takeRectStats(double& areaShare, double& rectCount) {
    // Shares of 0.2 and 0.4 over two frames give 0.3; with no frames counted both results are 0.
    areaShare = statFrames_ > 0 ? areaShareSum_ / statFrames_ : 0.0;
    rectCount = statFrames_ > 0 ? rectCountSum_ / statFrames_ : 0.0;
    areaShareSum_ = rectCountSum_ = 0.0;
    statFrames_ = 0;
}

void BenchApp::startOwnClock() {
    // Both are read together, so that advanceScene continues from the current frame time: a base
    // of 100 s gives 102 s after two seconds.
    clockBase_ = frameTime();
    clockStart_ = wallSeconds();
}

void BenchApp::advanceScene() { scene.advanceTime(clockBase_ + (wallSeconds() - clockStart_)); }

void BenchApp::drawFloorFrame(HDC deviceContext, double frameTime) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.advanceTime(frameTime);
    drawingPass();
    SwapBuffers(deviceContext);
}

bool BenchApp::prepareBoundsOnlyShapes() {
    // The list id is kept for later calls. glGenLists gives 0 on failure, and needs a current
    // OpenGL context.
    if (emptyList_ == 0)
        emptyList_ = glGenLists(1);
    if (emptyList_ == 0)
        return false;
    for (int kind = 0; kind < shapeKindCount; ++kind) {
        boundsOnlyShapes_[kind] = scene.shapeList(kind);
        // Nothing is drawn between begin and end, so one empty list serves every kind. This must
        // have succeeded before boundsPass uses the shapes.
        boundsOnlyShapes_[kind].beginList(emptyList_, GL_COMPILE);
        boundsOnlyShapes_[kind].endList();
    }
    return true;
}

void BenchApp::boundsPass() {
    DiscardRects discard;
    scene.forEachPosedObject([&](int kind) { boundsOnlyShapes_[kind].drawWithBounds(discard); });
}

void BenchApp::drawingPass() {
    scene.forEachPosedObject([&](int kind) { glCallList(scene.shapeList(kind).listId()); });
}
