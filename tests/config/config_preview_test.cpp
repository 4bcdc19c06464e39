// The configuration dialog's live preview, inside this process: the dialog is made from the real
// template (linked into this program) with the application's own dialog procedure, and the
// preview's frames are read back with the application's own rendering context. Wine does not
// show a child window's OpenGL pixels on the screen, so they are read where they are drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/saver_app.h"
#include "config/config_dialog.h"
#include "config/resource_ids.h"
#include "tests/support/saver_process.h"

namespace {

constexpr DWORD firstFramesMs = 500; // context, display lists and the first frames
constexpr DWORD framesMs = 300;      // several frames at 24 a second
constexpr const char* makerKey = "Software\\Korvanel";

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // rows bottom-up
};

// The preview's back buffer, where the last frame stays after its swap.
Frame readPreview(HWND preview) {
    Frame frame;
    RECT client = {};
    GetClientRect(preview, &client);
    HDC deviceContext = GetDC(preview);
    if (deviceContext && client.right > 0 && client.bottom > 0 &&
        wglMakeCurrent(deviceContext, theSaverApp().renderContext())) {
        frame.width = client.right;
        frame.height = client.bottom;
        frame.rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        wglMakeCurrent(nullptr, nullptr);
    }
    if (deviceContext)
        ReleaseDC(preview, deviceContext);
    return frame;
}

struct Coverage {
    double lit = 0.0;      // share of pixels that are not black
    double coloured = 0.0; // share of clearly saturated pixels: the objects' inner colours
};

Coverage coverageOf(const Frame& frame) {
    constexpr int minLit = 24, minSaturation = 60;
    Coverage coverage;
    const size_t pixels = frame.rgb.size() / 3;
    if (pixels == 0)
        return coverage;
    size_t lit = 0, coloured = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const int r = frame.rgb[3 * i], g = frame.rgb[3 * i + 1], b = frame.rgb[3 * i + 2];
        const int high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
        lit += high >= minLit ? 1 : 0;
        coloured += high - low >= minSaturation ? 1 : 0;
    }
    coverage.lit = static_cast<double>(lit) / pixels;
    coverage.coloured = static_cast<double>(coloured) / pixels;
    return coverage;
}

// The lit share over a few frames, so that one moment of the motion does not decide.
double meanLitShare(HWND preview) {
    constexpr int samples = 4;
    double sum = 0.0;
    for (int i = 0; i < samples; ++i) {
        pumpFor(framesMs / 2);
        sum += coverageOf(readPreview(preview)).lit;
    }
    return sum / samples;
}

class ConfigDialogPreview : public ::testing::Test {
protected:
    void SetUp() override {
        clearKeys(); // the dialog seeds the machine's contact address
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(appRegisterDialogClasses(instance));
        // Modeless, so this thread pumps the preview's timer and can look between frames.
        dialog_ = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURATION), nullptr,
                                     appConfigDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOW);
        preview_ = GetDlgItem(dialog_, IDC_PREVIEW);
        ASSERT_NE(preview_, nullptr);
        pumpFor(firstFramesMs);
    }
    void TearDown() override {
        if (dialog_) {
            SendMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
            DestroyWindow(dialog_); // a modeless dialog outlives EndDialog
        }
        pumpFor(0);
        clearKeys();
    }

    static void clearKeys() {
        RegDeleteTreeA(HKEY_CURRENT_USER, makerKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, makerKey);
    }

    void pick(int id, int index) {
        HWND combo = GetDlgItem(dialog_, id);
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
    }

    static const SceneSettings& live() { return theSaverApp().scene.settingsRecord(); }

    HWND dialog_ = nullptr;
    HWND preview_ = nullptr;
};

TEST_F(ConfigDialogPreview, DrawsMovingColouredObjectsOnBlack) {
    const Frame first = readPreview(preview_);
    ASSERT_FALSE(first.rgb.empty()) << "the preview's context could not be made current";
    const Coverage coverage = coverageOf(first);
    EXPECT_GT(coverage.coloured, 0.001) << "no object colours";
    EXPECT_LT(coverage.lit, 0.6) << "no black background";

    pumpFor(framesMs);
    EXPECT_NE(readPreview(preview_).rgb, first.rgb) << "the timer drew no further frame";
}

TEST_F(ConfigDialogPreview, ACountChoiceShowsInTheNextFrames) {
    pick(IDC_COUNT_COMBO, 0); // "1"
    EXPECT_EQ(live().count, 1);
    const double one = meanLitShare(preview_);
    pick(IDC_COUNT_COMBO, 7); // "20"
    EXPECT_EQ(live().count, 20);
    const double twenty = meanLitShare(preview_);
    EXPECT_GT(one, 0.0);
    EXPECT_GT(twenty, 2.0 * one) << "one object covers " << one << ", twenty cover " << twenty;
}

TEST_F(ConfigDialogPreview, ShapeAndDetailChoicesReachTheLiveScene) {
    struct ShapeCase {
        int index;
        int32_t shapeIndex;
        uint8_t mixed;
    };
    for (const ShapeCase c :
         {ShapeCase{6, 6, 1}, ShapeCase{5, 5, 0}}) { // "- Mixed 1 -", "Striped..."
        SCOPED_TRACE(c.index);
        pick(IDC_SHAPE_COMBO, c.index);
        EXPECT_EQ(live().shapeIndex, c.shapeIndex);
        EXPECT_EQ(live().mixed, c.mixed);
    }

    const int32_t detail = live().detail;
    ASSERT_GE(detail, 1);
    ASSERT_LE(detail, 5);
    pick(IDC_DETAIL_COMBO, detail - 1); // the detail in force
    EXPECT_FALSE(theSaverApp().scene.rebuildPending());
    const int other = detail == 5 ? 0 : 4;
    pick(IDC_DETAIL_COMBO, other);
    EXPECT_EQ(live().detail, other + 1);
    EXPECT_TRUE(theSaverApp().scene.rebuildPending());
    pumpFor(framesMs);
    EXPECT_FALSE(theSaverApp().scene.rebuildPending()) << "no frame rebuilt the shapes";
    EXPECT_GT(coverageOf(readPreview(preview_)).coloured, 0.0);
}

} // namespace
