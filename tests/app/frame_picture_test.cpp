// The saver's frames on real windows against frames of the same poses drawn with whole clears:
// each picture is read back from the back buffer just before its swap, so whatever an earlier
// frame left outside the rectangles that were cleared shows as a differing pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/saver_app.h"
#include "tests/support/pixels.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr float kLargestSize = 0.8f;

enum class Clears {
    Rule,       // the saver's own choice between rectangles and a whole clear
    Rectangles, // the rectangles however much they cover
    Whole,      // the whole buffer every frame: the reference picture
};

// The saver's application object on a window of its own, drawing the scene at the times the
// test gives and keeping each frame's picture and rectangles.
class PictureApp final : public SaverApp {
public:
    explicit PictureApp(Clears clears) : clears_(clears) {
        if (clears == Clears::Rectangles)
            wholeClearRule_ = neverWholeClear;
        scene.setStartAngles(StartAngles{17.0f, 131.0f, 248.0f});
    }
    ~PictureApp() override {
        if (window_ != nullptr)
            DestroyWindow(window_);
        if (owner_ != nullptr)
            DestroyWindow(owner_);
        MSG quit; // the window's destruction posts one
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    // An owned top-level window: frames are not throttled. Windows of two objects lie side by
    // side.
    bool open(int x, int width = kWidth, int height = kHeight) {
        width_ = width;
        height_ = height;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        owner_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                 nullptr);
        window_ = createWindow(0, "pictures", WS_POPUP | WS_VISIBLE, x, 0, width, height, owner_,
                               nullptr, instance, 0);
        return window_ != nullptr;
    }

    void frameAt(float seconds) {
        time_ = seconds;
        renderFrame(window_);
    }

    void draw(DirtyRegion& region) override {
        // With whole clears the frame's own region stays unset, so the frame clears it all.
        DirtyRegion& target = clears_ == Clears::Whole ? wholeClearRects_ : region;
        scene.drawFrame(time_, target);
        target.fetchRects(rects);
        wholeClearRects_.reset();
        picture = readBackRgb(0, 0, width_, height_);
    }

    std::vector<unsigned char> picture;
    std::vector<ScreenRect> rects; // the frame's rectangles

private:
    Clears clears_;
    float time_ = 0.0f;
    int width_ = kWidth, height_ = kHeight;
    DirtyRegion wholeClearRects_;
    HWND owner_ = nullptr;
    HWND window_ = nullptr;
};

struct Settings {
    const char* name;
    int width, height;
    int32_t count;
    float size;
    int32_t shapeIndex;
    uint8_t concentric;
    int32_t detail;
    float velocity;
};

void apply(SphereScene& scene, const Settings& s) {
    scene.setCount(s.count);
    scene.setSize(s.size);
    scene.setShapeIndex(s.shapeIndex);
    scene.setConcentric(s.concentric);
    scene.setDetail(s.detail);
    scene.setVelocity(s.velocity);
    scene.setCycleColors(1);
}

int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int differing = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differing += std::memcmp(&a[i], &b[i], 3) != 0 ? 1 : 0;
    return differing;
}

// Runs the same frames on two objects and counts the frames whose pictures differ.
struct Comparison {
    int frames = 0;
    int differingFrames = 0;
    int differingPixels = 0;
};

template <typename PerFrame>
Comparison compareFrames(PictureApp& tested, PictureApp& reference, int frames, float step,
                         PerFrame perFrame) {
    Comparison result;
    for (int i = 0; i < frames; ++i) {
        const float seconds = 1.0f + step * i;

        tested.frameAt(seconds);
        reference.frameAt(seconds);
        const int differing = differingPixels(tested.picture, reference.picture);
        ++result.frames;
        result.differingFrames += differing > 0 ? 1 : 0;
        result.differingPixels += differing;
        perFrame(tested);
    }
    return result;
}

// The largest objects, moving fast, cross every side of the view; in a tall view they cover
// whole bands along its sides. The rectangle clears leave nothing of them behind.
TEST(FramePictures, RectangleClearsLeaveNoTrailWhereLargeObjectsCrossTheSides) {
    const Settings settings[] = {
        {"7 objects, a tall view", 48, 240, 7, kLargestSize, 0, 0, 2, 2.5f},
        {"20 objects", kWidth, kHeight, 20, kLargestSize, 11, 0, 1, 4.0f},
    };
    for (const Settings& s : settings) {
        SCOPED_TRACE(s.name);
        PictureApp tested(Clears::Rectangles), reference(Clears::Whole);
        apply(tested.scene, s);
        apply(reference.scene, s);
        ASSERT_TRUE(tested.open(0, s.width, s.height));
        ASSERT_TRUE(reference.open(kWidth + 10, s.width, s.height));
        bool crossed[4] = {false, false, false, false}; // left, bottom, right, top
        const Comparison c = compareFrames(tested, reference, 150, 0.07f, [&](PictureApp& app) {
            for (const ScreenRect& r : app.rects) {
                crossed[0] = crossed[0] || r.left <= 0;
                crossed[1] = crossed[1] || r.top <= 0;
                crossed[2] = crossed[2] || r.right >= s.width - 1;
                crossed[3] = crossed[3] || r.bottom >= s.height - 1;
            }
        });
        EXPECT_EQ(c.differingFrames, 0) << c.differingPixels << " pixels in " << c.frames;
        for (bool side : crossed)
            EXPECT_TRUE(side) << "the frames reach every side of the view";
    }
}

// Whichever clear the saver's rule picks for a frame, the picture is the one of rectangle clears.
TEST(FramePictures, TheWholeClearRuleKeepsThePictureOfRectangleClears) {
    const Settings settings[] = {
        {"one small object", kWidth, kHeight, 1, 0.3f, 0, 0, 3, 1.5f},
        {"default", kWidth, kHeight, 3, 0.35f, 11, 0, 3, 1.5f},
        {"10 concentric", kWidth, kHeight, 10, 0.6f, 6, 1, 2, 2.0f},
        {"20 largest", kWidth, kHeight, 20, kLargestSize, 11, 0, 1, 4.0f},
    };
    int wholeFrames = 0, rectangleFrames = 0;
    for (const Settings& s : settings) {
        SCOPED_TRACE(s.name);
        PictureApp tested(Clears::Rule), reference(Clears::Rectangles);
        apply(tested.scene, s);
        apply(reference.scene, s);
        ASSERT_TRUE(tested.open(0, s.width, s.height));
        ASSERT_TRUE(reference.open(kWidth + 10, s.width, s.height));
        const Comparison c = compareFrames(tested, reference, 40, 0.09f, [&](PictureApp& app) {
            const bool whole =
                wholeClearIsCheaper(app.rects, s.width, s.height, measuredWholeClearRule);
            wholeFrames += whole ? 1 : 0;
            rectangleFrames += whole ? 0 : 1;
        });
        EXPECT_EQ(c.differingFrames, 0) << c.differingPixels << " pixels in " << c.frames;
    }
    // The table reaches both of the rule's choices.
    EXPECT_GT(wholeFrames, 0);
    EXPECT_GT(rectangleFrames, 0);
}

} // namespace
