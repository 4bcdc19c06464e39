// Dirty regions: real system regions and scissored clears in a real WGL context, and the
// rectangles a real scene collects checked against the pixels it draws.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <ostream>
#include <utility>
#include <vector>

#include "glwindow/dirty_region.h"
#include "scene/sphere_scene.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/pixels.h"

// Declared in the global namespace beside ScreenRect, because comparing two vectors of it looks
// the operator up through the element's own namespace; inside the unnamed namespace below,
// EXPECT_EQ on Rects would not find it.
bool operator==(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Found by googletest the same way, so a failed comparison prints four coordinates per rectangle
// instead of raw bytes.
void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using Rects = std::vector<ScreenRect>;

// ---- The choice of a whole clear ------------------------------------------------------------

// The rectangles' area inside the buffer against its share of the buffer, and their number.
TEST(WholeClearRule, CountsTheAreaInsideTheBufferAndTheNumberOfRectangles) {
    const WholeClearRule rule = {0.15, 8}; // of 100 x 100 pixels: more than 1500, or 9 rectangles
    // Each is 2 x 2 pixels with both ends included, so nine count 36 pixels, far below 1500: only
    // their number can tip the choice.
    const Rects nineTiny(9, ScreenRect{5, 5, 6, 6});
    struct Case {
        const char* name;
        Rects rects;
        bool whole;
    };
    // The area must exceed the share, not merely reach it: 50 x 30 = 1500 stays false and 51 x 30
    // = 1530 turns true. Two squares of 30 x 30 pass only as a sum, 1800. The rectangle from -10
    // to 109 would count 120 x 16 = 1920 if it were not cut, but only 600 inside.
    const Case cases[] = {
        {"none", {}, false},
        {"small", {{0, 0, 9, 9}}, false},
        {"exactly the share", {{0, 0, 49, 29}}, false}, // 50 x 30, both ends included
        {"one column more", {{0, 0, 50, 29}}, true},
        {"two that add up", {{0, 0, 29, 29}, {50, 50, 79, 79}}, true},
        {"beyond the buffer counts only inside", {{-10, -10, 109, 5}}, false}, // 100 x 6 inside
        {"wholly outside", {{200, 200, 400, 400}}, false},
        {"eight tiny", Rects(8, ScreenRect{5, 5, 6, 6}), false},
        {"nine tiny", nineTiny, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wholeClearIsCheaper(c.rects, 100, 100, rule), c.whole);
    }
    // This rule must refuse on both grounds, even for a rectangle that covers the full buffer and
    // for more rectangles than the other rule allows.
    EXPECT_FALSE(wholeClearIsCheaper({{0, 0, 99, 99}}, 100, 100, neverWholeClear));
    EXPECT_FALSE(wholeClearIsCheaper(nineTiny, 100, 100, neverWholeClear));
    EXPECT_FALSE(wholeClearIsCheaper({{0, 0, 9, 9}}, 0, 0, rule)) << "an empty buffer";
}

// The area inside buffers of every shape: a rectangle is cut along the buffer's width in x and
// along its height in y, both ends of each included.
TEST(WholeClearRule, TheAreaInsideIsCutAlongEachSideOfTheBuffer) {
    struct Case {
        const char* name;
        int32_t width, height;
        Rects rects;
        double area;
    };
    // Tall and wide buffers are here to show up swapped sides: the 640 x 80 band cut at 480
    // columns would give 38400 instead of 51200. A partly hidden rectangle keeps its inner part,
    // so columns 600 to 700 count as 600 to 639, which is 40. One starting at x = 640 is already
    // outside, since the last column is 639.
    const Case cases[] = {
        {"a band along the bottom", 640, 480, {{0, 0, 639, 79}}, 640.0 * 80},
        {"a band along the left", 640, 480, {{0, 0, 79, 479}}, 80.0 * 480},
        {"beyond the right side", 640, 480, {{600, 100, 700, 199}}, 40.0 * 100},
        {"beyond the top", 640, 480, {{100, 450, 199, 500}}, 100.0 * 30},
        {"beyond the left and the bottom", 640, 480, {{-50, -20, 49, 19}}, 50.0 * 20},
        {"right of the buffer", 640, 480, {{640, 0, 700, 10}}, 0.0},
        {"above the buffer", 640, 480, {{0, 480, 10, 500}}, 0.0},
        {"a band along the bottom of a tall buffer", 480, 640, {{0, 0, 479, 79}}, 480.0 * 80},
        {"beyond the top right of a tall buffer", 480, 640, {{450, 600, 500, 700}}, 30.0 * 40},
        {"a full-screen buffer's corner", 1920, 1080, {{1900, 1000, 2000, 1100}}, 20.0 * 80},
        {"two bands of a wide buffer",
         1920,
         1080,
         {{0, 0, 1919, 9}, {0, 1070, 1919, 1079}},
         2 * 1920.0 * 10},
        {"one pixel", 1, 1, {{0, 0, 0, 0}}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(areaInsideBuffer(c.rects, c.width, c.height), c.area);
    }
    // A 640x80 band is 16.7 % of 640x480: over the rule's share; the same band standing (80x480)
    // is 12.5 %.
    EXPECT_TRUE(wholeClearIsCheaper({{0, 0, 639, 79}}, 640, 480, measuredWholeClearRule));
    // Together the two bands hold the measured share between 12.5 % and 16.7 %; a new measurement
    // outside that range needs other bands here.
    EXPECT_FALSE(wholeClearIsCheaper({{0, 0, 79, 479}}, 640, 480, measuredWholeClearRule));
}

// ---- The system region ----------------------------------------------------------------------

// The owner of a system region deletes it when it goes, when it takes another and when it is
// reset; a moved owner leaves the region to the new one.
TEST(OwnedRegion, DeletesItsRegionOnEveryWayOut) {
    // GetObjectType returns 0 for a handle that no longer names an object, so a deleted region
    // reads as not existing.
    const auto exists = [](HRGN region) { return GetObjectType(region) == OBJ_REGION; };
    HRGN first = CreateRectRgn(0, 0, 10, 10);
    // Both regions exist before either is deleted, so the second cannot take over the first one's
    // freed handle and make it look alive.
    HRGN second = CreateRectRgn(0, 0, 20, 20);
    {
        OwnedRegion owner(first);
        EXPECT_TRUE(exists(first));
        // The source must be left null: both owners end with this block, and a handle still held
        // by the two would be deleted twice.
        OwnedRegion moved(std::move(owner));
        EXPECT_EQ(owner.get(), nullptr);
        EXPECT_TRUE(exists(first)) << "a move deletes nothing";
        // The temporary dies at the end of this statement, so the assignment has to take the
        // handle out of it; otherwise the second region would already be gone at the check below.
        moved = OwnedRegion(second);
        EXPECT_FALSE(exists(first)) << "taking another deletes the one held";
        EXPECT_TRUE(exists(second));
    }
    EXPECT_FALSE(exists(second)) << "the owner's end deletes the region";
    OwnedRegion reset(CreateRectRgn(0, 0, 5, 5));
    // The raw handle is kept because the owner reports null after the reset, and the deletion
    // could not be checked through it.
    HRGN third = reset.get();
    reset.reset();
    EXPECT_FALSE(exists(third));
    EXPECT_EQ(reset.get(), nullptr);
}

// A region that collects many rectangles and is reset frame after frame keeps no system object:
// the process's handle table reaches no further.
TEST(DirtyRegion, CollectingAndResettingLeavesNoSystemObjectBehind) {
    const size_t before = gdiTableReach();
    DirtyRegion region;
    for (int frame = 0; frame < 500; ++frame) {
        // The reset comes first, so the first pass also covers resetting a region that was never
        // set.
        region.reset();
        // The rectangles are 10 wide and start 20 apart, so they never merge and the region holds
        // four of them in each frame.
        for (int i = 0; i < 4; ++i)
            region.addRect({i * 20, frame % 50, i * 20 + 10, frame % 50 + 10});
        Rects rects;
        region.fetchRects(rects);
    }
    // Releases what the last frame collected, so that the count below is taken with the region
    // holding nothing.
    region.reset();
    // The slack of 8 leaves room for a few objects made by others in the process, while even one
    // object lost per frame would add 500.
    EXPECT_LT(gdiTableReach(), before + 8) << "2,000 rectangles added";
}

TEST(DirtyRegion, AddRectUnionsAsTheSystemMergesRectangles) {
    struct Case {
        const char* name;
        Rects added;
        Rects want; // in the system's order: bands bottom-up in these coordinates, then by x
    };
    // Right and bottom are exclusive here: {5, 5, 5, 9} has no width and is empty, and rectangles
    // meeting at x = 10 join without a gap. The overlapping pair is cut wherever the set of
    // columns changes: rows 0 to 5 hold only the first, 5 to 10 both (0 to 15), 10 to 15 only the
    // second.
    const Case cases[] = {
        {"one", {{2, 3, 12, 8}}, {{2, 3, 12, 8}}},
        {"apart in one band", {{20, 0, 30, 5}, {0, 0, 10, 5}}, {{0, 0, 10, 5}, {20, 0, 30, 5}}},
        {"side by side merge", {{0, 0, 10, 5}, {10, 0, 20, 5}}, {{0, 0, 20, 5}}},
        {"overlapping split into bands",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"contained", {{0, 0, 20, 20}, {5, 5, 10, 10}}, {{0, 0, 20, 20}}},
        {"only an empty rectangle", {{5, 5, 5, 9}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRegion region;
        Rects got;
        EXPECT_FALSE(region.hasRects());
        // A region never added to reports failure, which differs from success with an empty list,
        // the result for the empty rectangle below.
        EXPECT_FALSE(region.fetchRects(got));
        for (const ScreenRect& r : c.added)
            region.addRect(r);
        EXPECT_TRUE(region.hasRects()) << "a handle even when it holds no rectangle";
        ASSERT_TRUE(region.fetchRects(got));
        EXPECT_EQ(got, c.want);
        region.reset();
        EXPECT_FALSE(region.hasRects());
        EXPECT_FALSE(region.fetchRects(got));
    }
}

// ---- Scissored clears -----------------------------------------------------------------------

class RegionClear : public testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no GL call runs without a
    // working context.
    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    // Orange colour and depth 0.25 everywhere; the clear values are black and depth 1.
    void fillBuffers() {
        // glClear obeys the scissor box, so a test left enabled would fill only part of the
        // buffers.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The clear values stay set for the clear under test. Neither fill value can pass for
        // them: orange has red and green above zero, and 0.25 is far from 1.
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
    }

    // Which pixels (rows bottom-up) hold the clear value of mask's buffer.
    std::vector<bool> clearedPixels(GLbitfield mask) const {
        // Pixels are numbered row by row from the bottom, y * width + x, the index
        // expectClearedExactly uses.
        const int n = gl.width() * gl.height();
        std::vector<bool> cleared(n);
        if (mask == GL_COLOR_BUFFER_BIT) {
            const std::vector<unsigned char> rgb = gl.readBackBuffer();
            for (int i = 0; i < n; ++i)
                cleared[i] = rgb[3 * i] == 0 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 0;
        } else {
            const std::vector<GLfloat> depth = readDepth(0, 0, gl.width(), gl.height());
            // The threshold lies between the filled 0.25 and the cleared 1.0, so rounding in the
            // depth buffer does not matter.
            for (int i = 0; i < n; ++i)
                cleared[i] = depth[i] > 0.9f;
        }
        return cleared;
    }

    // Every pixel inside one of the boxes (both ends included) is cleared, and no other.
    void expectClearedExactly(GLbitfield mask, const Rects& boxes) const {
        const std::vector<bool> cleared = clearedPixels(mask);
        int wrong = 0;
        for (int y = 0; y < gl.height(); ++y) {
            for (int x = 0; x < gl.width(); ++x) {
                bool inside = false;
                for (const ScreenRect& b : boxes)
                    inside |= x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
                // The counter rises only on a mismatch, because && evaluates it second. All
                // mismatches are counted but just the first five are reported, so a wholly wrong
                // buffer does not print 3072 lines.
                if (cleared[y * gl.width() + x] != inside && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " kept" : " cleared");
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // Built with the fixture, so each test has its own context and it exists before SetUp checks
    // it.
    GLTestContext gl{64, 48};
};

TEST_F(RegionClear, ClearsEachRectangleOnePixelWiderAndHigherOrEverythingWhenUnset) {
    const ScreenRect whole = {0, 0, 63, 47};
    struct Case {
        const char* name;
        Rects added;
        GLbitfield mask;
        Rects clearedBoxes;
        bool setAfter;
    };
    // The region's exclusive ends become inclusive in the cleared boxes: {20, 10, 30, 15} is 10 x
    // 5 in the region but clears columns 20 to 30 and rows 10 to 15, 11 x 6 pixels. An unset
    // region clears everything, while one that is set but empty clears nothing. A colour clear
    // ends the region; a depth clear leaves it for the colour clear to come.
    const Case cases[] = {
        {"10 by 5, colour", {{20, 10, 30, 15}}, GL_COLOR_BUFFER_BIT, {{20, 10, 30, 15}}, false},
        {"10 by 5, depth keeps the region",
         {{20, 10, 30, 15}},
         GL_DEPTH_BUFFER_BIT,
         {{20, 10, 30, 15}},
         true},
        {"two rectangles",
         {{2, 2, 5, 5}, {40, 30, 50, 40}},
         GL_COLOR_BUFFER_BIT,
         {{2, 2, 5, 5}, {40, 30, 50, 40}},
         false},
        {"past the buffer's corner",
         {{60, 40, 65, 49}},
         GL_COLOR_BUFFER_BIT,
         {{60, 40, 63, 47}},
         false},
        {"unset, colour", {}, GL_COLOR_BUFFER_BIT, {whole}, false},
        {"unset, depth", {}, GL_DEPTH_BUFFER_BIT, {whole}, false},
        {"a handle without rectangles clears nothing",
         {{20, 10, 20, 15}},
         GL_COLOR_BUFFER_BIT,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillBuffers();
        DirtyRegion region;
        for (const ScreenRect& r : c.added)
            region.addRect(r);
        region.clearBuffers(c.mask);
        expectClearedExactly(c.mask, c.clearedBoxes);
        // A scissor test left on would cut every later glClear to the last rectangle.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(region.hasRects(), c.setAfter);
        Rects kept;
        if (c.setAfter) {
            ASSERT_TRUE(region.fetchRects(kept));
            // Comparing with the input directly works only because the case that keeps its region
            // adds a single rectangle; several could come back merged or reordered.
            EXPECT_EQ(kept, c.added);
        }
    }
}

TEST_F(RegionClear, ARegionWhoseListCannotBeFetchedClearsEverything) {
    const ScreenRect whole = {0, 0, 63, 47};
    DirtyRegion region;
    region.addRect({20, 10, 30, 15});
    DeleteObject(region.handle()); // the system forgets the region behind the object's back
    Rects rects;
    // The object still holds the dead handle, so hasRects stays true while the fetch fails.
    // Clearing everything is then the fallback that leaves no old pixels.
    EXPECT_FALSE(region.fetchRects(rects));

    fillBuffers();
    // Depth goes first because it keeps the region, so the colour clear below meets the same dead
    // handle.
    region.clearBuffers(GL_DEPTH_BUFFER_BIT);
    expectClearedExactly(GL_DEPTH_BUFFER_BIT, {whole});
    EXPECT_TRUE(region.hasRects());

    fillBuffers();
    region.clearBuffers(GL_COLOR_BUFFER_BIT);
    expectClearedExactly(GL_COLOR_BUFFER_BIT, {whole});
    EXPECT_FALSE(region.hasRects()) << "a colour clear still resets";
}

// ---- The scene's rectangles -----------------------------------------------------------------

// Lit pixels (rows bottom-up) outside every rectangle, both ends of each included.
int litPixelsOutside(const std::vector<unsigned char>& rgb, int width, int height,
                     const Rects& rects) {
    // A pixel covered by several rectangles counts once as inside, so overlaps do not distort the
    // result.
    int outside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixelAt(rgb, width, x, y).isBlack())
                continue;
            bool inside = false;
            for (const ScreenRect& r : rects)
                inside |= x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
            outside += inside ? 0 : 1;
        }
    }
    return outside;
}

int litPixels(const std::vector<unsigned char>& rgb, int width, int height) {
    // With no rectangles, every lit pixel is outside.
    return litPixelsOutside(rgb, width, height, Rects());
}

TEST(SceneRegion, EveryDrawnPixelLiesInsideTheCollectedRectangles) {
    GLTestContext gl(320, 240);
    ASSERT_TRUE(gl.ok());
    const SceneSettings defaults = SphereScene().settingsRecord();
    const auto with = [&](int32_t count, int32_t shapeIndex, uint8_t concentric, float size) {
        SceneSettings s = defaults;
        s.count = count;
        s.shapeIndex = shapeIndex;
        // Derived from the shape index so that the two fields cannot contradict each other in a
        // case.
        s.mixed = shapeIndex >= firstMixedShapeIndex;
        s.concentric = concentric;
        s.size = size;
        return s;
    };
    struct Case {
        const char* name;
        SceneSettings settings;
    };
    const Case cases[] = {
        {"defaults", defaults},
        {"concentric 7, large", with(7, 8, 1, 0.8f)},
        {"mixed 7", with(7, 6, 0, 0.6f)},
        {"20 small rings", with(20, 2, 0, 0.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SphereScene scene;
        scene.applyStoredSettings(c.settings);
        ASSERT_TRUE(scene.init());
        scene.resize(gl.width(), gl.height());
        // Three moments give different poses, so the rectangles are checked on more than one
        // arrangement of the objects.
        for (float t : {0.7f, 2.9f, 5.3f}) {
            SCOPED_TRACE(t);
            // Set again for each frame, because black is both what counts as unlit and what the
            // region's clear below writes.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // A new region per moment holds this frame's rectangles only; older ones could hide a
            // missing one.
            DirtyRegion region;
            scene.drawFrame(t, region);
            const std::vector<unsigned char> rgb = gl.readBackBuffer();
            Rects rects;
            // Fetched before the colour clear below, which resets the region.
            ASSERT_TRUE(region.fetchRects(rects));
            // Guards the next check, which a blank frame would pass without proving anything.
            EXPECT_GT(litPixels(rgb, gl.width(), gl.height()), 100);
            EXPECT_EQ(litPixelsOutside(rgb, gl.width(), gl.height(), rects), 0);

            // What the next frame into this buffer does: nothing of this frame is left.
            region.clearBuffers(GL_COLOR_BUFFER_BIT);
            EXPECT_EQ(litPixels(gl.readBackBuffer(), gl.width(), gl.height()), 0);
        }
        scene.shutdown();
    }
}

} // namespace
