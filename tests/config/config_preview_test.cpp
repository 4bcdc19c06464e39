// The configuration dialog's live preview, inside this process: the dialog is made from the real
// template (linked into this program) with the application's own dialog procedure, and the
// preview's frames are read back with the application's own rendering context. Wine does not
// show a child window's OpenGL pixels on the screen, so they are read where they are drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "app/saver_app.h"
#include "config/config_dialog.h"
#include "config/resource_ids.h"
#include "tests/support/external_names.h"
#include "tests/support/pixels.h"
#include "tests/support/waiting.h"

namespace {

constexpr DWORD firstFramesMs = 500; // context, display lists and the first frames
constexpr DWORD framesMs = 300;      // several frames at 24 a second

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
        frame.rgb = readBackRgb(0, 0, frame.width, frame.height);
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
    const PixelCounts counts = countRgbPixels(frame.rgb);
    Coverage coverage;
    if (counts.total == 0)
        return coverage;
    coverage.lit = static_cast<double>(counts.lit) / counts.total;
    coverage.coloured = static_cast<double>(counts.coloured) / counts.total;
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
        pumpPending();
        clearKeys();
    }

    static void clearKeys() {
        RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, external::makerKey);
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

namespace {

LRESULT CALLBACK failingCreation(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    if (message == WM_CREATE)
        return -1;
    return DefWindowProcA(window, message, wordParam, longParam);
}

// Without its preview the dialog starts no frame timer: one without a window would tick 24
// times a second for nothing.
TEST(ConfigDialogWithoutPreview, StartsNoTimer) {
    // The framework's class, taken first by one whose windows cannot be created.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = failingCreation;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = basicGLWindowClassName;
    ASSERT_NE(RegisterClassA(&wc), 0);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(appRegisterDialogClasses(instance));
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURATION), nullptr,
                                     appConfigDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, IDC_PREVIEW), nullptr);
    EXPECT_EQ(theSaverApp().timerId(), 0u);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dialog);
    RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, external::makerKey);
}

} // namespace
