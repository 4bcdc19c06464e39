// The scene object: live settings, the six display lists, the motion clock and the random start
// angles; draws every object of one frame. Knows nothing of windows: every call expects the
// caller's OpenGL context to be current (construction and the setters excepted).
#pragma once

#include <cstdint>
#include <functional>

#include "scene/color.h"
#include "scene/scene_settings.h"
#include "scene/screen_rect.h"
#include "scene/shape_list.h"

struct StartAngles {
    float y, z, x; // whole degrees 0..360, drawn in this order
};

// Every angle of the motion is the motion phase times a whole number plus fixed offsets, so the
// whole motion repeats after this much phase (velocity times frame time).
constexpr double motionPhasePeriod = 360.0;

// The random source of the start angles: each call gives a number 0..32767.
using StartAngleDraw = std::function<int()>;
// Three start angles from three draws, y first, then z, then x: each (r * 360) / 32767 in integer
// arithmetic, so a whole degree 0..360.
StartAngles startAnglesFrom(const StartAngleDraw& draw);
// A generator with the range 0..32767 started from seed.
StartAngleDraw seededStartAngleDraw(uint32_t seed);

// Where and how one object is drawn in a frame; every angle in degrees.
struct ObjectPose {
    float orbitY, orbitZ, orbitX; // the three orbit rotations, about y, z and x
    float orbitRadius;            // translation along x after the orbit rotations
    float spinY, spinZ, spinX;    // the object's own spin
    float hue;                    // radians, for colorFromHue
    float nestingScale;           // 1 unless concentric
    float size;                   // the common scale
    int kind;                     // shape kind 0..5
};

// Pose of object p of this frame, from the settings, the motion phase, the colour's time
// (seconds, any value: only its hue's cosines are used) and the start angles. Angles come out
// within one turn (0..360 degrees), the same rotations at full single precision.
ObjectPose objectPose(const SceneSettings& settings, double motionPhase, double colourTime,
                      const StartAngles& start, int p);
// Sets the model-view matrix for a pose (from the eye's view) and the back-face colour.
void applyPose(const ObjectPose& pose);

class SphereScene {
public:
    // initial: an optional 24-byte record copied as it is; without one, the defaults.
    explicit SphereScene(const SceneSettings* initial = nullptr);

    bool init();
    bool resize(int32_t width, int32_t height);
    // Viewport and projection for a view whose lower-left corner is at (x, y) of the window;
    // resize is the view of the whole window.
    bool setView(int32_t x, int32_t y, int32_t width, int32_t height);
    // frameTime: seconds since the window's time base. beginFrame, then the objects under the
    // scene's own start angles.
    void drawFrame(double frameTime, RectCollector& region);
    // What a frame does once however many views it draws: rebuilds lists still pending and
    // moves the clock.
    void beginFrame(double frameTime);
    // Every object of the current frame in the current view, its orbits turned by start.
    void drawObjects(const StartAngles& start, RectCollector& region);
    void shutdown();
    // Moves the clock to frameTime; the motion and the colour advance by the interval since the
    // previous frame (one frame of the minimum period when no real frame can take that interval).
    void advanceTime(double frameTime);
    // A frame's pose loop: each drawn object's pose applied, then perObject(its shape kind).
    // drawObjects draws through it, and the benchmark times its passes through it.
    template <typename PerObject>
    void forEachPosedObject(const StartAngles& start, PerObject perObject) const;
    template <typename PerObject> void forEachPosedObject(PerObject perObject) const {
        forEachPosedObject(startAngles_, perObject);
    }

    double currentTime() const { return currentTime_; }
    // Integral of velocity over frame time, kept within one period of every angle (0..360).
    double motionPhase() const { return motionPhase_; }
    // Seconds of colour change, kept within one period of the hue (0..4 pi).
    double colourTime() const { return colourTime_; }
    const StartAngles& startAngles() const { return startAngles_; }
    // Construction draws the angles from the calendar time; a fixed moment needs fixed ones.
    void setStartAngles(const StartAngles& start) { startAngles_ = start; }
    // Three more start angles from the generator that gave the scene's own.
    StartAngles drawStartAngles() { return startAnglesFrom(angleDraw_); }
    uint32_t listBase() const { return listBase_; }
    const ShapeList& shapeList(int kind) const { return shapeLists_[kind]; }
    bool rebuildPending() const { return rebuildLists_ != 0; }

    void setCount(int32_t count);
    void setShapeIndex(int32_t shapeIndex);
    void setCycleColors(uint8_t cycle);
    void setConcentric(uint8_t concentric);
    void setSize(float size);
    void setVelocity(float velocity);
    void setDetail(int32_t detail);
    const SceneSettings& settingsRecord() const { return settings_; }
    static constexpr uint32_t settingsRecordSize() { return sizeof(SceneSettings); }
    void applyStoredSettings(const SceneSettings& stored);

private:
    void buildLists();

    uint32_t listBase_;
    ShapeList shapeLists_[shapeKindCount];
    uint8_t rebuildLists_;
    SceneSettings settings_;
    double previousTime_;
    double currentTime_;
    double motionPhase_;
    double colourTime_;
    StartAngles startAngles_;
    StartAngleDraw angleDraw_;
};

template <typename PerObject>
void SphereScene::forEachPosedObject(const StartAngles& start, PerObject perObject) const {
    const int objects = drawnObjectCount(settings_.count);
    for (int p = 0; p < objects; ++p) {
        const ObjectPose pose = objectPose(settings_, motionPhase_, colourTime_, start, p);
        applyPose(pose);
        perObject(pose.kind);
    }
}
