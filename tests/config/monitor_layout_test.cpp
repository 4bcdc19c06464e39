// The monitors' geometry: where each monitor lies in the client area of a full-screen window, its
// OpenGL viewport, the cut that keeps an object's rectangle on its own monitor, and a window
// centred on a monitor that does not start at the screen's origin.
#include <gtest/gtest.h>

#include <vector>

#include "config/monitor_layout.h"
#include "tests/support/test_window.h"

namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Recorder final : public RectCollector {
public:
    void addRect(const ScreenRect& rect) override { rects.push_back(rect); }
    std::vector<ScreenRect> rects;
};

TEST(MonitorLayout, MonitorAreasInTheClientOfAWindowOverTheWholeDesktop) {
    const RECT primary = {0, 0, 1024, 768};
    struct Case {
        const char* name;
        std::vector<RECT> monitors;
        POINT origin; // the client area's top-left corner on the screen
        SIZE client;
        std::vector<RECT> areas;
    } cases[] = {
        {"one monitor", {primary}, {0, 0}, {1024, 768}, {{0, 0, 1024, 768}}},
        {"second to the right",
         {primary, {1024, 0, 1824, 600}},
         {0, 0},
         {1824, 768},
         {{0, 0, 1024, 768}, {1024, 0, 1824, 600}}},
        // The window starts at the left monitor's edge, left of the primary's origin.
        {"second to the left",
         {primary, {-800, 0, 0, 600}},
         {-800, 0},
         {1824, 768},
         {{800, 0, 1824, 768}, {0, 0, 800, 600}}},
        {"second below, primary offset",
         {{0, 0, 800, 600}, {-100, 600, 900, 1400}},
         {-100, 0},
         {1000, 1400},
         {{100, 0, 900, 600}, {0, 600, 1000, 1400}}},
        // A window smaller than the desktop shows only what of each monitor it covers.
        {"window over part of the desktop",
         {primary, {1024, 0, 1824, 600}},
         {500, 100},
         {1000, 400},
         {{0, 0, 524, 400}, {524, 0, 1000, 400}}},
        {"monitor outside the window",
         {primary, {1024, 0, 1824, 600}},
         {0, 0},
         {1024, 768},
         {{0, 0, 1024, 768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RECT> got = monitorAreasInClient(c.monitors, c.origin, c.client);
        ASSERT_EQ(got.size(), c.areas.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameRect(got[i], c.areas[i]))
                << i << ": " << got[i].left << "," << got[i].top << "," << got[i].right << ","
                << got[i].bottom;
    }
}

TEST(MonitorLayout, ViewportsCountFromTheWindowsLowerEdge) {
    // The second monitor of 1024x768 + 800x600 side by side: its 168 rows beneath are no monitor.
    const struct {
        RECT area;
        int32_t clientHeight;
        ScreenRect viewport;
    } cases[] = {
        {{0, 0, 1024, 768}, 768, {0, 0, 1023, 767}},
        {{1024, 0, 1824, 600}, 768, {1024, 168, 1823, 767}},
        {{0, 600, 1000, 1400}, 1400, {0, 0, 999, 799}},
    };
    for (const auto& c : cases) {
        const ScreenRect got = viewportOf(c.area, c.clientHeight);
        EXPECT_TRUE(sameRect(got, c.viewport))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

TEST(MonitorLayout, RectanglesAreCutToTheirMonitor) {
    const ScreenRect monitor = {1024, 168, 1823, 767};
    const struct {
        const char* name;
        ScreenRect rect;
        bool kept;
        ScreenRect cut;
    } cases[] = {
        {"inside", {1100, 200, 1300, 400}, true, {1100, 200, 1300, 400}},
        {"over the left edge", {1020, 300, 1100, 350}, true, {1024, 300, 1100, 350}},
        {"over the lower edge, into no monitor",
         {1500, 160, 1600, 200},
         true,
         {1500, 168, 1600, 200}},
        {"over every edge", {1000, 100, 1900, 800}, true, monitor},
        {"on the other monitor", {100, 100, 300, 300}, false, {}},
        {"beneath the monitor", {1500, 0, 1600, 167}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder target;
        ClippedCollector clipped(target, monitor);
        clipped.addRect(c.rect);
        ASSERT_EQ(target.rects.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_TRUE(sameRect(target.rects[0], c.cut));
        }
    }
}

// The client area centred on the monitor, the frame around it: a monitor beside the primary one
// has its own origin, which a window centred as if on the primary would miss.
TEST(MonitorLayout, AWindowIsCentredOnTheMonitorItIsGiven) {
    const TestWindow window("centred", WS_POPUP | WS_CAPTION, POINT{10, 10}, SIZE{300, 140});
    ASSERT_NE(window.handle(), nullptr);
    const RECT monitors[] = {{0, 0, 1024, 768}, {1024, 0, 1824, 600}, {-800, 168, 0, 768}};
    for (const RECT& monitor : monitors) {
        SCOPED_TRACE(testing::Message() << monitor.left << "," << monitor.top);
        centerWindowIn(window.handle(), monitor);
        RECT outer = {};
        GetWindowRect(window.handle(), &outer);
        EXPECT_EQ(outer.left, monitor.left + (monitor.right - monitor.left - 300) / 2);
        EXPECT_EQ(outer.top, monitor.top + (monitor.bottom - monitor.top - 140) / 2);
        EXPECT_GT(outer.bottom - outer.top, 140) << "the frame adds to the client area";
    }
}

} // namespace
