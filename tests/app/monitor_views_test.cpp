// The application object on several monitors, in this process, with stand-in monitor lists: each
// monitor's scene has start angles of its own (the primary monitor the scene's own), shows what a
// single monitor of its size shows of its scene and nothing where no monitor is, and hands on
// only rectangles inside its monitor. The two-monitor tests show the same on a real desktop of
// two monitors, far more slowly.
#include <gtest/gtest.h>

#include <vector>

#include "app/saver_app.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/pixels.h"

namespace {

constexpr int clientWidth = 320, clientHeight = 160;
// Side by side in the client area (top-down), the second lower than the first: the rows beneath
// it are no monitor.
constexpr RECT primaryArea = {0, 0, 192, 160};
constexpr RECT secondArea = {192, 0, 320, 112};
// The same two as OpenGL viewports (bottom-up, both ends included).
constexpr ScreenRect primaryView = {0, 0, 191, 159};
constexpr ScreenRect secondView = {192, 48, 319, 159};

bool sameAngles(const StartAngles& a, const StartAngles& b) {
    return a.y == b.y && a.z == b.z && a.x == b.x;
}

bool holds(const ScreenRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

class Recorder final : public RectCollector {
public:
    void addRect(const ScreenRect& rect) override { rects.push_back(rect); }
    std::vector<ScreenRect> rects;
};

TEST(MonitorViews, EachMonitorHasStartAnglesOfItsOwnThePrimaryTheScenesOwn) {
    SaverApp app;
    const StartAngles own = {17.0f, 131.0f, 248.0f};
    app.scene.setStartAngles(own);
    const RECT thirdArea = {0, 160, 320, 400};
    app.layMonitorAreas({primaryArea, secondArea, thirdArea});

    const auto& views = app.monitorViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[1].area.left, secondArea.left);
    EXPECT_EQ(views[2].area.top, thirdArea.top);
    EXPECT_TRUE(sameAngles(views[0].start, own));
    for (size_t i = 0; i < views.size(); ++i)
        for (size_t j = i + 1; j < views.size(); ++j)
            EXPECT_FALSE(sameAngles(views[i].start, views[j].start)) << i << " and " << j;
}

// Large objects at several sets of start angles, so that their rectangles reach the monitors'
// edges, where the margin around a rectangle would run on into the other monitor or beneath
// the lower one.
TEST(MonitorViews, EachMonitorDrawsItsOwnSceneInsideItAndKeepsItsRectangles) {
    GLTestContext gl(clientWidth, clientHeight);
    ASSERT_TRUE(gl.ok());
    SaverApp app;
    app.scene.setCount(10);
    app.scene.setSize(0.8f);
    app.scene.setCycleColors(0);
    app.scene.setConcentric(0); // each object on an orbit of its own, out to the view's sides
    ASSERT_TRUE(app.init());
    app.resize(clientWidth, clientHeight);
    const ScreenRect views[] = {primaryView, secondView};
    const auto monitorHolding = [&](int x, int y) {
        for (int v = 0; v < 2; ++v)
            if (holds(views[v], x, y))
                return v;
        return -1;
    };

    const StartAngleDraw draw = seededStartAngleDraw(20270102);
    int touchingAnEdge = 0;
    size_t litAlone[2] = {0, 0};
    for (int layout = 0; layout < 8; ++layout) {
        SCOPED_TRACE(testing::Message() << "layout " << layout);
        app.scene.setStartAngles(startAnglesFrom(draw));
        app.layMonitorAreas({primaryArea, secondArea});
        ASSERT_EQ(app.monitorViews().size(), 2u);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Recorder region;
        app.drawEveryMonitor(region);
        const std::vector<unsigned char> frame = readBackRgb(0, 0, clientWidth, clientHeight);

        for (const ScreenRect& r : region.rects) {
            const int v = monitorHolding(r.left, r.top);
            ASSERT_GE(v, 0) << "a rectangle starts where no monitor is: " << r.left << "," << r.top;
            EXPECT_TRUE(holds(views[v], r.right, r.bottom))
                << "a rectangle runs on beyond its monitor: " << r.left << "," << r.top << "-"
                << r.right << "," << r.bottom;
            const ScreenRect& m = views[v];
            touchingAnEdge +=
                r.left == m.left || r.top == m.top || r.right == m.right || r.bottom == m.bottom;
        }
        size_t litWhereNoMonitorIs = 0;
        for (int y = 0; y < clientHeight; ++y)
            for (int x = 0; x < clientWidth; ++x)
                litWhereNoMonitorIs +=
                    monitorHolding(x, y) < 0 && !pixelAt(frame, clientWidth, x, y).isBlack();
        EXPECT_EQ(litWhereNoMonitorIs, 0u);
        // A frame of the window draws the same: every monitor's scene, not one over them all.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DirtyRegion windowRegion;
        app.draw(windowRegion);
        EXPECT_TRUE(readBackRgb(0, 0, clientWidth, clientHeight) == frame);

        // Each monitor's picture against its scene drawn alone on a window of the monitor's size.
        for (int v = 0; v < 2; ++v) {
            const ScreenRect& view = views[v];
            const int w = view.width() + 1, h = view.height() + 1;
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            app.scene.setView(0, 0, w, h);
            Recorder ignored;
            app.scene.drawObjects(app.monitorViews()[v].start, ignored);
            const std::vector<unsigned char> alone = readBackRgb(0, 0, w, h);
            size_t differing = 0, lit = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Pixel a = pixelAt(alone, w, x, y);
                    const Pixel d = pixelAt(frame, clientWidth, x + view.left, y + view.top);
                    lit += !a.isBlack();
                    differing += a.r != d.r || a.g != d.g || a.b != d.b;
                }
            litAlone[v] += lit;
            // At another viewport origin the rasteriser rounds a few edge pixels otherwise;
            // another scene, size or place differs in hundreds.
            EXPECT_LE(differing * 1000, lit)
                << differing << " of " << lit << " pixels unlike the scene alone on monitor " << v;
        }
    }
    EXPECT_GT(litAlone[0], 0u);
    EXPECT_GT(litAlone[1], 0u);
    EXPECT_GT(touchingAnEdge, 0) << "no rectangle reached a monitor's edge";
    app.shutdown();
}

} // namespace
