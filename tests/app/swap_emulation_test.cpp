// The saver's frames on drivers that leave other things in the back buffer than Wine's copying
// swap does: after each real swap the test puts into the back buffer what such a driver would
// leave there (the frame before last, three buffers in turn, noise), or lets only the hinted
// boxes reach a screen of its own. Each picture that reaches the screen is compared with frames
// of the same poses drawn with whole clears: wherever the pixel format's promise allows what
// the driver does, no pixel may differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/saver_app.h"
#include "tests/support/pixels.h"
#include "tests/support/test_window.h"

namespace {

constexpr int64_t kCountsPerSecond = 1000000;

// What a driver leaves in the back buffer after a swap, or lets reach the screen.
enum class Driver {
    KeepsTheLastFrame,    // copies: Wine's own swap
    ExchangesTwoBuffers,  // the frame before last
    RotatesThreeBuffers,  // the frame three swaps back
    LeavesNoise,          // nothing usable
    ShowsOnlyHintedBoxes, // copies, but only the hinted boxes reach the screen
};

const char* nameOf(Driver d) {
    switch (d) {
    case Driver::KeepsTheLastFrame:
        return "keeps the last frame";
    case Driver::ExchangesTwoBuffers:
        return "exchanges two buffers";
    case Driver::RotatesThreeBuffers:
        return "rotates three buffers";
    case Driver::LeavesNoise:
        return "leaves noise";
    case Driver::ShowsOnlyHintedBoxes:
        break;
    }
    return "shows only the hinted boxes";
}

// What the chosen pixel format promises about the back buffer after a swap.
enum class Promise { CopyByFlag, CopyByAttribute, ExchangeByFlag, ExchangeByAttribute, Neither };

const char* nameOf(Promise p) {
    switch (p) {
    case Promise::CopyByFlag:
        return "copy (descriptor flag)";
    case Promise::CopyByAttribute:
        return "copy (swap-method attribute)";
    case Promise::ExchangeByFlag:
        return "exchange (descriptor flag)";
    case Promise::ExchangeByAttribute:
        return "exchange (swap-method attribute)";
    case Promise::Neither:
        break;
    }
    return "neither";
}

using Picture = std::vector<unsigned char>;

struct Size {
    int width, height;
};

Picture noise(const Size& size, uint32_t& seed) {
    Picture p(static_cast<size_t>(size.width) * size.height * 3);
    for (unsigned char& byte : p) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return p;
}

class DriverPlay;
DriverPlay* hintedDriver = nullptr; // the driver the swap hints go to

// The driver of one window: takes over its swap, keeps what it would keep, and records the
// picture that each swap brings to the screen.
class DriverPlay {
public:
    DriverPlay(Driver driver, Size size) : driver_(driver), size_(size) {}

    bool takesHints() const { return driver_ == Driver::ShowsOnlyHintedBoxes; }

    void swap(HDC deviceContext) {
        const Picture drawn = readBackRgb(0, 0, size_.width, size_.height);
        SwapBuffers(deviceContext); // Wine's own: the back buffer stays as it was
        if (driver_ == Driver::ShowsOnlyHintedBoxes)
            copyHintedBoxes(drawn);
        else
            shown = drawn;
        hints_.clear();
        leaveInBackBuffer(drawn);
    }

    static void APIENTRY addHint(GLint x, GLint y, GLsizei width, GLsizei height) {
        hintedDriver->hints_.push_back({x, y, x + width - 1, y + height - 1});
    }

    Picture shown;

private:
    // A chain of buffers holds the pictures of the last frames, oldest first; a new chain holds
    // noise. After the swap the oldest of them is the back buffer.
    void leaveInBackBuffer(const Picture& drawn) {
        if (driver_ == Driver::LeavesNoise) {
            writeBackRgb(size_.width, size_.height, noise(size_, seed_));
            return;
        }
        const size_t chain = driver_ == Driver::ExchangesTwoBuffers   ? 2
                             : driver_ == Driver::RotatesThreeBuffers ? 3
                                                                      : 0;
        if (chain == 0)
            return;
        past_.push_back(drawn);
        while (past_.size() < chain)
            past_.push_front(noise(size_, seed_));
        writeBackRgb(size_.width, size_.height, past_.front());
        past_.pop_front();
    }

    // Only the hinted boxes reach the screen, or all of the picture when none is hinted; the
    // screen starts out as the desktop that was there before.
    void copyHintedBoxes(const Picture& drawn) {
        if (shown.empty())
            shown.assign(drawn.size(), 0x80);
        if (hints_.empty()) {
            shown = drawn;
            return;
        }
        for (const ScreenRect& box : hints_)
            for (int y = std::max(box.top, 0); y <= std::min(box.bottom, size_.height - 1); ++y)
                for (int x = std::max(box.left, 0); x <= std::min(box.right, size_.width - 1);
                     ++x) {
                    const size_t i = (static_cast<size_t>(y) * size_.width + x) * 3;
                    std::memcpy(&shown[i], &drawn[i], 3);
                }
    }

    Driver driver_;
    Size size_;
    std::vector<ScreenRect> hints_;
    std::deque<Picture> past_;
    uint32_t seed_ = 12345;
};

// The saver's application object on a window of its own, its frames at times the test sets,
// its swaps played by a driver, and its pixel format promising what the test says.
class DrivenApp final : public SaverApp {
public:
    DrivenApp(Promise promise, Driver driver, Size size, bool wholeClears)
        : promise_(promise), driver_(driver, size), size_(size), wholeClears_(wholeClears) {
        scene.setStartAngles(StartAngles{17.0f, 131.0f, 248.0f});
        setCounterSource({[this] { return count_; }, kCountsPerSecond});
        FrameSystem system = systemFrameSystem();
        system.swapBuffers = [this](HDC deviceContext) { driver_.swap(deviceContext); };
        const int method = promise == Promise::CopyByAttribute       ? wglSwapCopy
                           : promise == Promise::ExchangeByAttribute ? wglSwapExchange
                                                                     : wglSwapUndefined;
        system.swapMethod = [method](HDC, int) { return method; };
        setFrameSystem(system);
    }
    ~DrivenApp() override {
        if (window_ != nullptr)
            DestroyWindow(window_);
        MSG quit; // the window's destruction posts one
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    int selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) override {
        const int format = SaverApp::selectPixelFormat(deviceContext, request);
        if (promise_ == Promise::CopyByFlag)
            request->dwFlags |= PFD_SWAP_COPY;
        if (promise_ == Promise::ExchangeByFlag)
            request->dwFlags |= PFD_SWAP_EXCHANGE;
        return format;
    }

    // A child window: frames are neither paced nor timed by the system, and it goes at once
    // (a top-level one takes Wine two seconds to destroy without a window manager).
    bool open(HWND parent) {
        window_ = createWindow(0, "driven", WS_CHILD | WS_VISIBLE, 0, 0, size_.width, size_.height,
                               parent, nullptr, GetModuleHandleA(nullptr), 0);
        return window_ != nullptr;
    }

    bool init() override {
        // A driver with the swap hint extension, where the format promises a copy.
        if (driver_.takesHints() && swapLeaves() == SwapLeaves::LastFrame)
            addSwapHintRect_ = &DriverPlay::addHint;
        hintedDriver = &driver_;
        return SaverApp::init();
    }

    // What the window's size changes do to its frames, at the same size.
    void sizeChanged() { handleSize(window_, SIZE_RESTORED, size_.width, size_.height); }

    void frameAt(double seconds) {
        count_ = static_cast<int64_t>(seconds * kCountsPerSecond);
        hintedDriver = &driver_;
        renderFrame(window_);
    }

    void draw(DirtyRegion& region) override {
        // With whole clears the frame's own region stays unset, so the frame clears it all.
        SaverApp::draw(wholeClears_ ? spare_ : region);
        spare_.reset();
    }

    const Picture& shown() const { return driver_.shown; }

private:
    Promise promise_;
    DriverPlay driver_;
    Size size_;
    bool wholeClears_;
    int64_t count_ = 0;
    DirtyRegion spare_;
    HWND window_ = nullptr;
};

struct Settings {
    const char* name;
    Size window;
    int32_t count;
    float size;
    float velocity;
    int frames;
    double frameSeconds;
};

void apply(SphereScene& scene, const Settings& s) {
    // The defaults under the test's own choices, whatever another test has stored meanwhile.
    scene.applyStoredSettings(SphereScene().settingsRecord());
    if (s.count == 0)
        return;
    scene.setCount(s.count);
    scene.setSize(s.size);
    scene.setVelocity(s.velocity);
}

struct Comparison {
    int differingFrames = 0;
    size_t mostDifferingPixels = 0;
};

// A frame is drawn at each of these times, and the window's size changes halfway (its regions
// are unset again, as after any size change).
template <typename Frame> void runFrames(const Settings& s, DrivenApp& app, Frame frame) {
    for (int i = 0; i < s.frames; ++i) {
        if (i == s.frames / 2)
            app.sizeChanged();
        app.frameAt(1.0 + s.frameSeconds * i);
        frame(i);
    }
}

// The pictures of the same frames drawn with whole clears.
std::vector<Picture> referencePictures(const Settings& s, HWND parent) {
    DrivenApp reference(Promise::Neither, Driver::KeepsTheLastFrame, s.window, true);
    apply(reference.scene, s);
    std::vector<Picture> pictures;
    if (!reference.open(parent))
        return pictures;
    runFrames(s, reference, [&](int) { pictures.push_back(reference.shown()); });
    return pictures;
}

Comparison compare(const Settings& s, HWND parent, const std::vector<Picture>& reference,
                   Promise promise, Driver driver) {
    DrivenApp tested(promise, driver, s.window, false);
    apply(tested.scene, s);
    Comparison c;
    if (!tested.open(parent)) {
        ADD_FAILURE() << "no window";
        return c;
    }
    runFrames(s, tested, [&](int i) {
        const Picture& shown = tested.shown();
        const Picture& expected = reference[static_cast<size_t>(i)];
        size_t differing = 0;
        for (size_t p = 0; p + 2 < shown.size() && p + 2 < expected.size(); p += 3)
            differing += std::memcmp(&shown[p], &expected[p], 3) != 0 ? 1 : 0;
        c.differingFrames += differing > 0 ? 1 : 0;
        c.mostDifferingPixels = std::max(c.mostDifferingPixels, differing);
    });
    return c;
}

// The drivers each promise allows: a copy leaves the last frame (with or without hints); an
// exchange one of the frames before; a format that promises nothing may leave anything.
std::vector<Driver> allowedBy(Promise p) {
    switch (p) {
    case Promise::CopyByFlag:
    case Promise::CopyByAttribute:
        return {Driver::KeepsTheLastFrame, Driver::ShowsOnlyHintedBoxes};
    case Promise::ExchangeByFlag:
    case Promise::ExchangeByAttribute:
        return {Driver::ExchangesTwoBuffers, Driver::RotatesThreeBuffers};
    case Promise::Neither:
        break;
    }
    return {Driver::KeepsTheLastFrame, Driver::ExchangesTwoBuffers, Driver::RotatesThreeBuffers,
            Driver::LeavesNoise};
}

void expectNoDifferenceWhereAllowed(const Settings& s) {
    const TestWindow parent("drivers", WS_POPUP | WS_VISIBLE, POINT{0, 0},
                            SIZE{s.window.width, s.window.height});
    ASSERT_NE(parent.handle(), nullptr);
    const std::vector<Picture> reference = referencePictures(s, parent.handle());
    ASSERT_EQ(reference.size(), static_cast<size_t>(s.frames));
    // The pictures are the scene's: an object may leave the view now and then, but not often.
    const auto shows = [](const Picture& p) { return countRgbPixels(p).lit > 0; };
    const auto showing = std::count_if(reference.begin(), reference.end(), shows);
    ASSERT_GE(showing * 10, s.frames * 9)
        << showing << " of " << s.frames << " frames show objects";
    for (Promise promise : {Promise::CopyByFlag, Promise::CopyByAttribute, Promise::ExchangeByFlag,
                            Promise::ExchangeByAttribute, Promise::Neither})
        for (Driver driver : allowedBy(promise)) {
            SCOPED_TRACE(std::string(nameOf(promise)) + ", a driver that " + nameOf(driver));
            const Comparison c = compare(s, parent.handle(), reference, promise, driver);
            EXPECT_EQ(c.differingFrames, 0)
                << "of " << s.frames << " frames; up to " << c.mostDifferingPixels << " pixels";
        }
}

// One small object moving fast in long frames: its rectangles of three frames apart do not
// overlap, so whatever a frame leaves of an older picture shows.
TEST(FramesOnDrivers, OneSmallFastObject) {
    expectNoDifferenceWhereAllowed({"one object", {400, 300}, 1, 0.3f, 4.0f, 300, 0.1});
}

TEST(FramesOnDrivers, ThreeObjects) {
    expectNoDifferenceWhereAllowed({"three objects", {800, 600}, 3, 0.3f, 1.5f, 120, 0.1});
}

TEST(FramesOnDrivers, TheDefaults) {
    expectNoDifferenceWhereAllowed({"the defaults", {400, 300}, 0, 0.0f, 0.0f, 60, 1.0 / 60});
}

} // namespace
