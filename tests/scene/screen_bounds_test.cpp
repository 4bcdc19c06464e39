// Object bounds: the scan of a feedback buffer, and boxes projected by real OpenGL under
// matrices and a viewport set here so that box coordinates are window coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "scene/screen_bounds.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr ScreenRect kEmpty = {1, 0, 0, 0};

void expectRect(const ScreenRect& got, const ScreenRect& want) {
    if (!want.isValid()) {
        EXPECT_FALSE(got.isValid());
        EXPECT_EQ(got.left, 1);
        EXPECT_EQ(got.right, 0);
        return;
    }
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

// ---- The scan -------------------------------------------------------------------------------

std::vector<float> line(float xa, float ya, float xb, float yb) {
    return {static_cast<float>(GL_LINE_TOKEN), xa, ya, xb, yb};
}
const std::vector<float> kMarker = {static_cast<float>(GL_PASS_THROUGH_TOKEN), 0.0f};

std::vector<float> values(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const std::vector<float>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<float> twelveLinesWithoutMarker() {
    std::vector<float> all;
    for (int i = 0; i < 12; ++i) {
        const std::vector<float> l = line(10.0f + i, 20.0f, 30.0f, 40.0f + i);
        all.insert(all.end(), l.begin(), l.end());
    }
    all.push_back(3.0f); // two values that are not the marker
    all.push_back(4.0f);
    return all;
}

// The buffer a pass fills, followed in memory by a far-away line entry: a scan that runs past
// the buffer's end picks it up.
struct GuardedBuffer {
    float values[feedbackValueCount];
    float beyond[5];
};

constexpr int kAllWritten = std::numeric_limits<int>::min();

TEST(BoundsOfFeedback, ScansLineEntriesUpToTheMarkerAndNoFurther) {
    struct Case {
        const char* name;
        std::vector<float> buffer;
        int written; // kAllWritten: the whole of buffer
        ScreenRect want;
    };
    const std::vector<float> distant = line(9000, 9000, 9500, 9500);
    const int lim = pixelCoordinateLimit;
    const Case cases[] = {
        {"one edge",
         values({line(100.2f, 50.0f, 200.7f, 80.4f), kMarker}),
         kAllWritten,
         {99, 49, 202, 81}},
        {"end points in either order",
         values({line(200.7f, 80.4f, 100.2f, 50.0f), kMarker}),
         kAllWritten,
         {99, 49, 202, 81}},
        {"x between 0 and 0.5 truncates toward zero",
         values({line(0.3f, 10.0f, 20.0f, 10.2f), kMarker}),
         kAllWritten,
         {0, 9, 21, 11}},
        {"extremes over several entries",
         values({line(10, 10, 20, 20), line(5, 30, 15, 40), line(50, 2, 60, 3), kMarker}),
         kAllWritten,
         {4, 1, 61, 41}},
        {"marker only", kMarker, kAllWritten, kEmpty},
        {"overflow", values({line(10, 10, 20, 20), kMarker}), -1, kEmpty},
        {"stops at the marker",
         values({line(10, 10, 20, 20), kMarker, distant}),
         kAllWritten,
         {9, 9, 21, 21}},
        {"no marker: stops at what was written",
         values({line(10, 10, 20, 20), distant}),
         5,
         {9, 9, 21, 21}},
        {"a partly written entry is not read",
         values({line(10, 10, 20, 20), distant}),
         9,
         {9, 9, 21, 21}},
        {"a count beyond the buffer stops at its end",
         twelveLinesWithoutMarker(),
         1000,
         {9, 19, 31, 52}},
        {"an entry with a NaN end point is skipped",
         values({line(10, 10, 20, 20), line(kNan, 500, 600, 700), line(5, 12, 7, 14), kMarker}),
         kAllWritten,
         {4, 9, 21, 21}},
        {"only NaN entries", values({line(1, 2, 3, kNan), kMarker}), kAllWritten, kEmpty},
        {"infinities are clamped",
         values({line(-kInf, 10, kInf, 20), kMarker}),
         kAllWritten,
         {-lim, 9, lim, 21}},
        {"huge values are clamped",
         values({line(10, -1e30f, 20, 3e38f), kMarker}),
         kAllWritten,
         {9, -lim, 21, lim}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.buffer.size(), size_t(feedbackValueCount));
        GuardedBuffer buffer;
        std::fill(std::begin(buffer.values), std::end(buffer.values), 0.0f);
        std::copy(c.buffer.begin(), c.buffer.end(), buffer.values);
        std::copy(distant.begin(), distant.end(), buffer.beyond);
        const int written = c.written == kAllWritten ? int(c.buffer.size()) : c.written;
        expectRect(boundsOfFeedback(buffer.values, written), c.want);
    }
}

// ---- Real feedback passes -------------------------------------------------------------------

// One unit of box coordinates is one pixel; z from -1 to 1 is in view.
class WindowSpace : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        glViewport(0, 0, gl.width(), gl.height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, gl.width(), 0, gl.height(), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    GLTestContext gl{256, 192};
};

ShapeList shapeWithBox(const ShapeBox& box) {
    ShapeList shape;
    shape.setBox(box);
    return shape;
}

TEST_F(WindowSpace, ProjectBoxBoundsTheVisiblePartOfTheEdges) {
    struct Case {
        const char* name;
        ShapeBox box;
        ScreenRect want;
    };
    const Case cases[] = {
        {"inside", {100.2f, 200.7f, 50.0f, 80.4f, -0.5f, 0.5f}, {99, 49, 202, 81}},
        {"x between 0 and 0.5", {0.3f, 20, 10, 20, -0.5f, 0.5f}, {0, 9, 21, 21}},
        {"partly outside, left and bottom", {-50, 30, -20, 40, -0.5f, 0.5f}, {0, 0, 31, 41}},
        {"partly outside, right and top", {200, 300, 150, 400, -0.5f, 0.5f}, {199, 149, 257, 193}},
        // Only the edge along z at (100, 100) crosses the view; every other edge lies beyond
        // x = 256, y = 192 or the depth range.
        {"one edge left after clipping", {100, 300, 100, 300, -5, 5}, {99, 99, 101, 101}},
        {"wholly outside", {300, 400, 10, 20, -0.5f, 0.5f}, kEmpty},
        {"wholly behind the depth range", {10, 20, 10, 20, 2, 3}, kEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(projectBox(shapeWithBox(c.box)), c.want);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint mode = 0;
        glGetIntegerv(GL_RENDER_MODE, &mode);
        EXPECT_EQ(mode, GL_RENDER);
    }
}

// The unit box stretched along x across the whole view, 50 pixels high about the centre: its
// x edges clip to the viewport's width. (This Mesa drops lines whose clip coordinates are
// beyond about 1e10 or not finite; whatever a driver hands back, the rectangle stays inside
// the view and its margin.)
TEST_F(WindowSpace, ProjectBoxUnderAHugeOrNonFiniteScaleStaysInsideTheView) {
    const ScreenRect acrossTheView = {0, 45, 257, 147};
    struct Case {
        float scale;
        bool mustShow;
    };
    const Case cases[] = {
        {1e9f, true}, {1e30f, false}, {kInf, false}, {-kInf, false}, {kNan, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        glLoadIdentity();
        glTranslatef(128, 96, 0);
        glScalef(c.scale, 50.0f, 0.5f);
        const ScreenRect r = projectBox(ShapeList());
        if (c.mustShow || r.isValid())
            expectRect(r, acrossTheView);
    }
}

// The edges OpenGL reports for a box, end points sorted, in window x, y and depth.
using Point = std::array<float, 3>;
using Segment = std::array<Point, 2>;

std::vector<Segment> outlineSegments(const ShapeList& shape) {
    std::vector<GLfloat> buf(1024);
    glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D, buf.data());
    glRenderMode(GL_FEEDBACK);
    shape.drawOutline();
    const int n = glRenderMode(GL_RENDER);
    std::vector<Segment> segments;
    for (int i = 0; i + 7 <= n; i += 7) {
        EXPECT_TRUE(buf[i] == GL_LINE_TOKEN || buf[i] == GL_LINE_RESET_TOKEN) << buf[i];
        Segment s = {Point{buf[i + 1], buf[i + 2], buf[i + 3]},
                     Point{buf[i + 4], buf[i + 5], buf[i + 6]}};
        std::sort(s.begin(), s.end());
        segments.push_back(s);
    }
    std::sort(segments.begin(), segments.end());
    return segments;
}

TEST_F(WindowSpace, DrawOutlineIssuesEachOfTheTwelveEdgesOnce) {
    const ShapeBox box = {10, 20, 30, 50, -0.5f, 0.5f};
    // Depth in the window is (1 - z) / 2 under this projection.
    const float xs[] = {10, 20}, ys[] = {30, 50}, ds[] = {0.75f, 0.25f};
    std::vector<Segment> want;
    const auto add = [&](Point a, Point b) {
        Segment s = {a, b};
        std::sort(s.begin(), s.end());
        want.push_back(s);
    };
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            add({xs[0], ys[i], ds[j]}, {xs[1], ys[i], ds[j]});
            add({xs[i], ys[0], ds[j]}, {xs[i], ys[1], ds[j]});
            add({xs[i], ys[j], ds[0]}, {xs[i], ys[j], ds[1]});
        }
    }
    std::sort(want.begin(), want.end());
    const std::vector<Segment> got = outlineSegments(shapeWithBox(box));
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int e = 0; e < 2; ++e)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[i][e][k], want[i][e][k], 1e-3) << "segment " << i;
}

// Records each rectangle with the current colour at the moment it arrives.
class RecordingCollector final : public RectCollector {
public:
    void addRect(const ScreenRect& rect) override {
        rects.push_back(rect);
        std::array<GLfloat, 4> c;
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        colours.push_back(c);
    }
    std::vector<ScreenRect> rects;
    std::vector<std::array<GLfloat, 4>> colours;
};

TEST_F(WindowSpace, DrawWithBoundsCallsTheListThenAddsOnlyAVisibleRectangle) {
    const GLuint list = glGenLists(1);
    ASSERT_NE(list, 0u);
    struct Case {
        const char* name;
        ShapeBox box;
        bool adds;
    };
    const Case cases[] = {
        {"visible", {100.2f, 200.7f, 50.0f, 80.4f, -0.5f, 0.5f}, true},
        {"wholly outside", {300, 400, 10, 20, -0.5f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeList shape;
        shape.beginList(list, GL_COMPILE);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        shape.endList();
        shape.setBox(c.box);
        glColor4f(0, 0, 0, 0);
        RecordingCollector region;
        shape.drawWithBounds(region);
        GLfloat now[4];
        glGetFloatv(GL_CURRENT_COLOR, now);
        EXPECT_EQ(now[1], 0.5f) << "the list is called in either case";
        if (!c.adds) {
            EXPECT_TRUE(region.rects.empty());
            continue;
        }
        ASSERT_EQ(region.rects.size(), 1u);
        expectRect(region.rects[0], projectBox(shape));
        EXPECT_EQ(region.colours[0][1], 0.5f) << "the rectangle follows the list call";
    }
    glDeleteLists(list, 1);
}

} // namespace
