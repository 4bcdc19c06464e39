// The saver on a desktop of two monitors of different sizes side by side, run by
// tests/support/two_monitor_session.sh on an X server of two screens: every monitor shows a whole
// scene of its own, centred on it, with the same settings; nothing is drawn where no monitor is;
// input on either monitor ends the saver; the configuration dialog opens on the primary monitor.
//
// The X server keeps no pixels where no monitor is (reading there gives whatever its buffer
// held), so what is drawn there is read from the application's own back buffer, in this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/saver_app.h"
#include "glwindow/current_context.h"
#include "scene/color.h"
#include "tests/app/fixtures/password_dialog_record.h"
#include "tests/support/desktop_input.h"
#include "tests/support/external_names.h"
#include "tests/support/pixels.h"
#include "tests/support/raw_registry.h"
#include "tests/support/saver_process.h"
#include "tests/support/scoped_registry.h"
#include "tests/support/waiting.h"

namespace {

constexpr int objectCount = 5;
constexpr int captures = 12;
constexpr DWORD captureIntervalMs = 500;
constexpr DWORD firstFramesMs = 2000;
// How far the lit pixels' centroid, over a few seconds of frames, may lie from the monitor's
// centre, as a share of the monitor's width and height (0.14 the most seen). A scene centred on
// the desktop instead misses the 1024x768 monitor's centre by 400 pixels (0.39), and shows on
// the 800x600 one only near the edge they share.
constexpr double centroidTolerance = 0.25;
// A coloured pixel's hue, its channels spread to 0..1 as colorFromHue spreads them, may differ
// from its object's by this much in each channel; lighting and 8-bit channels blur it.
constexpr double hueChannelTolerance = 0.2;
constexpr int minSpread = 60; // brightest minus darkest channel of a pixel whose hue is read
constexpr int minLit = 24;    // as the pixel counts of tests/support take it
constexpr int saturatedChannel = 250;

struct Monitor {
    RECT area; // virtual-screen coordinates
    bool primary;
};

BOOL CALLBACK addMonitor(HMONITOR handle, HDC, LPRECT area, LPARAM list) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(handle, &info);
    reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
        Monitor{*area, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

std::vector<Monitor> systemMonitors() {
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

RECT virtualScreen() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The stored settings every test runs with: five objects of fixed colours, so that each monitor
// can be checked against the colours of the settings.
SceneSettings testSettings() {
    SceneSettings s = {};
    setDefaultSettings(s);
    s.count = objectCount;
    s.cycleColors = 0;
    return s;
}

std::vector<std::vector<float>> objectColours(const SceneSettings& s) {
    std::vector<std::vector<float>> colours;
    for (int p = 0; p < s.count; ++p) {
        float rgb[4] = {};
        colorFromHue(static_cast<float>(60.0 + p * 6.283185307179586 / s.count), rgb);
        colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return colours;
}

// The edge the two monitors share: the last column of the one on the left, the first of the one
// on the right, and the rows both have.
struct SharedEdge {
    RECT columns; // two pixels wide
};

SharedEdge sharedEdge(const RECT& a, const RECT& b) {
    const RECT& left = a.right == b.left ? a : b;
    const RECT& right = a.right == b.left ? b : a;
    return SharedEdge{RECT{left.right - 1, std::max(left.top, right.top), right.left + 1,
                           std::min(left.bottom, right.bottom)}};
}

// Rows of the shared edge lit on either side, and those where one surface runs on across it:
// both sides lit alike.
struct EdgeRows {
    size_t litOnEitherSide = 0;
    size_t continued = 0;
};

constexpr int continuedChannelStep = 16; // the most a channel changes from one pixel to the next

void addEdgeRows(EdgeRows& rows, const std::vector<uint32_t>& columns) {
    for (size_t k = 0; k + 1 < columns.size(); k += 2) {
        const uint32_t a = columns[k], b = columns[k + 1];
        const auto lit = [](uint32_t p) {
            return std::max(p & 0xFF, std::max((p >> 8) & 0xFF, (p >> 16) & 0xFF)) >=
                   static_cast<uint32_t>(minLit);
        };
        if (!lit(a) && !lit(b))
            continue;
        ++rows.litOnEitherSide;
        bool alike = lit(a) && lit(b);
        for (int shift = 0; shift < 24 && alike; shift += 8)
            alike = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                             static_cast<int>((b >> shift) & 0xFF)) <= continuedChannelStep;
        rows.continued += alike ? 1 : 0;
    }
}

// What one monitor showed over the frames looked at.
struct MonitorPicture {
    double sumX = 0, sumY = 0; // of the lit pixels, in the monitor's own pixels
    size_t lit = 0;
    size_t coloured = 0;
    size_t foreignColoured = 0; // coloured, but in no object's colour of the settings
};

// Adds one pixel (channels 0..255) at (x, y) of the monitor.
void addPixel(MonitorPicture& picture, int r, int g, int b, int x, int y,
              const std::vector<std::vector<float>>& colours) {
    const int high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
    if (high < minLit)
        return;
    ++picture.lit;
    picture.sumX += x;
    picture.sumY += y;
    // A highlight that reaches the top of a channel no longer shows the hue.
    if (high - low < minSpread || high >= saturatedChannel)
        return;
    ++picture.coloured;
    const double spread = high - low;
    const double hue[3] = {(r - low) / spread, (g - low) / spread, (b - low) / spread};
    for (const auto& c : colours) {
        bool matches = true;
        for (int i = 0; i < 3; ++i)
            matches = matches && std::fabs(hue[i] - c[i]) <= hueChannelTolerance;
        if (matches)
            return;
    }
    ++picture.foreignColoured;
}

void expectCentredOn(const MonitorPicture& picture, const RECT& area) {
    ASSERT_GT(picture.lit, 0u) << "nothing lit on the monitor " << rectText(area);
    const double width = area.right - area.left, height = area.bottom - area.top;
    const double x = picture.sumX / picture.lit, y = picture.sumY / picture.lit;
    EXPECT_NEAR(x / width, 0.5, centroidTolerance) << "centroid x " << x << " of " << width;
    EXPECT_NEAR(y / height, 0.5, centroidTolerance) << "centroid y " << y << " of " << height;
}

void expectColoursOfTheSettings(const MonitorPicture& picture, const RECT& area) {
    ASSERT_GT(picture.coloured, 0u) << "no object's colour on the monitor " << rectText(area);
    // A few pixels where two objects' edges meet may mix; another scene's colours fill many.
    EXPECT_LT(static_cast<double>(picture.foreignColoured) / picture.coloured, 0.02)
        << picture.foreignColoured << " of " << picture.coloured
        << " coloured pixels in no colour of the settings on " << rectText(area);
}

class TwoMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        monitors_ = systemMonitors();
        ASSERT_EQ(monitors_.size(), 2u) << "run by tests/support/two_monitor_session.sh";
        if (!monitors_[0].primary)
            std::swap(monitors_[0], monitors_[1]);
        ASSERT_TRUE(monitors_[0].primary);
        char side[16] = {};
        GetEnvironmentVariableA("QUELLMARA_SECOND_MONITOR", side, sizeof side);
        const RECT& second = monitors_[1].area;
        if (std::strcmp(side, "RightOf") == 0)
            ASSERT_EQ(second.left, monitors_[0].area.right) << rectText(second);
        else
            ASSERT_EQ(second.right, monitors_[0].area.left) << rectText(second);

        const SceneSettings s = testSettings();
        ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue,
                           REG_BINARY, bytesOf(&s, sizeof s)));
        colours_ = objectColours(s);
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvanel"); }

    std::vector<Monitor> monitors_;
    std::vector<std::vector<float>> colours_;
};

TEST_F(TwoMonitors, FullScreenSaverShowsEachMonitorAWholeSceneWithTheSameSettings) {
    SaverProcess saver("/s");
    HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                       external::fullScreenTitle, saverStartMs);
    ASSERT_NE(window, nullptr);
    RECT frame = {};
    GetWindowRect(window, &frame);
    EXPECT_EQ(rectText(frame), rectText(virtualScreen())) << "the window covers the desktop";
    pumpFor(firstFramesMs);

    std::vector<MonitorPicture> pictures(monitors_.size());
    const SharedEdge edge = sharedEdge(monitors_[0].area, monitors_[1].area);
    EdgeRows edgeRows;
    for (int i = 0; i < captures; ++i) {
        addEdgeRows(edgeRows, captureScreen(edge.columns));
        for (size_t m = 0; m < monitors_.size(); ++m) {
            const RECT& area = monitors_[m].area;
            const std::vector<uint32_t> pixels = captureScreen(area);
            const int width = area.right - area.left;
            ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * (area.bottom - area.top));
            for (size_t k = 0; k < pixels.size(); ++k) {
                const uint32_t p = pixels[k];
                addPixel(pictures[m], (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF,
                         static_cast<int>(k % width), static_cast<int>(k / width), colours_);
            }
        }
        pumpFor(captureIntervalMs);
    }
    for (size_t m = 0; m < monitors_.size(); ++m) {
        SCOPED_TRACE(rectText(monitors_[m].area));
        expectCentredOn(pictures[m], monitors_[m].area);
        expectColoursOfTheSettings(pictures[m], monitors_[m].area);
    }
    // Each scene's objects end at their monitor's edge; one scene across both would run on.
    EXPECT_LE(static_cast<double>(edgeRows.continued), 0.05 * edgeRows.litOnEitherSide)
        << edgeRows.continued << " of " << edgeRows.litOnEitherSide
        << " lit rows at the monitors' shared edge run on across it";
    pressKey(VK_SHIFT);
    EXPECT_TRUE(exitsWith(saver, 0));
}

TEST_F(TwoMonitors, ClickOnEitherMonitorEndsTheSaver) {
    for (const Monitor& monitor : monitors_) {
        SCOPED_TRACE(rectText(monitor.area));
        // The cursor rests on the monitor before the saver starts, so only the click counts.
        const POINT centre = centreOf(monitor.area);
        ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
        SaverProcess saver("/s");
        HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                           external::fullScreenTitle, saverStartMs);
        ASSERT_NE(window, nullptr);
        pumpFor(firstFramesMs);
        ASSERT_TRUE(saver.running());
        ASSERT_TRUE(clickLeftButton());
        EXPECT_TRUE(exitsWith(saver, 0));
    }
}

TEST_F(TwoMonitors, ConfigurationDialogOpensCentredOnThePrimaryMonitor) {
    SaverProcess saver("/c");
    HWND dialog = waitForProcessWindow(saver.processId(), external::dialogClass,
                                       external::configTitle, saverStartMs);
    ASSERT_NE(dialog, nullptr);
    // The outer corner where the client size centres it, as on a desktop of one monitor.
    RECT outer = {}, client = {};
    GetWindowRect(dialog, &outer);
    GetClientRect(dialog, &client);
    const RECT& primary = monitors_[0].area;
    EXPECT_EQ(outer.left, primary.left + (primary.right - primary.left - client.right) / 2)
        << rectText(outer);
    EXPECT_EQ(outer.top, primary.top + (primary.bottom - primary.top - client.bottom) / 2)
        << rectText(outer);
    SendDlgItemMessageA(dialog, IDCANCEL, BM_CLICK, 0, 0);
    EXPECT_TRUE(exitsWith(saver, 0));
}

// On the 95/98/Me family a key asks the system's verifier, whose dialog would open over the
// middle of the saver window, across both monitors.
TEST_F(TwoMonitors, PasswordDialogOpensCentredOnThePrimaryMonitor) {
    using namespace password_dialog_record;
    SaverFolder folder("monitors",
                       {{std::string(MONITORS_FIXTURE_DIR) + "\\PASSWORD.CPL", "PASSWORD.CPL"}});
    ASSERT_TRUE(folder.ready());
    ScopedRegistryValue version(HKEY_CURRENT_USER, external::wineAppDefaultsKey,
                                external::wineVersionValue);
    ASSERT_TRUE(version.setText("win98"));
    ScopedRegistryValue usePassword(HKEY_CURRENT_USER, external::desktopKey,
                                    external::usePasswordValue);
    ASSERT_TRUE(usePassword.setNumber(1));
    record.clear();

    SaverProcess saver("/s", folder.saverPath());
    HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                       external::fullScreenTitle, saverStartMs);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForForeground(window, saverStartMs));
    pumpFor(firstFramesMs);
    ASSERT_TRUE(pressKey(VK_SHIFT));
    EXPECT_TRUE(exitsWith(saver, 0));

    const auto coordinate = [](const char* name) {
        return static_cast<LONG>(static_cast<int64_t>(record.readNumber(name)));
    };
    const RECT shown = {coordinate(left), coordinate(top), coordinate(right), coordinate(bottom)};
    record.clear();
    ASSERT_GT(shown.right, shown.left) << "the verifier showed no dialog";
    const POINT centre = centreOf(shown), primary = centreOf(monitors_[0].area);
    // Within the frame by which the outer rectangle is larger than the client area.
    EXPECT_NEAR(centre.x, primary.x, 8) << rectText(shown);
    EXPECT_NEAR(centre.y, primary.y, 16) << rectText(shown);
}

// The application object's own drawing over the whole desktop, read back from its back buffer:
// where no monitor is stays black, every rectangle of the frame lies on one monitor, and every
// lit pixel lies in a rectangle of its own monitor.
TEST_F(TwoMonitors, FramesDrawNothingWhereNoMonitorIsAndKeepEachMonitorsRectangles) {
    SaverApp app;
    const RECT desktop = virtualScreen();
    const int width = desktop.right - desktop.left, height = desktop.bottom - desktop.top;
    HWND window =
        app.createWindow(0, "two monitors", WS_POPUP | WS_VISIBLE, desktop.left, desktop.top, width,
                         height, nullptr, nullptr, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(window, nullptr);
    app.layMonitors(window);
    ASSERT_EQ(app.monitorViews().size(), 2u);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));

    std::vector<ScreenRect> viewports;
    for (const Monitor& m : monitors_) {
        const RECT& a = m.area;
        viewports.push_back(ScreenRect{a.left - desktop.left, desktop.bottom - a.bottom,
                                       a.right - desktop.left - 1, desktop.bottom - a.top - 1});
    }
    // Each monitor its own start angles, the primary the scene's own.
    const auto& views = app.monitorViews();
    for (size_t v = 0; v < views.size(); ++v) {
        const RECT& a = monitors_[v].area;
        EXPECT_EQ(rectText(views[v].area),
                  rectText(RECT{a.left - desktop.left, a.top - desktop.top, a.right - desktop.left,
                                a.bottom - desktop.top}));
    }
    EXPECT_EQ(views[0].start.y, app.scene.startAngles().y);
    EXPECT_FALSE(views[0].start.y == views[1].start.y && views[0].start.z == views[1].start.z &&
                 views[0].start.x == views[1].start.x);

    const auto viewportHolding = [&](int x, int y) {
        for (size_t v = 0; v < viewports.size(); ++v)
            if (x >= viewports[v].left && x <= viewports[v].right && y >= viewports[v].top &&
                y <= viewports[v].bottom)
                return static_cast<int>(v);
        return -1;
    };

    size_t litOutside = 0, litOutsideRects = 0, litTotal = 0;
    for (int i = 0; i < captures; ++i) {
        Sleep(captureIntervalMs);
        app.renderFrame(window); // moves the frame clock on
        CurrentContext current(window, app.renderContext());
        ASSERT_TRUE(current.isCurrent());
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DirtyRegion region;
        app.draw(region);
        std::vector<ScreenRect> rects;
        ASSERT_TRUE(region.fetchRects(rects));
        std::vector<int> rectMonitor;
        for (const ScreenRect& r : rects) {
            const int v = viewportHolding(r.left, r.top);
            ASSERT_GE(v, 0) << r.left << "," << r.top;
            EXPECT_EQ(viewportHolding(r.right, r.bottom), v)
                << "a rectangle crosses a monitor's edge: " << r.left << "," << r.top << "-"
                << r.right << "," << r.bottom;
            rectMonitor.push_back(v);
        }
        const std::vector<unsigned char> rgb = readBackRgb(0, 0, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel p = pixelAt(rgb, width, x, y);
                if (std::max(p.r, std::max(p.g, p.b)) < minLit)
                    continue;
                ++litTotal;
                const int v = viewportHolding(x, y);
                if (v < 0) {
                    ++litOutside;
                    continue;
                }
                bool inRect = false;
                for (size_t k = 0; k < rects.size() && !inRect; ++k)
                    inRect = rectMonitor[k] == v && x >= rects[k].left && x <= rects[k].right &&
                             y >= rects[k].top && y <= rects[k].bottom;
                litOutsideRects += inRect ? 0 : 1;
            }
        // Each monitor's picture is the one a single monitor of its size shows of its scene.
        for (size_t v = 0; v < viewports.size(); ++v) {
            const ScreenRect& view = viewports[v];
            const int w = view.width() + 1, h = view.height() + 1;
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            app.scene.setView(0, 0, w, h);
            DirtyRegion ignored;
            app.scene.drawObjects(views[v].start, ignored);
            const std::vector<unsigned char> alone = readBackRgb(0, 0, w, h);
            size_t differing = 0, litAlone = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Pixel a = pixelAt(alone, w, x, y);
                    const Pixel d = pixelAt(rgb, width, x + view.left, y + view.top);
                    litAlone += std::max(a.r, std::max(a.g, a.b)) >= minLit;
                    differing += a.r != d.r || a.g != d.g || a.b != d.b;
                }
            // At another viewport origin the rasteriser rounds a few edge pixels otherwise (up to
            // 3 in 10000 seen); another scene, size or centre differs in thousands.
            EXPECT_LE(differing * 1000, litAlone)
                << differing << " of " << litAlone << " pixels unlike a single monitor's on " << v;
        }
    }
    EXPECT_GT(litTotal, 0u);
    EXPECT_EQ(litOutside, 0u) << "lit pixels where no monitor is";
    EXPECT_EQ(litOutsideRects, 0u) << "lit pixels outside their monitor's rectangles";
    DestroyWindow(window);
    MSG quit; // every bound window's end posts one
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace
