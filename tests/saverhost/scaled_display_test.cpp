// The saver file on a display scaled to 150 %, run by tests/support/scaled_session.sh in a Wine
// session of its own: the full-screen saver covers the whole display in real pixels, and the
// configuration dialog grows with the scale and still shows every control of its template.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/resource_ids.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_layout.h"
#include "tests/support/external_names.h"
#include "tests/support/pixels.h"
#include "tests/support/saver_process.h"
#include "tests/support/test_window.h"
#include "tests/support/waiting.h"

namespace {

constexpr int scaledDpi = 144;
constexpr int unscaledDpi = 96;
constexpr double scale = 1.5;
constexpr double scaleTolerance = 0.1; // the dialog font's metrics grow by whole pixels
constexpr DWORD firstFramesMs = 1000;
constexpr DWORD paintMs = 5000;
constexpr int cornerPixels = 1;           // the outermost pixel: a window one short leaves it
constexpr uint32_t coverPixel = 0xFFFFFF; // white, the background of a test window, as BGRX

struct DisplaySize {
    int width = 0, height = 0;
};

// The display in real pixels as the X server reports it, passed on by the session script.
DisplaySize realDisplaySize() {
    char text[64] = {};
    DisplaySize size;
    if (GetEnvironmentVariableA("QUELLMARA_DISPLAY_SIZE", text, sizeof text) == 0 ||
        std::sscanf(text, "%dx%d", &size.width, &size.height) != 2)
        return DisplaySize{};
    return size;
}

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The four corners of the display: the last pixels a window short of the whole display misses.
std::vector<RECT> cornersOf(const DisplaySize& display) {
    const int right = display.width - cornerPixels, bottom = display.height - cornerPixels;
    return {RECT{0, 0, cornerPixels, cornerPixels}, RECT{right, 0, display.width, cornerPixels},
            RECT{0, bottom, cornerPixels, display.height},
            RECT{right, bottom, display.width, display.height}};
}

bool showsOnlyTheCover(const RECT& area) {
    const std::vector<uint32_t> pixels = captureScreen(area);
    for (uint32_t p : pixels)
        if ((p & 0xFFFFFF) != coverPixel)
            return false;
    return !pixels.empty();
}

// Waits, as the X server paints, until every corner shows the cover (or none does); false if the
// screen does not get there in time.
bool cornersShowTheCover(const DisplaySize& display, bool shown) {
    return waitUntil(
        [&] {
            bool all = true;
            for (const RECT& corner : cornersOf(display))
                all = all && showsOnlyTheCover(corner) == shown;
            return all;
        },
        paintMs);
}

// A white window of ours over the whole display: whatever the saver leaves uncovered stays white.
class WhiteCover : public TestWindow {
public:
    explicit WhiteCover(const DisplaySize& display)
        : TestWindow("cover", WS_POPUP | WS_VISIBLE, POINT{0, 0},
                     SIZE{display.width, display.height}) {
        pumpFor(200);
    }
};

// Dialog base units of a font as the dialog manager finds them: the average width of the Latin
// letters, rounded, and the height of a line.
BaseUnits unitsOfFont(const std::string& face, int points, int dpi) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, FF_DONTCARE, face.c_str());
    HGDIOBJ previous = SelectObject(memory, font);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent = {};
    TEXTMETRICA metrics = {};
    BaseUnits units;
    if (GetTextExtentPoint32A(memory, letters, sizeof letters - 1, &extent) &&
        GetTextMetricsA(memory, &metrics)) {
        units.x = (extent.cx / 26 + 1) / 2;
        units.y = metrics.tmHeight;
    }
    SelectObject(memory, previous);
    DeleteObject(font);
    DeleteDC(memory);
    return units;
}

class ScaledDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // This thread measures in real pixels too: Windows gives an unaware caller scaled sizes.
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        display_ = realDisplaySize();
        ASSERT_GT(display_.width, 0) << "run by tests/support/scaled_session.sh";
        ASSERT_EQ(screenDpi(), scaledDpi) << "the display is not scaled";
    }

    DisplaySize display_;
};

TEST_F(ScaledDisplay, FullScreenSaverCoversTheWholeDisplayInRealPixels) {
    WhiteCover cover(display_);
    ASSERT_NE(cover.handle(), nullptr);
    ASSERT_TRUE(cornersShowTheCover(display_, true)) << "the screen cannot be read back";

    SaverProcess saver("/s");
    HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                       external::fullScreenTitle, saverStartMs);
    ASSERT_NE(window, nullptr);
    pumpFor(firstFramesMs);

    const RECT wholeDisplay = {0, 0, display_.width, display_.height};
    RECT frame = {}, client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    EXPECT_EQ(rectText(frame), rectText(wholeDisplay));
    EXPECT_EQ(rectText(client), rectText(wholeDisplay));
    // Aware of each monitor's scale, so the system neither lies about sizes nor stretches.
    EXPECT_EQ(GetDpiForWindow(window), static_cast<UINT>(scaledDpi));
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_TRUE(cornersShowTheCover(display_, false)) << "a corner of the display is not covered";

    pressKey(VK_SHIFT);
    EXPECT_TRUE(exitsWith(saver, 0));
}

TEST_F(ScaledDisplay, DialogGrowsWithTheScaleAndShowsEveryControl) {
    const DialogTemplate layout = readDialogTemplate(saverFilePath(), IDD_CONFIGURATION);
    ASSERT_FALSE(layout.controls.empty());
    SaverProcess saver("/c");
    HWND dialog = waitForProcessWindow(saver.processId(), external::dialogClass,
                                       external::configTitle, saverStartMs);
    ASSERT_NE(dialog, nullptr);

    const BaseUnits units = unitsOfDialog(dialog, layout);
    ASSERT_TRUE(units.found()) << "no one set of dialog units places the controls";
    const BaseUnits scaledFont = unitsOfFont(layout.fontFace, layout.fontPoints, scaledDpi);
    EXPECT_EQ(units.x, scaledFont.x) << "the dialog font is not the display's";
    EXPECT_EQ(units.y, scaledFont.y);
    RECT client = {};
    GetClientRect(dialog, &client);
    const BaseUnits unscaledFont = unitsOfFont(layout.fontFace, layout.fontPoints, unscaledDpi);
    const RECT unscaled = unscaledFont.map(0, 0, layout.cx, layout.cy);
    EXPECT_NEAR(static_cast<double>(client.right) / unscaled.right, scale, scaleTolerance);
    EXPECT_NEAR(static_cast<double>(client.bottom) / unscaled.bottom, scale, scaleTolerance);

    expectEveryControlShown(dialog, layout, units);
    // The two windows the dialog adds, placed in dialog units too.
    HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(rectText(rectInClient(preview, dialog)), rectText(units.map(5, 5, 175, 120)));
    HWND richEdit = FindWindowExA(dialog, nullptr, external::richEditClass, nullptr);
    ASSERT_NE(richEdit, nullptr);
    EXPECT_EQ(rectText(rectInClient(richEdit, dialog)), rectText(units.place(5, 120, 170, 35)));

    SendDlgItemMessageA(dialog, IDCANCEL, BM_CLICK, 0, 0);
    EXPECT_TRUE(exitsWith(saver, 0));
}

} // namespace
