// Object bounds: the rectangle around the visible part of a box, against two oracles under
// matrices and viewports set here: the pixels whose ray meets the box inside the view volume
// (every one must lie inside), and OpenGL's own feedback pass of the box's edges, the other way
// to bound it (inside the rectangle, and the same wherever the edges alone reach every covered
// pixel).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "scene/gl_headers.h"
#include "scene/screen_bounds.h"
#include "scene/shape_list.h"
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

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return !inner.isValid() ||
           (outer.isValid() && outer.left <= inner.left && outer.top <= inner.top &&
            outer.right >= inner.right && outer.bottom >= inner.bottom);
}

// Inside outer, or beyond it by at most slack pixels on a side.
bool nearlyContains(const ScreenRect& outer, const ScreenRect& inner, int slack) {
    const ScreenRect widened = {outer.left - slack, outer.top - slack, outer.right + slack,
                                outer.bottom + slack};
    return contains(outer.isValid() ? widened : outer, inner);
}

bool sameRect(const ScreenRect& a, const ScreenRect& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- Bounds of window points ----------------------------------------------------------------

TEST(BoundsOfPoints, TruncatedExtremesWithTheirMarginAndDefinedForAnyInput) {
    struct Case {
        const char* name;
        std::vector<WindowPoint> points;
        ScreenRect want;
    };
    const int lim = pixelCoordinateLimit;
    const Case cases[] = {
        {"two points", {{100.2f, 50.0f}, {200.7f, 80.4f}}, {99, 49, 202, 81}},
        {"in either order", {{200.7f, 80.4f}, {100.2f, 50.0f}}, {99, 49, 202, 81}},
        {"one point", {{10.0f, 20.0f}}, {9, 19, 11, 21}},
        {"x between 0 and 0.5 truncates toward zero",
         {{0.3f, 10.0f}, {20.0f, 10.2f}},
         {0, 9, 21, 11}},
        {"extremes over several points",
         {{10, 10}, {20, 20}, {5, 30}, {15, 40}, {50, 2}, {60, 3}},
         {4, 1, 61, 41}},
        {"no point", {}, kEmpty},
        {"a point with a NaN coordinate is skipped",
         {{10, 10}, {20, 20}, {kNan, 500}, {600, kNan}, {5, 12}},
         {4, 9, 21, 21}},
        {"only NaN points", {{1, kNan}, {kNan, 3}}, kEmpty},
        {"infinities are clamped", {{-kInf, 10}, {kInf, 20}}, {-lim, 9, lim, 21}},
        {"huge values are clamped", {{10, -1e30}, {20, 3e38}}, {9, -lim, 21, lim}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(boundsOfPoints(c.points.data(), static_cast<int>(c.points.size())), c.want);
    }
}

// ---- The feedback pass as the oracle ----------------------------------------------------------

// The box's twelve edges as lines, each once: the closed loop through its corners, then the four
// edges the loop leaves out.
void drawOutline(const ShapeBox& box) {
    const BoxOutline outline = outlineOf(box);
    glBegin(GL_LINE_LOOP);
    for (const float* corner : outline.loop)
        glVertex3fv(corner);
    glEnd();
    constexpr int edgesOutsideTheLoop[4][2] = {{0, 3}, {7, 4}, {1, 6}, {2, 5}};
    glBegin(GL_LINES);
    for (const auto& edge : edgesOutsideTheLoop)
        for (int corner : edge)
            glVertex3fv(outline.loop[corner]);
    glEnd();
}

// The rectangle OpenGL's own feedback mode gives for the box: its twelve edges drawn as lines in
// GL_2D feedback, then a pass-through marker; every line entry before the marker bounds it.
ScreenRect feedbackRect(const ShapeBox& box) {
    constexpr int lineEntryValues = 5; // token, then x and y of both end points
    constexpr int bufferValues = 12 * lineEntryValues + 2;
    GLfloat buffer[bufferValues] = {};
    glFeedbackBuffer(bufferValues, GL_2D, buffer);
    glRenderMode(GL_FEEDBACK);
    glDisable(GL_DEPTH_TEST);
    drawOutline(box);
    glPassThrough(0.0f);
    glEnable(GL_DEPTH_TEST);
    const int written = glRenderMode(GL_RENDER);
    std::vector<WindowPoint> ends;
    for (int i = 0; i + lineEntryValues <= written && buffer[i] != GL_PASS_THROUGH_TOKEN;
         i += lineEntryValues) {
        ends.push_back({buffer[i + 1], buffer[i + 2]});
        ends.push_back({buffer[i + 3], buffer[i + 4]});
    }
    return boundsOfPoints(ends.data(), static_cast<int>(ends.size()));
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

TEST_F(WindowSpace, ProjectBoxBoundsTheVisiblePartOfTheBox) {
    struct Case {
        const char* name;
        ShapeBox box;
        ScreenRect want;
        // The visible edges' rectangle, where it differs from want: the box covers parts of
        // the view where none of its edges reaches.
        ScreenRect edgesOnly;
    };
    const ScreenRect same = {0, 0, -1, -1};
    const Case cases[] = {
        {"inside", {100.2f, 200.7f, 50.0f, 80.4f, -0.5f, 0.5f}, {99, 49, 202, 81}, same},
        {"x between 0 and 0.5", {0.3f, 20, 10, 20, -0.5f, 0.5f}, {0, 9, 21, 21}, same},
        {"partly outside, left and bottom", {-50, 30, -20, 40, -0.5f, 0.5f}, {0, 0, 31, 41}, same},
        {"partly outside, right and top",
         {200, 300, 150, 400, -0.5f, 0.5f},
         {199, 149, 257, 193},
         same},
        // Only the edge along z at (100, 100) crosses the view; the box covers the whole
        // top-right part of the view from there.
        {"over the top-right corner, one edge left after clipping",
         {100, 300, 100, 300, -5, 5},
         {99, 99, 257, 193},
         {99, 99, 101, 101}},
        {"a band along the left side, no edge in view",
         {-50, 30, -100, 300, -5, 5},
         {0, 0, 31, 193},
         kEmpty},
        {"over the whole view, no edge in view",
         {-50, 300, -100, 300, -5, 5},
         {0, 0, 257, 193},
         kEmpty},
        {"wholly outside", {300, 400, 10, 20, -0.5f, 0.5f}, kEmpty, same},
        {"wholly behind the depth range", {10, 20, 10, 20, 2, 3}, kEmpty, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(projectBox(c.box), c.want);
        const bool differs = c.edgesOnly.left != same.left || c.edgesOnly.right != same.right;
        expectRect(feedbackRect(c.box), differs ? c.edgesOnly : c.want);
    }
}

// The unit box stretched along x across the whole view, 50 pixels high about the centre: its
// x edges clip to the viewport's width, however far they reach; a scale beyond what single
// precision clips, or a matrix that is not finite, gives a rectangle inside the view and its
// margin, or none.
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
        const ScreenRect r = projectBox(ShapeList().box());
        if (c.mustShow)
            expectRect(r, acrossTheView);
        else
            EXPECT_TRUE(contains(acrossTheView, r));
    }
}

class SceneView : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }
    GLTestContext gl{256, 192};
};

struct Viewport {
    int x, y, width, height;
};

void setSceneProjection(const Viewport& v) {
    glViewport(v.x, v.y, v.width, v.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(v.width) / v.height, 0.5, 5.5);
    glMatrixMode(GL_MODELVIEW);
}

// The bounding rectangle (inclusive) of the window's pixels whose centre sees the box inside
// the view volume: the pixel's ray from the near to the far plane, taken back to box
// coordinates through the inverse of the current matrices, meets the box. An object inside
// the box can light only these pixels, where it crosses a side, the near or the far plane too.
ScreenRect coveredRect(const ShapeBox& b, const GLTestContext& gl) {
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The inverse of P M, row by row, by Gauss-Jordan elimination.
    double a[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            a[row][column] = 0.0;
            for (int k = 0; k < 4; ++k)
                a[row][column] += projection[k * 4 + row] * modelView[column * 4 + k];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        if (a[pivot][column] == 0.0)
            return kEmpty;
        std::swap(a[column], a[pivot]);
        for (int row = 0; row < 4; ++row)
            if (row != column) {
                const double f = a[row][column] / a[column][column];
                for (int k = 0; k < 8; ++k)
                    a[row][k] -= f * a[column][k];
            }
    }
    // Box coordinates of a point in normalised device coordinates, if it lies in front.
    const auto unproject = [&](double nx, double ny, double nz, double out[3]) {
        const double n[4] = {nx, ny, nz, 1.0};
        double h[4];
        for (int row = 0; row < 4; ++row) {
            h[row] = 0.0;
            for (int k = 0; k < 4; ++k)
                h[row] += a[row][k + 4] / a[row][row] * n[k];
        }
        if (!(h[3] > 0.0))
            return false;
        for (int k = 0; k < 3; ++k)
            out[k] = h[k] / h[3];
        return true;
    };
    const int x0 = std::max(0, viewport[0]), y0 = std::max(0, viewport[1]);
    const int x1 = std::min(gl.width(), viewport[0] + viewport[2]);
    const int y1 = std::min(gl.height(), viewport[1] + viewport[3]);
    const double lows[3] = {b.xMin, b.yMin, b.zMin}, highs[3] = {b.xMax, b.yMax, b.zMax};
    ScreenRect covered = kEmpty;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double nx = (x + 0.5 - viewport[0]) / viewport[2] * 2.0 - 1.0;
            const double ny = (y + 0.5 - viewport[1]) / viewport[3] * 2.0 - 1.0;
            double nearPoint[3], farPoint[3];
            if (!unproject(nx, ny, -1.0, nearPoint) || !unproject(nx, ny, 1.0, farPoint))
                continue;
            // The part of the segment inside each slab of the box.
            double enter = 0.0, leave = 1.0;
            for (int k = 0; k < 3 && enter <= leave; ++k) {
                const double d = farPoint[k] - nearPoint[k];
                if (d == 0.0) {
                    if (nearPoint[k] < lows[k] || nearPoint[k] > highs[k])
                        leave = -1.0;
                    continue;
                }
                double t0 = (lows[k] - nearPoint[k]) / d, t1 = (highs[k] - nearPoint[k]) / d;
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            if (enter > leave)
                continue;
            if (!covered.isValid())
                covered = {x, y, x, y};
            covered = {std::min(covered.left, x), std::min(covered.top, y),
                       std::max(covered.right, x), std::max(covered.bottom, y)};
        }
    return covered;
}

// The scene's own view: boxes at random poses seen through its perspective, under viewports
// inside the window and larger than it (read back where they meet the window), off screen,
// across the near and far planes and behind the eye included.
TEST_F(SceneView, ProjectBoxHoldsEveryLitPixelAndIsTheEdgesRectangleWhereThatHoldsThem) {
    const Viewport viewports[] = {{0, 0, 256, 192}, {0, 0, 1280, 1024},   {0, 0, 1920, 1080},
                                  {17, 9, 213, 77}, {-40, -30, 333, 250}, {0, 0, 1, 1}};
    // Where the whole viewport lies in the window, the read-back sees every lit pixel.
    const auto wholeInWindow = [&](const Viewport& v) {
        return v.x >= 0 && v.y >= 0 && v.x + v.width <= gl.width() && v.y + v.height <= gl.height();
    };
    const ShapeBox boxes[] = {{-1, 1, -1, 1, -1, 1}, {-1, 1, -1, 1, -0.4f, 0.4f}};
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), angle(0.0f, 360.0f);
    int compared = 0, visible = 0, clipped = 0, edgesShort = 0, larger = 0;
    for (const Viewport& v : viewports) {
        setSceneProjection(v);
        for (int i = 0; i < 500; ++i) {
            glLoadIdentity();
            gluLookAt(0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
            glTranslatef(2.5f * unit(random), 2.5f * unit(random), 3.2f * unit(random));
            glRotatef(angle(random), unit(random), unit(random), unit(random) + 1.5f);
            const float size = 0.05f + 0.8f * (unit(random) + 1.0f);
            glScalef(size, size, size);
            const ShapeBox& box = boxes[i % 2];
            const ScreenRect edges = feedbackRect(box);
            const ScreenRect lit = coveredRect(box, gl);
            const ScreenRect got = projectBox(box);
            SCOPED_TRACE(testing::Message()
                         << "viewport " << v.width << "x" << v.height << " pose " << i);
            EXPECT_TRUE(contains(got, lit)) << "a covered pixel lies outside the rectangle";
            // The faces' clipped corners and OpenGL's clipped edge ends are rounded apart in
            // single precision: in about one pose of 100,000 at 3840 pixels wide that moves a
            // side across a whole pixel, which no covered pixel reaches (the check above).
            EXPECT_TRUE(nearlyContains(got, edges, 1)) << "smaller than the edges' rectangle";
            if (wholeInWindow(v) && contains(edges, lit) && !sameRect(got, edges)) {
                // Where the edges hold every covered pixel, a sliver of the box beyond them that
                // holds no pixel centre may still widen the rectangle, by two pixels at most.
                ++larger;
                if (edges.isValid()) {
                    EXPECT_LE(edges.left - got.left, 2);
                    EXPECT_LE(edges.top - got.top, 2);
                    EXPECT_LE(got.right - edges.right, 2);
                    EXPECT_LE(got.bottom - edges.bottom, 2);
                }
            }
            ++compared;
            visible += lit.isValid() ? 1 : 0;
            edgesShort += wholeInWindow(v) && !contains(edges, lit) ? 1 : 0;
            clipped += got.isValid() && (got.left <= v.x || got.top <= v.y ||
                                         got.right >= v.x + v.width || got.bottom >= v.y + v.height)
                           ? 1
                           : 0;
        }
    }
    // The table reaches every kind of case: wholly in view, partly and wholly outside, and
    // boxes whose edges alone miss lit pixels.
    EXPECT_GT(visible, compared / 4);
    EXPECT_GT(clipped, compared / 10);
    EXPECT_GT(compared - visible, compared / 10);
    EXPECT_GT(edgesShort, 0);
    // Elsewhere the rectangle is the edges' one, in all but a few poses.
    EXPECT_LE(larger, compared / 100);
}

// The edges OpenGL reports for a box, end points sorted, in window x, y and depth.
using Point = std::array<float, 3>;
using Segment = std::array<Point, 2>;

std::vector<Segment> outlineSegments(const ShapeBox& box) {
    std::vector<GLfloat> buf(1024);
    glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D, buf.data());
    glRenderMode(GL_FEEDBACK);
    drawOutline(box);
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

// The oracle's outline, and so the loop order of the box's corners by which the bounds name its
// faces.
TEST_F(WindowSpace, TheOutlineIsEachOfTheTwelveEdgesOnce) {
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
    const std::vector<Segment> got = outlineSegments(box);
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
        expectRect(region.rects[0], projectBox(shape.box()));
        EXPECT_EQ(region.colours[0][1], 0.5f) << "the rectangle follows the list call";
    }
    glDeleteLists(list, 1);
}

} // namespace
