// The scene renderer: object poses, colours, the clock, and real frames in a WGL context.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <GL/glu.h>

#include "scene/frame_interval.h"
#include "scene/sphere_scene.h"
#include "scene/tessellation.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/pixels.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Counts rectangles and ignores their contents, for tests that need a collector to pass to
// drawFrame but care at most about how many arrive.
class RectCount final : public RectCollector {
public:
    void addRect(const ScreenRect&) override { ++added; }
    int added = 0;
};

// ---- An independent model of the expected motion ------------------------------------------

struct ExpectedPose {
    // Angles are in degrees and not reduced to one turn, hue is in radians, and all are double so
    // that the model adds little rounding of its own to a comparison. Compare the angles through
    // degreesApart, not directly.
    double orbitY, orbitZ, orbitX, radius, spinY, spinZ, spinX, hue, nesting;
    int kind;
};

// Written per mode, from the rates each object is meant to have, rather than from a shared q.
ExpectedPose expectedPose(const SceneSettings& s, double phase, double time, const StartAngles& a,
                          int p) {
    ExpectedPose e;
    const double f = phase;
    // Concentric objects differ only in nesting, spin, hue and kind. Putting p = 0 into the normal
    // formulas gives these three orbit lines: 3 * 0 + 23 = 23 and 120 * (0 + 1) = 120.
    if (s.concentric) { // one shared orbit: every object moves as object 0 of normal mode
        e.orbitY = f * 23 + a.y + 120;
        e.orbitZ = f * 22 + a.z + 240;
        e.orbitX = f * 21 + a.x;
        // Scales shrink evenly from 1 but stay above 0.3, because p is less than count: with four
        // objects the last gets 1 - 0.7 * 3 / 4 = 0.475.
        e.nesting = 1.0 - 0.7 * p / s.count;
    } else {
        e.orbitY = f * (3 * p + 23) + a.y + 120.0 * (p + 1);
        e.orbitZ = f * (2 * p + 22) + a.z + 240.0 * (p + 1);
        e.orbitX = f * (p + 21) + a.x;
        e.nesting = 1.0;
    }
    // An object of radius size therefore reaches 1.8 from the centre whatever its size, before any
    // nesting scale.
    e.radius = 1.8 - s.size;
    // Spin depends on p in both modes, so concentric objects still turn differently on their
    // shared orbit. The start angles shift only the orbit.
    e.spinY = f * (8 * p + 28);
    e.spinZ = f * (4 * p + 24);
    e.spinX = f * (2 * p + 22);
    // The constant 60.0 is in radians like the rest of the hue, not degrees. The last term spreads
    // the objects evenly round the colour circle.
    e.hue = (s.cycleColors ? time / 2.0 : 60.0) + 2 * kPi * p / s.count;
    // Mixed indices run on from the shape index and wrap at six: index 11 gives kinds 5, 0, 1 for
    // the first three objects.
    e.kind = s.mixed ? (p + s.shapeIndex) % 6 : s.shapeIndex;
    return e;
}

// Angles are the same rotation when they differ by whole turns.
double degreesApart(double got, double want) {
    // std::remainder rounds to the nearest whole turn, so the result is at most 180. Angles 359.9
    // and 0.1 come out 0.2 apart, where a plain difference would say 359.8.
    return std::fabs(std::remainder(got - want, 360.0));
}
double radiansApart(double got, double want) {
    // The same idea with a turn of 2 pi, for hues.
    return std::fabs(std::remainder(got - want, 2 * kPi));
}

// Column-major 4x4 matrices as OpenGL keeps them.
using Mat = std::array<double, 16>;

// Mat m{} zeroes all sixteen elements first; only the diagonal then needs setting.
Mat identity() {
    Mat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// Returns a * b, so b acts on a vertex first, as when OpenGL multiplies the current matrix by a
// new one. The sums accumulate in r, which must start at zero.
Mat multiply(const Mat& a, const Mat& b) {
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

// The matrix glRotate builds for a unit axis. Unlike glRotate, it does not normalise the axis, so
// callers must pass one of length 1. For 90 degrees about z, m[1] = 1 and m[4] = -1: x turns into
// y.
Mat rotation(double degrees, double x, double y, double z) {
    const double r = degrees * kPi / 180.0, c = std::cos(r), s = std::sin(r);
    Mat m = identity();
    m[0] = x * x * (1 - c) + c;
    m[1] = y * x * (1 - c) + z * s;
    m[2] = x * z * (1 - c) - y * s;
    m[4] = x * y * (1 - c) - z * s;
    m[5] = y * y * (1 - c) + c;
    m[6] = y * z * (1 - c) + x * s;
    m[8] = x * z * (1 - c) + y * s;
    m[9] = y * z * (1 - c) - x * s;
    m[10] = z * z * (1 - c) + c;
    return m;
}

Mat translation(double x) {
    Mat m = identity();
    // Elements 12 to 14 hold the translation in column-major order; only x is needed, as objects
    // are pushed out along their own x axis.
    m[12] = x;
    return m;
}

Mat scaling(double s) {
    Mat m = identity();
    m[0] = m[5] = m[10] = s;
    return m;
}

// The eye at (0, 0, 3) looking at the origin with +x up: screen right is -y... derived by hand:
// forward f = (0, 0, -1), up u = (1, 0, 0), side s = f x u = (0, -1, 0).
Mat eyeView() {
    // Each line below fills one row, and neighbours in a row are four elements apart because
    // storage goes by column.
    Mat m{};
    // rows: s, u, -f
    m[0] = 0, m[4] = -1, m[8] = 0;
    m[1] = 1, m[5] = 0, m[9] = 0;
    m[2] = 0, m[6] = 0, m[10] = 1;
    // The eye lies on the z axis, so moving it to the origin changes only depth: the scene centre
    // lands at z = -3, between the near plane at 0.5 and the far plane at 5.5.
    m[14] = -3;
    m[15] = 1;
    return m;
}

// Read the product from the bottom up to follow a vertex: it is scaled by size and nesting, spun
// about its own centre, moved out by the orbit radius, turned round the orbit and finally seen
// from the eye. Scaling sits after the translation in the product, so nesting shrinks the object
// but not its orbit.
Mat expectedModelView(const ExpectedPose& e, double size) {
    Mat m = eyeView();
    m = multiply(m, rotation(e.orbitY, 0, 1, 0));
    m = multiply(m, rotation(e.orbitZ, 0, 0, 1));
    m = multiply(m, rotation(e.orbitX, 1, 0, 0));
    m = multiply(m, translation(e.radius));
    m = multiply(m, rotation(e.spinY, 0, 1, 0));
    m = multiply(m, rotation(e.spinZ, 0, 0, 1));
    m = multiply(m, rotation(e.spinX, 1, 0, 0));
    m = multiply(m, scaling(e.nesting));
    return multiply(m, scaling(size));
}

// Perspective 45 degrees, near 0.5, far 5.5, as gluPerspective defines it.
Mat expectedProjection(double aspect) {
    // The cotangent of half the 45 degree view angle, about 2.414. With these planes m[10] is 6 /
    // -5 = -1.2 and m[14] is 5.5 / -5 = -1.1.
    const double f = 1.0 / std::tan(22.5 * kPi / 180.0), n = 0.5, fa = 5.5;
    Mat m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (fa + n) / (n - fa);
    m[11] = -1;
    m[14] = 2 * fa * n / (n - fa);
    return m;
}

// Starts from the record of a fresh scene, so size, velocity and detail keep that scene's defaults
// and a case needs to name only what it varies.
SceneSettings settingsWith(int count, uint8_t concentric, int32_t shapeIndex, uint8_t cycle) {
    SphereScene defaults;
    SceneSettings s = defaults.settingsRecord();
    s.count = count;
    s.concentric = concentric;
    s.shapeIndex = shapeIndex;
    // In these tests an index of 6 or more means mixed kinds, so the flag always agrees with the
    // index. Records where the two disagree are built by hand in the out-of-range test.
    s.mixed = shapeIndex >= 6;
    s.cycleColors = cycle;
    return s;
}

struct PoseCase {
    int count;
    uint8_t concentric;
    int32_t shapeIndex;
    uint8_t cycle;
};

// Covers one object up to twenty, both orbit modes, cycling on and off, and mixed as well as
// single shapes. The index 11 cases begin at kind 5, so they wrap at the second object.
const PoseCase kPoseCases[] = {
    {1, 0, 11, 1}, {1, 1, 11, 1}, {3, 0, 11, 0}, {4, 1, 2, 1},
    {7, 0, 6, 1},  {7, 1, 8, 0},  {20, 0, 9, 1}, {20, 1, 0, 1},
};

// ---- Pure pose ------------------------------------------------------------------------------

TEST(ObjectPose, MatchesTheIndependentModelInBothModes) {
    // 360 is a legal start angle, yet a pose angle must lie below 360, so this value exercises the
    // reduction even at phase 0.
    const StartAngles start = {17.0f, 245.0f, 360.0f};
    for (const PoseCase& c : kPoseCases) {
        const SceneSettings s = settingsWith(c.count, c.concentric, c.shapeIndex, c.cycle);
        // Phase 0 leaves the start offsets alone, while 13.3 takes the fast spins through several
        // turns: object 19 spins 13.3 * 180 = 2394 degrees about y. Both sides receive the same
        // float, so its rounding cannot separate them.
        for (float phase : {0.0f, 0.75f, 13.3f}) {
            for (int p = 0; p < c.count; ++p) {
                const ObjectPose got = objectPose(s, phase, 4.25f, start, p);
                const ExpectedPose e = expectedPose(s, phase, 4.25f, start, p);
                SCOPED_TRACE(testing::Message()
                             << "count " << c.count << " concentric " << int(c.concentric)
                             << " phase " << phase << " p " << p);
                for (auto [gotAngle, wantAngle] : {std::pair<float, double>{got.orbitY, e.orbitY},
                                                   {got.orbitZ, e.orbitZ},
                                                   {got.orbitX, e.orbitX},
                                                   {got.spinY, e.spinY},
                                                   {got.spinZ, e.spinZ},
                                                   {got.spinX, e.spinX}}) {
                    // The range is checked separately because degreesApart accepts angles that are
                    // whole turns off and would not notice a missing reduction.
                    EXPECT_GE(gotAngle, 0.0f);
                    EXPECT_LT(gotAngle, 360.0f) << "within one turn";
                    EXPECT_LT(degreesApart(gotAngle, wantAngle), 1e-4) << wantAngle;
                }
                EXPECT_FLOAT_EQ(got.orbitRadius, e.radius);
                EXPECT_FLOAT_EQ(got.hue, e.hue);
                EXPECT_FLOAT_EQ(got.nestingScale, e.nesting);
                EXPECT_EQ(got.size, s.size);
                EXPECT_EQ(got.kind, e.kind);
            }
        }
    }
}

TEST(ObjectPose, NamedSequencesAndScales) {
    const StartAngles start = {0, 0, 0};
    // Index 6 starts at kind 0, so the seventh object is the first to repeat a kind.
    const SceneSettings mixed1 = settingsWith(7, 0, 6, 1);
    const int kinds1[] = {0, 1, 2, 3, 4, 5, 0};
    for (int p = 0; p < 7; ++p)
        EXPECT_EQ(objectPose(mixed1, 0, 0, start, p).kind, kinds1[p]);
    const SceneSettings mixed6 = settingsWith(3, 0, 11, 1);
    const int kinds6[] = {5, 0, 1};
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(objectPose(mixed6, 0, 0, start, p).kind, kinds6[p]);

    // Four objects give steps of 0.7 / 4 = 0.175.
    const SceneSettings nested = settingsWith(4, 1, 0, 1);
    const float scales[] = {1.0f, 0.825f, 0.65f, 0.475f};
    for (int p = 0; p < 4; ++p)
        EXPECT_FLOAT_EQ(objectPose(nested, 2.0f, 0, start, p).nestingScale, scales[p]);

    // size 0.8 orbits at radius 1.0, size 0.1 at 1.7
    SceneSettings big = settingsWith(1, 0, 0, 1);
    big.size = 0.8f;
    EXPECT_FLOAT_EQ(objectPose(big, 0, 0, start, 0).orbitRadius, 1.0f);
    big.size = 0.1f;
    EXPECT_FLOAT_EQ(objectPose(big, 0, 0, start, 0).orbitRadius, 1.7f);
}

// ---- Colour -----------------------------------------------------------------------------------

TEST(ColorFromHue, ExamplesAndTheUntouchedFourthFloat) {
    struct Case {
        float hue, r, g, b;
    };
    // Hue is in radians, with red at 0 and blue a third of a turn on. Taking nine whole turns
    // (56.549) from 60 leaves 3.451, beyond blue at 2.094, hence green with some blue.
    const Case cases[] = {
        {0.0f, 1, 0, 0},
        {60.0f, 0, 1, 0.688f},
        {static_cast<float>(2 * kPi / 3), 0, 0, 1},
        // the three constant hues of three objects without cycling
        {static_cast<float>(60.0 + 2 * kPi / 3), 1, 0.688f, 0},
        {static_cast<float>(60.0 + 4 * kPi / 3), 0.688f, 0, 1},
    };
    for (const Case& c : cases) {
        // The -1 values expose a channel that was never written, and 42 exposes a write past the
        // third float. The latter matters because other callers here pass arrays of only three
        // floats.
        float rgba[4] = {-1, -1, -1, 42.0f};
        colorFromHue(c.hue, rgba);
        EXPECT_NEAR(rgba[0], c.r, 1e-3) << c.hue;
        EXPECT_NEAR(rgba[1], c.g, 1e-3) << c.hue;
        EXPECT_NEAR(rgba[2], c.b, 1e-3) << c.hue;
        EXPECT_EQ(rgba[3], 42.0f);
    }
    // Fully saturated everywhere: one channel 1, one 0.
    for (int i = 0; i < 200; ++i) {
        // Steps of 0.1 up to 19.9 cover a little over three turns, so the wrap is crossed several
        // times. The comparisons are exact: the extreme channels must be 1 and 0 themselves, not
        // nearly so.
        float rgb[3];
        colorFromHue(i * 0.1f, rgb);
        const float hi = std::max({rgb[0], rgb[1], rgb[2]});
        const float lo = std::min({rgb[0], rgb[1], rgb[2]});
        EXPECT_EQ(hi, 1.0f);
        EXPECT_EQ(lo, 0.0f);
    }
}

// ---- Clock ------------------------------------------------------------------------------------

TEST(SceneClock, PhaseIntegratesVelocityWithoutAJump) {
    SphereScene scene;
    EXPECT_EQ(scene.currentTime(), 0.0);
    EXPECT_EQ(scene.motionPhase(), 0.0);
    scene.advanceTime(2.0); // first frame: the whole frame time at velocity 1.5
    EXPECT_DOUBLE_EQ(scene.motionPhase(), 3.0);
    EXPECT_EQ(scene.currentTime(), 2.0);
    // Changing the rate must leave the phase at 3 until time moves. The next half second then adds
    // 0.5 * 4 = 2. Computing phase as time * velocity would instead jump to 10.
    scene.setVelocity(4.0f);
    scene.advanceTime(2.5);
    EXPECT_DOUBLE_EQ(scene.motionPhase(), 5.0) << "the new rate applies from this frame on";
    scene.advanceTime(2.5);
    EXPECT_DOUBLE_EQ(scene.motionPhase(), 5.0) << "no time, no motion";
    // 10 seconds at 4 add 40.
    scene.advanceTime(12.5); // a pause in frames: the whole difference
    EXPECT_DOUBLE_EQ(scene.motionPhase(), 45.0);
    EXPECT_EQ(scene.currentTime(), 12.5);
    EXPECT_DOUBLE_EQ(scene.colourTime(), 12.5);
    // 60 seconds is the longest interval still taken as it is, so this adds the full 240 rather
    // than a short frame.
    scene.advanceTime(72.5); // a slow frame of 60 s at 4
    EXPECT_DOUBLE_EQ(scene.motionPhase(), 285.0);
    scene.advanceTime(102.5);
    // Every rate in the pose formulas is a whole number, so dropping 360 from the phase removes
    // whole turns from each angle and the picture does not jump.
    EXPECT_DOUBLE_EQ(scene.motionPhase(), 45.0) << "405, kept within one period";
    // The hue advances by half the time, so it repeats after 4 pi, about 12.566. Eight periods
    // come off 102.5 here, leaving about 1.969.
    EXPECT_NEAR(scene.colourTime(), std::fmod(102.5, 4 * kPi), 1e-12)
        << "kept within the hue's period";
}

// Only an interval a real frame can take moves the clock by itself; anything else (a jump of
// the clock, a frame time before the previous, not a number) moves it as one frame of 17 ms.
TEST(SceneClock, IntervalsNoRealFrameCanTakeMoveAsOneShortFrame) {
    struct Case {
        double interval, used;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit is inclusive: 60.0 passes and 60.001 does not. A zero interval is also valid and
    // must stay zero, since replacing it would move a scene whose time stands still.
    const Case cases[] = {
        {0.0, 0.0},      {0.018, 0.018},    {20.0, 20.0},  {60.0, 60.0},
        {60.001, 0.017}, {259200.0, 0.017}, {-0.5, 0.017}, {nan, 0.017},
    };
    for (const Case& c : cases) {
        // Tests the rule alone first, then through a scene, where the interval is the difference
        // of two frame times.
        EXPECT_DOUBLE_EQ(usableFrameInterval(c.interval), c.used) << c.interval;
        SphereScene scene;
        scene.setVelocity(2.0f);
        scene.advanceTime(1.0);
        // The first second brings the phase to 2, and this frame adds twice the used interval:
        // 2.034 for a rejected one, 122 for 60 seconds. The looser tolerance allows for the
        // rounding in adding 1.0 and taking it off again.
        scene.advanceTime(1.0 + c.interval);
        EXPECT_NEAR(scene.motionPhase(), std::fmod(2.0 * (1.0 + c.used), 360.0), 1e-9)
            << c.interval;
        EXPECT_NEAR(scene.colourTime(), std::fmod(1.0 + c.used, 4 * kPi), 1e-9) << c.interval;
    }
}

// For the same frame times, the first hour looks as it did: every angle of every object within
// 0.01 degree (modulo a turn) and every hue within 1e-5 radian (modulo 2 pi) of the formulas
// worked out without reduction, at 56 jittered frames a second.
TEST(SceneClock, FirstHourPosesMatchTheUnreducedFormulas) {
    for (uint8_t concentric : {0, 1}) {
        SCOPED_TRACE(concentric ? "concentric" : "normal");
        const SceneSettings s = settingsWith(20, concentric, 9, 1);
        SphereScene scene;
        scene.applyStoredSettings(s);
        scene.setStartAngles({17.0f, 245.0f, 360.0f});
        // phase and time run on without reduction, as the reference for the scene's reduced clock.
        double phase = 0.0, time = 0.0, worstAngle = 0.0, worstHue = 0.0;
        uint32_t jitter = 1u;
        for (int frame = 1; time < 3600.0; ++frame) {
            // A small generator on wrapping 32-bit arithmetic, seeded with 1, so each run sees the
            // same frame times.
            jitter = jitter * 1664525u + 1013904223u;
            // The top 24 bits give a fraction in [0, 1), which becomes a factor from 0.75 to just
            // under 1.25. Frames thus last between about 13.4 and 22.3 ms, all of them usable
            // intervals.
            const double next = time + (1.0 + ((jitter >> 8) / 16777216.0 - 0.5) * 0.5) / 56.0;
            phase += (next - time) * s.velocity;
            time = next;
            scene.advanceTime(time);
            // The clock advances on all of the roughly 200,000 frames so that its error can build
            // up, but comparing twenty objects on one frame in 97 keeps the test short.
            if (frame % 97 != 0)
                continue;
            for (int p = 0; p < s.count; ++p) {
                const ObjectPose got =
                    objectPose(s, scene.motionPhase(), scene.colourTime(), scene.startAngles(), p);
                const ExpectedPose e = expectedPose(s, phase, time, scene.startAngles(), p);
                for (auto [gotAngle, wantAngle] : {std::pair<float, double>{got.orbitY, e.orbitY},
                                                   {got.orbitZ, e.orbitZ},
                                                   {got.orbitX, e.orbitX},
                                                   {got.spinY, e.spinY},
                                                   {got.spinZ, e.spinZ},
                                                   {got.spinX, e.spinX}})
                    worstAngle = std::fmax(worstAngle, degreesApart(gotAngle, wantAngle));
                worstHue = std::fmax(worstHue, radiansApart(got.hue, e.hue));
            }
        }
        EXPECT_LT(worstAngle, 0.01);
        EXPECT_LT(worstHue, 1e-5);
    }
}

TEST(SceneClock, StartAnglesAreWholeDegrees) {
    for (int i = 0; i < 5; ++i) {
        SphereScene scene;
        for (float a : {scene.startAngles().y, scene.startAngles().z, scene.startAngles().x}) {
            EXPECT_GE(a, 0.0f);
            // The upper bound is inclusive because the highest draw, 32767, maps to exactly 360.
            EXPECT_LE(a, 360.0f);
            EXPECT_EQ(a, std::floor(a));
        }
    }
}

// ---- Real OpenGL --------------------------------------------------------------------------------

class SceneGL : public testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no OpenGL call is made
    // without a working context.
    void SetUp() override { ASSERT_TRUE(gl.ok()); }
    // googletest builds a new fixture for each test, so every test starts with its own context.
    // State changed inside one test does persist through that test's loops.
    GLTestContext gl{200, 160};
};

// OpenGL returns matrices by column, the order Mat uses, so elements compare index by index.
// Querying by name also works whatever matrix mode is current.
Mat readMatrix(GLenum which) {
    GLfloat f[16];
    glGetFloatv(which, f);
    Mat m;
    for (int i = 0; i < 16; ++i)
        m[i] = f[i];
    return m;
}

TEST_F(SceneGL, ApplyPoseBuildsTheExpectedModelViewAndColour) {
    const StartAngles start = {90.0f, 33.0f, 301.0f};
    for (const PoseCase& c : kPoseCases) {
        const SceneSettings s = settingsWith(c.count, c.concentric, c.shapeIndex, c.cycle);
        for (int p = 0; p < c.count; p += 3) {
            const ObjectPose pose = objectPose(s, 1.7f, 3.0f, start, p);
            // Nothing resets the matrix between rounds, so a match also shows that applyPose
            // replaces the previous pose, eye view included, instead of multiplying onto it.
            applyPose(pose);
            const Mat got = readMatrix(GL_MODELVIEW_MATRIX);
            const Mat want = expectedModelView(expectedPose(s, 1.7f, 3.0f, start, p), s.size);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(got[i], want[i], 2e-5) << "element " << i << " p " << p;
            GLfloat diffuse[4];
            // The object's hue belongs to the back faces, the inside of the shape. colorFromHue
            // leaves alpha alone, so the 1.0 checked below has to come from applyPose.
            glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
            float rgb[3];
            colorFromHue(pose.hue, rgb);
            EXPECT_EQ(diffuse[0], rgb[0]);
            EXPECT_EQ(diffuse[1], rgb[1]);
            EXPECT_EQ(diffuse[2], rgb[2]);
            EXPECT_EQ(diffuse[3], 1.0f);
        }
    }
}

// Replaces each shape's list by a marker that sets the current colour to red k / 8, so the
// colour read after a list call tells which list ran.
void replaceListsWithMarkers(const SphereScene& scene) {
    for (int k = 0; k < 6; ++k) {
        // Compiling under an existing name replaces that list. The scene must be initialised first
        // so that the names exist, and must have no rebuild pending, or the next frame would
        // overwrite the markers.
        glNewList(scene.shapeList(k).listId(), GL_COMPILE);
        // Eighths are exact in binary and stay within the 0 to 1 colour range for all six kinds.
        // Alpha 1 tells a marker of kind 0, whose red is 0, from the blank colour.
        glColor4f(k / 8.0f, 0.0f, 0.0f, 1.0f);
        glEndList();
    }
}

struct DrawnObject {
    int kind; // -1 when no marker list ran since the previous object
    Mat modelView;
    std::array<GLfloat, 4> backDiffuse;
};

// An object's rectangle arrives right after its list call, under its matrices: records the
// state each object was drawn with, then blanks the colour for the next object.
class ObjectRecorder final : public RectCollector {
public:
    void addRect(const ScreenRect&) override {
        DrawnObject d;
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // Alpha is still 0 if no marker ran since the last blanking, which yields -1. Otherwise
        // rounding red * 8 recovers the index: 0.625 gives 5.
        d.kind = colour[3] == 1.0f ? static_cast<int>(std::lround(colour[0] * 8)) : -1;
        d.modelView = readMatrix(GL_MODELVIEW_MATRIX);
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, d.backDiffuse.data());
        objects.push_back(d);
        glColor4f(0, 0, 0, 0);
    }
    std::vector<DrawnObject> objects;
};

TEST_F(SceneGL, DrawFrameDrawsEveryObjectWithItsListAndPose) {
    for (const PoseCase& c : kPoseCases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " concentric "
                                        << int(c.concentric) << " shape " << c.shapeIndex);
        const SceneSettings s = settingsWith(c.count, c.concentric, c.shapeIndex, c.cycle);
        SphereScene scene;
        // The settings go in before init, so init builds the lists for them and no rebuild is left
        // to wipe the markers in drawFrame.
        scene.applyStoredSettings(s);
        ASSERT_TRUE(scene.init());
        scene.resize(gl.width(), gl.height());
        // Wide enough that every object's box is in view, so every object reports.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Replaces the projection that resize has just set, so it must come after it. Objects
        // reach 1.8 from a centre at depth 3, well inside this volume.
        glOrtho(-4, 4, -4, 4, -10, 10);
        replaceListsWithMarkers(scene);

        // Blanks the colour for the first object; the recorder does so for the later ones.
        glColor4f(0, 0, 0, 0);
        ObjectRecorder region;
        scene.drawFrame(0.8f, region);
        // Fatal on purpose: the loop below indexes the recorded objects up to count.
        ASSERT_EQ(static_cast<int>(region.objects.size()), c.count);
        // The software renderer leaks for every batch drawn in feedback mode: a frame never
        // hands it a feedback buffer.
        GLvoid* feedbackBuffer = &region;
        glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &feedbackBuffer);
        EXPECT_EQ(feedbackBuffer, nullptr);

        for (int p = 0; p < c.count; ++p) {
            // Reads the clock after the frame, when it holds the phase and colour time the frame
            // was drawn with. Objects are expected to arrive in index order.
            const ExpectedPose e =
                expectedPose(s, scene.motionPhase(), scene.colourTime(), scene.startAngles(), p);
            const DrawnObject& d = region.objects[p];
            EXPECT_EQ(d.kind, e.kind) << p;
            const Mat want = expectedModelView(e, s.size);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(d.modelView[i], want[i], 2e-5) << "element " << i << " p " << p;
            float rgb[3];
            colorFromHue(static_cast<float>(e.hue), rgb);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(d.backDiffuse[i], rgb[i], 1e-4) << "channel " << i << " p " << p;
            EXPECT_EQ(d.backDiffuse[3], 1.0f);
        }
        // The context outlives this scene, so its lists are released before the next case creates
        // its own.
        scene.shutdown();
    }
}

// Pixels of one shape, lit, under matrices that keep the whole sphere in view: drawn by a
// display list, or issued directly by the generator at a given detail. (Counting a list's
// triangles in feedback mode is not an option: Mesa's feedback of compiled strips drops
// triangles and leaves the context hung.)
std::vector<unsigned char> shapeImage(const GLTestContext& gl, GLuint list, int detail,
                                      int shapeNumber) {
    // Saves the enables, viewport, clear colour and matrix mode. The matrices are not part of the
    // attribute state and need their own push and pop below, or the scene under test would find
    // its projection changed.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The shapes have radius 1, so this leaves a margin of 0.2 all round.
    glOrtho(-1.2, 1.2, -1.2, 1.2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Tilts the shape so that it is not seen straight along one of its own axes.
    glRotatef(30, 1, 1, 0);
    glViewport(0, 0, gl.width(), gl.height());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // 0 is never a valid list name, so it can stand for the generator. With a real list, detail
    // and shapeNumber are ignored.
    if (list != 0)
        glCallList(list);
    else
        buildShape(static_cast<unsigned>(detail), static_cast<unsigned>(shapeNumber));
    std::vector<unsigned char> image = gl.readBackBuffer();
    // The modelview matrix is still selected here, so it is popped first, then the projection.
    // Popping the attributes last restores the caller's matrix mode.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    return image;
}

// Counts pixels, not channels: three bytes form one pixel, which differs when any channel is off
// by more than 2 of 255. Both images must have the same size, as only the first one bounds the
// loop.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int differing = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        if (std::abs(a[i] - b[i]) > 2 || std::abs(a[i + 1] - b[i + 1]) > 2 ||
            std::abs(a[i + 2] - b[i + 2]) > 2)
            ++differing;
    return differing;
}

// The list draws what the generator issues at this detail, and not what it issues at another.
TEST(SceneClock, StartAnglesMapEachDrawToAWholeDegreeInTheirOrder) {
    struct Case {
        std::vector<int> draws;
        StartAngles want;
    };
    // Each angle is draw * 360 / 32767 with the fraction dropped: 91 gives 0.9998 and so 0, 92
    // gives 1.01 and so 1. Only the highest draw reaches 360.
    const Case cases[] = {
        {{0, 16383, 32767}, {0.0f, 179.0f, 360.0f}}, // 16383 * 360 / 32767 = 179.99: truncated
        {{91, 92, 32766}, {0.0f, 1.0f, 359.0f}},
        {{32767, 0, 8192}, {360.0f, 0.0f, 90.0f}},
    };
    for (const Case& c : cases) {
        size_t next = 0;
        // at() throws if a fourth draw is taken, and the check on next catches fewer than three.
        const StartAngles got = startAnglesFrom([&] { return c.draws.at(next++); });
        EXPECT_EQ(next, 3u);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.z, c.want.z);
        EXPECT_EQ(got.x, c.want.x);
    }
    // A seed gives the same draws every time, all within the generator's range.
    const StartAngleDraw first = seededStartAngleDraw(7), second = seededStartAngleDraw(7);
    for (int i = 0; i < 100; ++i) {
        const int r = first();
        EXPECT_EQ(r, second());
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767);
    }
}

// Recognises a list's detail by its picture. Shape numbers start at 1 while list indices start at
// 0, hence the k + 1 in the callers.
void expectListHoldsDetail(const GLTestContext& gl, GLuint list, int shapeNumber, int detail) {
    const std::vector<unsigned char> drawn = shapeImage(gl, list, 0, 0);
    EXPECT_LE(differingPixels(drawn, shapeImage(gl, 0, detail, shapeNumber)), 4)
        << "shape " << shapeNumber << " detail " << detail;
    // A second detail must look clearly different. Without this check two blank images, or a view
    // in which detail does not show, would pass the first comparison.
    const int other = detail == 5 ? 3 : 5;
    EXPECT_GT(differingPixels(drawn, shapeImage(gl, 0, other, shapeNumber)), 20)
        << "shape " << shapeNumber << " looks like detail " << other;
}

TEST_F(SceneGL, InitCompilesTheSixShapesAndFlatBoxesForTheBelts) {
    SphereScene scene;
    ASSERT_TRUE(scene.init());
    ASSERT_NE(scene.listBase(), 0u);
    for (int k = 0; k < 6; ++k) {
        // The lists occupy six consecutive names from the base, in the order of the shape kinds.
        EXPECT_EQ(scene.shapeList(k).listId(), scene.listBase() + k);
        expectListHoldsDetail(gl, scene.shapeList(k).listId(), k + 1, 3);
        const ShapeBox& b = scene.shapeList(k).box();
        // Kinds 2 to 4 are the belts. Their boxes span only 0.4 either side of the middle in z but
        // keep the full radius in x and y.
        const bool belt = k >= 2 && k <= 4;
        EXPECT_EQ(b.zMin, belt ? -0.4f : -1.0f) << k;
        EXPECT_EQ(b.zMax, belt ? 0.4f : 1.0f) << k;
        EXPECT_EQ(b.xMin, -1.0f);
        EXPECT_EQ(b.yMax, 1.0f);
    }
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Culling must stay off: the coloured insides are back faces and would vanish with it.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    scene.shutdown();
    EXPECT_FALSE(glIsList(scene.listBase()));
}

using Vec4 = std::array<GLfloat, 4>;

Vec4 material(GLenum face, GLenum name) {
    // The -1 values show up if a query writes nothing. Shininess has a single value, so only
    // element 0 is meaningful for it.
    Vec4 v = {-1, -1, -1, -1};
    glGetMaterialfv(face, name, v.data());
    return v;
}

Vec4 light0(GLenum name) {
    Vec4 v = {-1, -1, -1, -1};
    glGetLightfv(GL_LIGHT0, name, v.data());
    return v;
}

// Outer surfaces matte white, inner ones coloured with white highlights of shininess 64, under
// one point light fixed in eye coordinates; what init does not set keeps OpenGL's default.
TEST_F(SceneGL, InitSetsMaterialsLightAndDepthTestResizeSetsViewportAndProjection) {
    SphereScene scene;
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light position by the modelview matrix current when it is set. Had this
    // translation survived, the position read back below would be (13, 14, 15).
    glTranslatef(3, 4, 5); // init gives the light under the identity, whatever was set before
    ASSERT_TRUE(scene.init());
    const Vec4 white = {1, 1, 1, 1}, black = {0, 0, 0, 1};
    struct MaterialCase {
        const char* name;
        GLenum face, property;
        Vec4 want;
    };
    const MaterialCase materials[] = {
        {"front diffuse", GL_FRONT, GL_DIFFUSE, white},
        {"front ambient", GL_FRONT, GL_AMBIENT, black},
        {"front specular (default)", GL_FRONT, GL_SPECULAR, black},
        {"back specular", GL_BACK, GL_SPECULAR, white},
        {"back ambient", GL_BACK, GL_AMBIENT, black},
        {"back diffuse (default)", GL_BACK, GL_DIFFUSE, {0.8f, 0.8f, 0.8f, 1}},
    };
    for (const MaterialCase& m : materials)
        EXPECT_EQ(material(m.face, m.property), m.want) << m.name;
    EXPECT_EQ(material(GL_BACK, GL_SHININESS)[0], 64.0f);
    EXPECT_EQ(material(GL_FRONT, GL_SHININESS)[0], 0.0f);
    EXPECT_EQ(light0(GL_POSITION), (Vec4{10, 10, 10, 1}));
    EXPECT_EQ(light0(GL_AMBIENT), (Vec4{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(light0(GL_DIFFUSE), white);
    GLint twoSided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    // Without two-sided lighting, back faces would be lit with the front material and the objects'
    // colours would not appear.
    EXPECT_EQ(twoSided, GL_TRUE);
    for (GLenum capability : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST})
        EXPECT_TRUE(glIsEnabled(capability)) << capability;

    // Twice as wide as high, so a swapped aspect ratio would give a different first element: f / 2
    // is about 1.207, f * 2 about 4.828.
    ASSERT_TRUE(scene.resize(300, 150));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 300, 150}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    // 45 degrees of view, aspect 2, near 0.5, far 5.5.
    const double f = 1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0);
    const double nearPlane = 0.5, farPlane = 5.5;
    Mat want{};
    want[0] = f / 2.0;
    want[5] = f;
    want[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    want[11] = -1.0;
    want[14] = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
    const Mat got = readMatrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << "element " << i;
    scene.shutdown();
}

TEST_F(SceneGL, ADetailChangeRebuildsTheListsOnceAtTheNextFrame) {
    SphereScene scene;
    ASSERT_TRUE(scene.init());
    scene.resize(gl.width(), gl.height());
    RectCount region;
    // Only requests the change. The rebuild waits for drawFrame, so until then the lists hold the
    // old shapes.
    scene.setDetail(5);
    expectListHoldsDetail(gl, scene.shapeList(0).listId(), 1, 3); // nothing rebuilt yet
    scene.drawFrame(0.1f, region);
    EXPECT_FALSE(scene.rebuildPending());
    for (int k = 0; k < 6; ++k)
        expectListHoldsDetail(gl, scene.shapeList(k).listId(), k + 1, 5);
    // The rebuild must also keep each box with its own shape: kind 3 is a belt, kind 5 is not.
    EXPECT_EQ(scene.shapeList(3).box().zMax, 0.4f);
    EXPECT_EQ(scene.shapeList(5).box().zMax, 1.0f);

    // Mark list 0 with the detail-3 shape; a second rebuild would overwrite the mark.
    const GLuint first = scene.shapeList(0).listId();
    glNewList(first, GL_COMPILE);
    buildShape(3, 1);
    glEndList();
    scene.drawFrame(0.2f, region);
    expectListHoldsDetail(gl, first, 1, 3);
    scene.shutdown();
}

TEST_F(SceneGL, DefaultSceneShowsWhiteOuterAndColouredInnerSurfaces) {
    SphereScene scene;
    ASSERT_TRUE(scene.init());
    scene.resize(gl.width(), gl.height());
    RectCount region;
    int whitish = 0, coloured = 0, lit = 0;
    // Five moments with the objects in different positions, because a single frame could happen to
    // hide most of the insides.
    for (float t : {0.5f, 1.7f, 3.1f, 4.6f, 6.2f}) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.drawFrame(t, region);
        const std::vector<unsigned char> rgb = gl.readBackBuffer();
        for (int y = 0; y < gl.height(); ++y) {
            for (int x = 0; x < gl.width(); ++x) {
                const Pixel px = pixelAt(rgb, gl.width(), x, y);
                const int hi = std::max({px.r, px.g, px.b}), lo = std::min({px.r, px.g, px.b});
                // Skips the background and pixels too dark to tell grey from colour.
                if (hi < 40)
                    continue;
                ++lit;
                // Grey has nearly equal channels. With a highest channel of 200, a lowest of 90
                // counts as coloured, while 150 is neither and adds only to lit, as at blended
                // edges or highlights.
                if (hi - lo <= 6)
                    ++whitish; // matte white, shaded grey by the light
                else if (hi - lo > hi / 2)
                    ++coloured; // saturated: the inside in its object's colour
            }
        }
    }
    EXPECT_GT(lit, 500);
    EXPECT_GT(whitish, lit / 10);
    EXPECT_GT(coloured, 50);
    EXPECT_EQ(region.added, 5 * 3) << "one rectangle per object and frame";
    scene.shutdown();
}

// ---- Stored records outside the valid ranges ---------------------------------------------------

TEST_F(SceneGL, OutOfRangeRecordsStayDefinedAndInsideTheGeneratorsContract) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        int32_t count, shapeIndex;
        uint8_t mixed;
        float size, velocity;
        int32_t detail;
        // Details are limited to 1 to 5: 0 and -1 become 1, while 6 and the largest integer become
        // 5.
        int builtDetail; // the detail the lists must hold
    };
    // The extreme shape indices matter because a plain (p + shapeIndex) % 6 overflows near the
    // maximum and is negative below zero: -7 % 6 is -1 in C++, no valid kind.
    const Case cases[] = {
        {"shape -1 unmixed", 3, -1, 0, 0.35f, 1.5f, 3, 3},
        {"shape 6 unmixed", 3, 6, 0, 0.35f, 1.5f, 3, 3},
        {"shape max unmixed", 3, big, 0, 0.35f, 1.5f, 3, 3},
        {"shape min mixed", 20, small, 1, 0.35f, 1.5f, 3, 3},
        {"shape max mixed", 20, big, 1, 0.35f, 1.5f, 3, 3},
        {"shape -7 mixed", 5, -7, 1, 0.35f, 1.5f, 3, 3},
        {"detail 0", 3, 11, 1, 0.35f, 1.5f, 0, 1},
        {"detail -1", 3, 11, 1, 0.35f, 1.5f, -1, 1},
        {"detail 6", 3, 11, 1, 0.35f, 1.5f, 6, 5},
        {"detail max", 3, 11, 1, 0.35f, 1.5f, big, 5},
        {"size nan", 3, 11, 1, nan, 1.5f, 3, 3},
        {"size inf", 3, 11, 1, inf, 1.5f, 3, 3},
        {"size huge", 3, 11, 1, 1e30f, 1.5f, 3, 3},
        {"velocity nan", 3, 11, 1, 0.35f, nan, 3, 3},
        {"velocity -inf", 3, 11, 1, 0.35f, -inf, 3, 3},
        {"velocity huge", 3, 11, 1, 0.35f, 3e38f, 3, 3},
        {"count negative", -5, 11, 1, 0.35f, 1.5f, 3, 3},
        {"count max", big, 11, 1, 0.35f, 1.5f, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SphereScene scene;
        SceneSettings s = scene.settingsRecord();
        s.count = c.count;
        s.shapeIndex = c.shapeIndex;
        s.mixed = c.mixed;
        s.size = c.size;
        s.velocity = c.velocity;
        s.detail = c.detail;
        // Stored as given, out-of-range values included. The limits have to be applied where the
        // values are used, which the rest of the loop checks.
        scene.applyStoredSettings(s);
        ASSERT_TRUE(scene.init());
        scene.resize(gl.width(), gl.height());
        RectCount region;
        const auto before = std::chrono::steady_clock::now();
        for (float t : {0.5f, 1.0f, 1.5f})
            scene.drawFrame(t, region);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        // Drawing a count of 2147483647 literally would take far longer than this, so the limit
        // shows that the number of objects drawn is bounded. It is generous enough for a slow
        // software renderer.
        EXPECT_LT(seconds, 10.0) << "three frames must not freeze the saver";
        // One NaN or infinite step added to the phase would stay there for good, so a bad velocity
        // must not reach the sum.
        EXPECT_TRUE(std::isfinite(scene.motionPhase()));
        for (int k : {SphericalQuarters, SphericalRings})
            expectListHoldsDetail(gl, scene.shapeList(k).listId(), k + 1, c.builtDetail);
        // Goes past the count of every small case, so the kind must be valid for any of these
        // positions and not merely for the objects drawn.
        for (int p = 0; p < 50; ++p) {
            const int kind = shapeKindOf(scene.settingsRecord(), p);
            EXPECT_GE(kind, 0);
            EXPECT_LT(kind, 6);
        }
        // Compares bytes because a NaN field is not equal to itself and would fail a comparison by
        // value.
        EXPECT_EQ(0, std::memcmp(&scene.settingsRecord(), &s, 24)) << "the record stays as stored";
        scene.shutdown();
    }
}

TEST_F(SceneGL, ZeroSizedClientGivesAFiniteProjection) {
    SphereScene scene;
    // Zero height would make the aspect ratio a division by zero, and zero width would make it 0,
    // which then divides the first matrix element.
    for (auto size : {std::array<int, 2>{0, 0}, {640, 0}, {0, 480}}) {
        scene.resize(size[0], size[1]);
        GLfloat m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        for (float v : m)
            EXPECT_TRUE(std::isfinite(v)) << size[0] << "x" << size[1];
    }
    // An ordinary size afterwards must give the normal projection again, with nothing left over
    // from the empty ones.
    scene.resize(300, 150);
    const Mat want = expectedProjection(2.0);
    const Mat got = readMatrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

} // namespace
