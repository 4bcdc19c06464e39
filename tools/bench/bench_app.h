// The saver's application object with the frames the benchmark sets beside the saver's own:
// the same drawing with whole-buffer clears, a bare floor frame, and the scene's two passes
// (screen bounds, drawing) one at a time. The frames run on a replay clock, so that every kind
// of frame draws the same poses.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include "app/saver_app.h"

enum class FrameVariant {
    Production,  // the saver's frame: clears and depth clears inside the dirty rectangles
    FullClear,   // the same drawing, whole colour and depth buffers cleared every frame
    ColourClear, // one whole colour clear, the depth cleared inside the rectangles as before
    RectClear,   // the saver's frame with rectangle clears however much they cover
};

// Where a replay starts: the scene as it stood (its motion, colour and start angles) and the
// replay clock's reading.
struct ReplayPoint {
    SphereScene scene;
    int64_t count;
};

class BenchApp final : public SaverApp {
public:
    // From now on the frame clock moves only by stepReplayClock, stepSeconds a step.
    void startReplayClock(double stepSeconds);
    void stepReplayClock() { replayCount_ += replayStep_; }
    double replaySeconds() const { return frameClock_.seconds(); }
    ReplayPoint replayPoint() const { return ReplayPoint{scene, replayCount_}; }
    // Back to the point: the next frames draw the poses drawn after it before.
    void rewind(const ReplayPoint& point);
    // Moves the scene on by the given seconds of motion without drawing.
    void skipMotion(double seconds);
    // Seconds of frame time after which every angle of the motion repeats (0 when it stands).
    double wholeMotionSeconds() const;

    // The next frames use this variant; both regions start unset, as after a size change.
    void setVariant(FrameVariant variant);
    // One frame through the framework's own renderFrame.
    void renderVariantFrame(HWND window);
    void draw(DirtyRegion& region) override;
    // The saver's, and the buffer's size for the rectangles' share.
    void resize(int32_t width, int32_t height) override;
    // What the saver's frames left in their regions since the last call: the mean share of the
    // buffer their rectangles cover and the mean number of rectangles.
    void takeRectStats(double& areaShare, double& rectCount);

    // The floor: one whole clear, the scene's display lists under the poses of frameTime, one
    // swap; no regions, no bounds, no throttle. Needs the context current on deviceContext.
    void drawFloorFrame(HDC deviceContext, double frameTime);

    // The passes move the scene on a clock of their own, continuing from the framework's last
    // frame time.
    void startOwnClock();
    void advanceScene();
    // Every object's screen rectangle, computed as a frame computes it, without drawing.
    void boundsPass();
    // Every object's display list under its pose, without computing rectangles.
    void drawingPass();
    // Needs the context current; false if no list could be made.
    bool prepareBoundsOnlyShapes();

private:
    void addRectStats(const DirtyRegion& region);

    FrameVariant variant_ = FrameVariant::Production;
    int32_t bufferWidth_ = 0;
    int32_t bufferHeight_ = 0;
    double areaShareSum_ = 0.0;
    double rectCountSum_ = 0.0;
    int statFrames_ = 0;
    DirtyRegion fullClearRects_; // what a full-clear frame draws, kept out of the frame's region
    // Each shape's box with an empty display list: drawWithBounds then only computes the rectangle.
    ShapeList boundsOnlyShapes_[shapeKindCount];
    GLuint emptyList_ = 0;
    double clockBase_ = 0.0;
    double clockStart_ = 0.0;
    int64_t replayCount_ = 0;
    int64_t replayStep_ = 0;
};
