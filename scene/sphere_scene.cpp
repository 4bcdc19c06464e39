#include "scene/sphere_scene.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <random>

#include "scene/frame_interval.h"
#include "scene/gl_headers.h"
#include "scene/tessellation.h"

namespace {

// View and projection.
constexpr double eyeDistance = 3.0;
constexpr double fieldOfView = 45.0;
constexpr double nearPlane = 0.5;
constexpr double farPlane = 5.5;

// The motion of object p, all of it a multiple of the motion phase. Every rotation turns at
// (factor * n + base) degrees per unit of phase and starts at offset * n degrees, n being the
// orbit number q (p + 1, or 1 for all when concentric) for the orbit and p for the spin.
struct Rotation {
    int factor, base, offset;
};
constexpr Rotation orbitAboutY = {3, 20, 120}, orbitAboutZ = {2, 20, 240}, orbitAboutX = {1, 20, 0};
constexpr Rotation spinAboutY = {8, 28, 0}, spinAboutZ = {4, 24, 0}, spinAboutX = {2, 22, 0};

constexpr double orbitTerm = 1.8;   // orbit radius = orbitTerm - size, in unit-sphere units
constexpr double nestingStep = 0.7; // concentric object p is (count - 0.7 p) / count of the size

// Colours. Hues are radians, unlike every other angle here (those are degrees for glRotatef).
constexpr double hueRate = 0.5;   // radians per second of frame time, when colours cycle
constexpr double fixedHue = 60.0; // radians, when they do not
// One period of the phase gives every angle again (motionPhasePeriod); the hue repeats after a
// full turn of its rate.
constexpr double turnDegrees = 360.0;
constexpr double huePeriodSeconds = fullTurn / hueRate;

constexpr int startAngleRange = 32767;

// The value reduced into 0..period; a negative one too (a hand-edited negative velocity).
double withinPeriod(double value, double period) {
    const double reduced = std::fmod(value, period);
    return reduced < 0.0 ? reduced + period : reduced;
}

// The angle of a rotation of object number n at the given phase, plus a start angle in degrees,
// within one turn.
float rotationAngle(const Rotation& r, int n, double phase, float start = 0.0f) {
    return static_cast<float>(
        withinPeriod(phase * (r.factor * n + r.base) + start + r.offset * n, turnDegrees));
}

void setUpMaterialsAndLight() {
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, black);
    glMaterialfv(GL_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_BACK, GL_AMBIENT, black);
    glMateriali(GL_BACK, GL_SHININESS, 64);

    // Given under the identity model-view matrix: a point light fixed in eye coordinates.
    const GLfloat lightPosition[] = {10.0f, 10.0f, 10.0f, 1.0f};
    const GLfloat lightAmbient[] = {0.5f, 0.5f, 0.5f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);

    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

StartAngles startAnglesFrom(const StartAngleDraw& draw) {
    const auto angle = [&] { return static_cast<float>(draw() * 360 / startAngleRange); };
    StartAngles start;
    start.y = angle();
    start.z = angle();
    start.x = angle();
    return start;
}

StartAngleDraw seededStartAngleDraw(uint32_t seed) {
    auto generator = std::make_shared<std::minstd_rand>(seed);
    return
        [generator] { return std::uniform_int_distribution<int>(0, startAngleRange)(*generator); };
}

ObjectPose objectPose(const SceneSettings& settings, double motionPhase, double colourTime,
                      const StartAngles& start, int p) {
    const int q = settings.concentric ? 1 : p + 1;
    ObjectPose pose;
    pose.orbitY = rotationAngle(orbitAboutY, q, motionPhase, start.y);
    pose.orbitZ = rotationAngle(orbitAboutZ, q, motionPhase, start.z);
    pose.orbitX = rotationAngle(orbitAboutX, q, motionPhase, start.x);
    pose.size = drawnSize(settings.size);
    pose.orbitRadius = static_cast<float>(orbitTerm - pose.size);
    pose.spinY = rotationAngle(spinAboutY, p, motionPhase);
    pose.spinZ = rotationAngle(spinAboutZ, p, motionPhase);
    pose.spinX = rotationAngle(spinAboutX, p, motionPhase);

    const double baseHue = settings.cycleColors ? colourTime * hueRate : fixedHue;
    pose.hue = static_cast<float>(baseHue + p * fullTurn / settings.count);
    pose.nestingScale =
        settings.concentric
            ? static_cast<float>((settings.count - nestingStep * p) / settings.count)
            : 1.0f;
    pose.kind = shapeKindOf(settings, p);
    return pose;
}

void applyPose(const ObjectPose& pose) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, eyeDistance, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0); // world +x up on screen
    glRotatef(pose.orbitY, 0.0f, 1.0f, 0.0f);
    glRotatef(pose.orbitZ, 0.0f, 0.0f, 1.0f);
    glRotatef(pose.orbitX, 1.0f, 0.0f, 0.0f);
    glTranslatef(pose.orbitRadius, 0.0f, 0.0f);
    glRotatef(pose.spinY, 0.0f, 1.0f, 0.0f);
    glRotatef(pose.spinZ, 0.0f, 0.0f, 1.0f);
    glRotatef(pose.spinX, 1.0f, 0.0f, 0.0f);

    GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    colorFromHue(pose.hue, colour);
    glMaterialfv(GL_BACK, GL_DIFFUSE, colour);

    if (pose.nestingScale != 1.0f)
        glScalef(pose.nestingScale, pose.nestingScale, pose.nestingScale);
    glScalef(pose.size, pose.size, pose.size);
}

SphereScene::SphereScene(const SceneSettings* initial)
    : listBase_(0), rebuildLists_(0), settings_{}, previousTime_(0.0), currentTime_(0.0),
      motionPhase_(0.0), colourTime_(0.0) {
    if (initial)
        settings_ = *initial;
    else
        setDefaultSettings(settings_);
    const auto now = static_cast<uint32_t>(std::time(nullptr)); // whole seconds suffice
    angleDraw_ = seededStartAngleDraw(now);
    startAngles_ = startAnglesFrom(angleDraw_);
}

bool SphereScene::init() {
    listBase_ = glGenLists(shapeKindCount);
    if (listBase_ == 0)
        return false;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    buildLists();
    setUpMaterialsAndLight();
    return true;
}

void SphereScene::buildLists() {
    const ShapeBox flatBox = {-1.0f, 1.0f, -1.0f, 1.0f, -beltHalfHeight, beltHalfHeight};
    const unsigned detail = static_cast<unsigned>(tessellationDetail(settings_.detail));
    for (int k = 0; k < shapeKindCount; ++k) {
        shapeLists_[k].beginList(listBase_ + k, GL_COMPILE);
        buildShape(detail, static_cast<unsigned>(k + 1));
        shapeLists_[k].endList();
    }
    for (int kind : {SphericalRings, MultipleSphericalRings, SphericalStripes})
        shapeLists_[kind].setBox(flatBox);
}

bool SphereScene::resize(int32_t width, int32_t height) { return setView(0, 0, width, height); }

bool SphereScene::setView(int32_t x, int32_t y, int32_t width, int32_t height) {
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero-sized client area (a window being laid out) gets a square projection rather than
    // an infinite or undefined aspect ratio.
    const double aspect = (width > 0 && height > 0) ? static_cast<double>(width) / height : 1.0;
    gluPerspective(fieldOfView, aspect, nearPlane, farPlane);
    return true;
}

void SphereScene::drawFrame(double frameTime, RectCollector& region) {
    beginFrame(frameTime);
    drawObjects(startAngles_, region);
}

void SphereScene::beginFrame(double frameTime) {
    if (rebuildLists_) {
        shutdown();
        init();
        rebuildLists_ = 0;
    }
    advanceTime(frameTime);
}

void SphereScene::drawObjects(const StartAngles& start, RectCollector& region) {
    forEachPosedObject(start, [&](int kind) { shapeLists_[kind].drawWithBounds(region); });
}

void SphereScene::shutdown() {
    // Without lists (init failed) there is nothing of ours to delete.
    if (listBase_ != 0)
        glDeleteLists(listBase_, shapeKindCount);
}

void SphereScene::advanceTime(double frameTime) {
    previousTime_ = currentTime_;
    currentTime_ = frameTime;
    // Double frame times keep the interval exact to well under a microsecond at any uptime; an
    // interval no real frame can take (a jump of the clock) moves everything as one short frame.
    const double interval = usableFrameInterval(currentTime_ - previousTime_);
    motionPhase_ = withinPeriod(motionPhase_ + interval * drawnVelocity(settings_.velocity),
                                motionPhasePeriod);
    colourTime_ = withinPeriod(colourTime_ + interval, huePeriodSeconds);
}

void SphereScene::setCount(int32_t count) { settings_.count = count; }

void SphereScene::setShapeIndex(int32_t shapeIndex) {
    settings_.shapeIndex = shapeIndex;
    settings_.mixed = mixedFlagFor(shapeIndex);
}

void SphereScene::setCycleColors(uint8_t cycle) { settings_.cycleColors = cycle; }

void SphereScene::setConcentric(uint8_t concentric) { settings_.concentric = concentric; }

void SphereScene::setSize(float size) { settings_.size = size; }

void SphereScene::setVelocity(float velocity) { settings_.velocity = velocity; }

void SphereScene::setDetail(int32_t detail) {
    // Only a change sets the flag; an equal value never withdraws a rebuild still pending.
    if (detail != settings_.detail) {
        settings_.detail = detail;
        rebuildLists_ = 1;
    }
}

void SphereScene::applyStoredSettings(const SceneSettings& stored) {
    if (stored.detail != settings_.detail)
        rebuildLists_ = 1;
    settings_ = stored; // as stored: mixed and the reserved byte included
}
