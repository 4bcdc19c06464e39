// The window class on real windows under Wine: virtual calls, sizes, timer, creation failure,
// destruction, the saver procedure and the base dialog procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/glwindow/recording_window.h"
#include "tests/support/pixels.h"
#include "tests/support/waiting.h"

namespace {

// Drops the "draw" entries and keeps the order of the rest. A frame follows each size change made
// through the framework's class, so frames would otherwise shift the positions that a test reads
// by index.
std::vector<std::string> withoutFrames(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c != "draw")
            out.push_back(c);
    return out;
}

TEST(BasicGLWindow, CreateSizeAndDestroyCallTheOperationsInOrder) {
    // The object is declared before its window and outlives it, because the window holds a bare
    // pointer to it and calls it until destruction is done.
    RecordingWindow object;
    HWND window = createTestWindow(object, 160, 120);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(window, 0), reinterpret_cast<LONG_PTR>(&object))
        << "the whole pointer is kept in the window";
    EXPECT_NE(object.renderContext(), nullptr);
    SetWindowPos(window, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
    DestroyWindow(window);
    EXPECT_EQ(object.renderContext(), nullptr);

    const std::vector<std::string> calls = withoutFrames(object.calls);
    // Stops the test before calls[0], calls[1] and back() are read from a list that is too short.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "selectPixelFormat");
    EXPECT_EQ(calls[1], "init");
    // Searched for rather than expected at a fixed index, since creation may report sizes of its
    // own first. WM_SIZE carries the client size, so getting 200x100 from an outer size of 200 x
    // 100 also relies on a window without a frame.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "resize 200x100"), calls.end());
    EXPECT_EQ(calls.back(), "shutdown");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "shutdown"), 1);
    // Every size change through the framework's class is followed at once by a frame.
    const auto firstResize =
        std::find_if(object.calls.begin(), object.calls.end(),
                     [](const std::string& c) { return c.rfind("resize", 0) == 0; });
    // This part reads object.calls, not the filtered copy, because the frames are what it checks.
    // Both iterators are asserted before the dereference: a resize as the last entry would leave
    // nothing after it to read.
    ASSERT_NE(firstResize, object.calls.end());
    ASSERT_NE(firstResize + 1, object.calls.end());
    EXPECT_EQ(*(firstResize + 1), "draw");
    EXPECT_TRUE(takeQuitMessage()) << "shutdown true posts the quit message";
}

// Creation asks for a double-buffered RGBA window format with 24 colour and 16 depth bits,
// starts init on a cleared depth buffer, and starts the time base once everything is made.
TEST(BasicGLWindow, CreateContextAsksForTheFormatClearsDepthAndThenStartsTheTimeBase) {
    RecordingWindow object;
    object.initDelayMs = 60; // a slow init: the time base starts after it
    Sleep(100);              // and long after construction
    HWND window = createTestWindow(object);
    ASSERT_NE(window, nullptr);

    // Starts all zero, so the memcmp below also proves that no other field was asked for. The
    // structure's 40 bytes hold no padding, which makes a bytewise comparison exact.
    PIXELFORMATDESCRIPTOR want = {};
    want.nSize = sizeof(want);
    want.nVersion = 1;
    // The flags add up as 0x1 for double buffering, 0x4 for drawing to a window, 0x20 for OpenGL
    // and 0x1000 for generic acceleration: 0x1025.
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER |
                   PFD_GENERIC_ACCELERATED; // 0x1025
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 24;
    want.cDepthBits = 16;
    want.iLayerType = PFD_MAIN_PLANE;
    const PIXELFORMATDESCRIPTOR& got = object.requested;
    // The single fields are checked before the whole, so that a failure names the field instead of
    // only saying that some byte differs.
    EXPECT_EQ(got.nSize, 40);
    EXPECT_EQ(got.dwFlags, 0x1025u);
    EXPECT_EQ(got.cColorBits, 24);
    EXPECT_EQ(got.cDepthBits, 16);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(want)), 0) << "every other field is 0";

    EXPECT_EQ(object.depthSeenByInit, 1.0f) << "init finds the depth buffer cleared";
    EXPECT_GE(object.timeBase(), object.initEndCount)
        << "the time base starts at the end of creation";
    DestroyWindow(window);
    // The quit message belongs to the thread, not to the window. One left in the queue would reach
    // a later test, such as ShutdownFalsePostsNoQuit, which expects none.
    takeQuitMessage();
}

// A frame may rely only on what the chosen format promises a swap leaves, told by the
// descriptor's flags or by the driver's swap-method attribute.
TEST(SwapPromise, TheBackBufferHoldsOnlyWhatTheFormatPromises) {
    struct Case {
        DWORD flags;
        int method;
        SwapLeaves leaves;
        int framesLeft;
    };
    const SwapLeaves last = SwapLeaves::LastFrame, earlier = SwapLeaves::AnEarlierFrame,
                     nothing = SwapLeaves::Nothing;
    // An exchange named by either source outranks a copy named by the other, so a disagreement
    // gives the weaker promise: PFD_SWAP_EXCHANGE with wglSwapCopy yields AnEarlierFrame and 3
    // frames, not LastFrame and 1. A copy counts when one source names it and the other does not
    // name an exchange. Anything else promises nothing.
    const Case cases[] = {
        {PFD_SWAP_COPY, 0, last, 1},
        {PFD_DOUBLEBUFFER, wglSwapCopy, last, 1},
        {PFD_SWAP_COPY, wglSwapCopy, last, 1},
        {PFD_SWAP_EXCHANGE, 0, earlier, 3},
        {PFD_DOUBLEBUFFER, wglSwapExchange, earlier, 3},
        {PFD_SWAP_COPY, wglSwapExchange, earlier, 3}, // the two disagree: clear for both
        {PFD_SWAP_EXCHANGE, wglSwapCopy, earlier, 3},
        {PFD_DOUBLEBUFFER, 0, nothing, 0}, // neither flag, and the driver cannot tell
        {PFD_DOUBLEBUFFER, wglSwapUndefined, nothing, 0},
        {PFD_DOUBLEBUFFER, 0x1234, nothing, 0}, // a value no swap method has
    };
    for (const Case& c : cases) {
        const SwapLeaves leaves = swapLeavesOf(c.flags, c.method);
        EXPECT_EQ(leaves, c.leaves) << std::hex << c.flags << " " << c.method;
        EXPECT_EQ(framesLeftInBackBuffer(leaves), c.framesLeft) << std::hex << c.flags;
    }
}

TEST(SwapHintRule, OnlyACopyingSwapOnADriverThatNamesTheExtension) {
    struct Case {
        SwapLeaves leaves;
        const char* extensions;
        bool usable;
    };
    const SwapLeaves copy = SwapLeaves::LastFrame;
    // Both conditions must hold. The last two rows name the extension and still fail, because
    // their swap does not leave the last frame; the third and fourth have the right swap but no
    // such name, and a null list counts as naming nothing.
    const Case cases[] = {
        {copy, "GL_EXT_bgra GL_WIN_swap_hint GL_EXT_paletted_texture", true},
        {copy, "GL_WIN_swap_hints", true}, // a plain substring test
        {copy, "GL_EXT_bgra", false},
        {copy, nullptr, false},
        {SwapLeaves::AnEarlierFrame, "GL_WIN_swap_hint", false},
        {SwapLeaves::Nothing, "GL_WIN_swap_hint", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(swapHintsUsable(c.leaves, c.extensions), c.usable)
            << swapLeavesName(c.leaves) << " " << (c.extensions ? c.extensions : "(none)");
}

TEST(BasicGLWindow, ShutdownFalsePostsNoQuit) {
    RecordingWindow object;
    object.shutdownResult = false;
    HWND window = createTestWindow(object);
    ASSERT_NE(window, nullptr);
    DestroyWindow(window);
    EXPECT_FALSE(takeQuitMessage());
}

TEST(BasicGLWindow, InitFalseFailsTheWindowsCreation) {
    RecordingWindow object;
    object.initResult = false;
    EXPECT_EQ(createTestWindow(object), nullptr);
    // Guards the two indexed reads below. The calls show that init was reached and refused, rather
    // than the window failing at an earlier step.
    ASSERT_GE(object.calls.size(), 2u);
    EXPECT_EQ(object.calls[0], "selectPixelFormat");
    EXPECT_EQ(object.calls[1], "init");
    EXPECT_EQ(std::count(object.calls.begin(), object.calls.end(), "draw"), 0);
    // The context made before init failed is released when the half-made window goes.
    EXPECT_EQ(object.renderContext(), nullptr);
    // The result is left unchecked: the test makes no claim about a quit message after a failed
    // creation, and only keeps one from the next test.
    takeQuitMessage();

    // With the failing window gone, the same object serves a new one.
    object.initResult = true;
    HWND window = createTestWindow(object);
    EXPECT_NE(window, nullptr);
    DestroyWindow(window);
    takeQuitMessage();
}

TEST(BasicGLWindow, MinimiseIsIgnoredAndOtherSizesResetEveryRegion) {
    RecordingWindow object;
    HWND window = createTestWindow(object);
    ASSERT_NE(window, nullptr);
    const ScreenRect r = {1, 2, 30, 40};
    // setAll puts a rectangle in every region and setCount counts the regions that still have one.
    // After a size message, a full count therefore means that nothing was reset and 0 that all
    // were.
    const auto setAll = [&] {
        for (int i = 0; i < mostFramesLeftInBackBuffer; ++i)
            object.mutableRegion(i).addRect(r);
    };
    const auto setCount = [&] {
        int set = 0;
        for (int i = 0; i < mostFramesLeftInBackBuffer; ++i)
            set += object.region(i).hasRects() ? 1 : 0;
        return set;
    };
    setAll();
    object.calls.clear();

    // Called directly, past the window procedure, so that the recorded calls are handleSize's own
    // and contain no frame added by the procedure.
    object.handleSize(window, SIZE_MINIMIZED, 10, 10);
    EXPECT_EQ(setCount(), mostFramesLeftInBackBuffer);
    EXPECT_TRUE(object.calls.empty());

    // Through the framework's window procedure a frame follows even a minimise.
    SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(10, 10));
    EXPECT_EQ(object.calls, std::vector<std::string>{"draw"});

    object.calls.clear();
    setAll();
    object.handleSize(window, SIZE_RESTORED, 120, 90);
    EXPECT_EQ(setCount(), 0);
    EXPECT_EQ(object.calls, std::vector<std::string>{"resize 120x90"});
    DestroyWindow(window);
    takeQuitMessage();
}

TEST(TimerPeriod, WholeMillisecondsTruncated) {
    struct Case {
        unsigned framesPerSecond;
        UINT periodMs;
    };
    // 1000 / 24 is 41.67 and gives 41, 1000 / 60 is 16.67 and gives 16, 1000 / 7 is 142.86 and
    // gives 142; rounding to nearest would give 42, 17 and 143. The timer thus asks for slightly
    // more frames than named, about 24.4 a second for 24.
    const Case cases[] = {{24, 41}, {30, 33}, {60, 16}, {7, 142}, {1, 1000}, {1000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(timerPeriodMs(c.framesPerSecond), c.periodMs) << c.framesPerSecond;
}

TEST(BasicGLWindow, TimerStartsOnceAtTheFrameRate) {
    RecordingWindow object;
    HWND window = createTestWindow(object);
    ASSERT_NE(window, nullptr);
    // Puts a clear gap between creation, which sets the time base too, and beforeStart. A time
    // base left over from creation would then fail the check below.
    Sleep(40);
    const int64_t beforeStart = preciseCount();
    object.startTimer(window, 24);
    EXPECT_EQ(object.timerId(), 1u);
    const int64_t started = object.timeBase();
    EXPECT_GE(started, beforeStart) << "the time base restarts with the timer";
    // Lets the counter move on, so that a second start which reset the time base would show as a
    // different value.
    Sleep(30);
    object.startTimer(window, 24);
    EXPECT_EQ(object.timerId(), 1u);
    EXPECT_EQ(object.timeBase(), started) << "a second start changes nothing";

    // 41 ms a tick: about 24 frames in a second.
    object.calls.clear();
    const DWORD begin = GetTickCount();
    // The unsigned subtraction stays right even if the tick count wraps to 0 during the loop. The
    // wait inside returns on input or after 10 ms, so the loop neither spins nor leaves a tick
    // undelivered for long.
    while (GetTickCount() - begin < 1000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpPending();
    }
    // Never faster than a tick every 41 ms; a loaded machine may deliver fewer, but not a
    // period of twice that.
    const auto frames = std::count(object.calls.begin(), object.calls.end(), "draw");
    EXPECT_GE(frames, 12);
    // 1000 / 41 gives 24 whole periods; the two above that allow for a tick at either end of the
    // second and for a loop that ends a little late.
    EXPECT_LE(frames, 26);

    object.stopTimer(window);
    EXPECT_EQ(object.timerId(), 0u);
    object.calls.clear();
    // Covers two full periods of 41 ms, so a timer still running would have a tick ready for
    // pumpPending to deliver.
    Sleep(120);
    pumpPending();
    EXPECT_TRUE(object.calls.empty()) << "no frames once the timer stopped";
    DestroyWindow(window);
    takeQuitMessage();
}

// ---- saverProc, through a window class of the test's own ---------------------------------------

RecordingWindow* saverObject = nullptr;
std::vector<UINT> defaultProcMessages;

// A window procedure must be a plain function, so the object is reached through saverObject. That
// pointer has to be set before CreateWindowA, which sends messages before it returns, and has to
// stay set until the last window of this class is gone.
LRESULT CALLBACK testSaverWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return saverObject->saverProc(w, m, wp, lp);
}

// Notes the message and still passes it to the system's procedure, whose answers creation depends
// on: a WM_NCCREATE answered with 0 would fail every window.
LRESULT CALLBACK recordingDefaultProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    defaultProcMessages.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

HWND createSaverStyleWindow(HWND parent) {
    // The class stays registered for the whole process, and a second registration under the same
    // name would fail. The flag is set only on success, so a failed attempt is made again on the
    // next call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = testSaverWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestSaverClass";
        registered = RegisterClassA(&wc) != 0;
    }
    // The parent decides which behaviour of saverProc is tested: a child window draws on a timer,
    // a top-level one on WM_PAINT.
    const DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_VISIBLE);
    return CreateWindowA("TestSaverClass", "saver", style, 0, 0, 160, 120, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

class SaverProc : public testing::Test {
protected:
    void SetUp() override {
        saverObject = &object;
        object.setDefaultSaverProc(recordingDefaultProc);
        defaultProcMessages.clear();
    }
    // Runs after a failed assertion as well, so the quit message and the pointer never carry over
    // into the next test. The windows must be destroyed by then, since testSaverWindowProc does
    // not check the pointer.
    void TearDown() override {
        takeQuitMessage();
        saverObject = nullptr;
    }
    RecordingWindow object;
};

TEST_F(SaverProc, TopLevelWindowDrawsOnPaintAndHasNoTimer) {
    HWND window = createSaverStyleWindow(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.timerId(), 0u);
    object.calls.clear();
    InvalidateRect(window, nullptr, FALSE);
    // Sent directly so that exactly one paint arrives. The update region is never cleared, so a
    // message loop would be handed WM_PAINT again and again.
    SendMessageA(window, WM_PAINT, 0, 0);
    EXPECT_EQ(object.calls, std::vector<std::string>{"draw"});
    RECT update;
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the paint is never validated";

    // A size change reaches resize without a frame; a minimise not even that.
    object.calls.clear();
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 80));
    SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(object.calls, std::vector<std::string>{"resize 100x80"});

    // What saverProc does not handle goes to the host's default procedure.
    defaultProcMessages.clear();
    SendMessageA(window, WM_USER + 7, 0, 0);
    EXPECT_EQ(defaultProcMessages, std::vector<UINT>{WM_USER + 7});
    DestroyWindow(window);
    EXPECT_TRUE(takeQuitMessage());
}

TEST_F(SaverProc, ChildWindowDrawsOnItsTimerAndPassesPaintOn) {
    RecordingWindow parentObject;
    HWND parent = createTestWindow(parentObject, 200, 150);
    ASSERT_NE(parent, nullptr);
    HWND child = createSaverStyleWindow(parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(object.timerId(), 1u);

    object.calls.clear();
    defaultProcMessages.clear();
    SendMessageA(child, WM_PAINT, 0, 0);
    EXPECT_TRUE(object.calls.empty());
    // Counted rather than compared with a whole list, because the default handling of WM_PAINT may
    // send further messages, such as WM_ERASEBKGND, through the same procedure.
    EXPECT_EQ(std::count(defaultProcMessages.begin(), defaultProcMessages.end(), WM_PAINT), 1);

    // The tick is sent by hand with the timer's id, 1, so the test gets exactly one frame without
    // waiting for the real timer.
    SendMessageA(child, WM_TIMER, 1, 0);
    EXPECT_EQ(object.calls, std::vector<std::string>{"draw"});
    DestroyWindow(parent); // takes the child with it
    EXPECT_EQ(object.renderContext(), nullptr);
    EXPECT_EQ(object.timerId(), 0u);
    takeQuitMessage();
}

// A window whose context cannot be made, or whose init fails, is never created, and no timer
// runs for it.
TEST_F(SaverProc, FailedContextOrInitFailsTheCreation) {
    struct Case {
        const char* name;
        bool findNoFormat;
        bool initResult;
        bool initCalled;
    };
    // Each case breaks one thing only. Without a pixel format creation stops before init, although
    // init would have succeeded; in the second case the context is made and init itself refuses.
    const Case cases[] = {{"no pixel format", true, true, false},
                          {"init fails", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow parentObject;
        HWND parent = createTestWindow(parentObject, 200, 150);
        ASSERT_NE(parent, nullptr);
        object.calls.clear();
        object.findNoFormat = c.findNoFormat;
        object.initResult = c.initResult;
        EXPECT_EQ(createSaverStyleWindow(nullptr), nullptr);
        EXPECT_EQ(createSaverStyleWindow(parent), nullptr);
        EXPECT_EQ(object.renderContext(), nullptr);
        EXPECT_EQ(object.timerId(), 0u);
        // The two attempts, one top-level and one child, each reach init once when a format is
        // found: 2 calls, otherwise 0. The list is cleared for each case, so the counts do not add
        // up.
        EXPECT_EQ(std::count(object.calls.begin(), object.calls.end(), "init"),
                  c.initCalled ? 2 : 0);
        DestroyWindow(parent);
        takeQuitMessage();
    }
}

// ---- The base dialog procedure ----------------------------------------------------------------

BasicGLWindow* dialogObject = nullptr;

INT_PTR CALLBACK forwardDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return dialogObject->configDialogProc(d, m, wp, lp);
}

TEST(BasicGLWindow, BaseDialogProcedureEndsTheDialogWithZero) {
    // A minimal in-memory template: no controls.
    struct alignas(4) {
        // The template must start on a 4-byte boundary, and the three words must follow the header
        // directly. Zeros there mean no menu, the standard dialog class and an empty title; as the
        // style has no DS_SETFONT, no font data is expected after them.
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } dialogTemplate = {};
    dialogTemplate.header.style = WS_POPUP | WS_CAPTION;
    dialogTemplate.header.cx = 100;
    dialogTemplate.header.cy = 50;
    BasicGLWindow base;
    dialogObject = &base;
    // This modal call returns only when the dialog ends. Nobody presses a button here, so the base
    // procedure has to end it unprompted; a dialog that could not be created would give -1 instead
    // of 0.
    const INT_PTR result = DialogBoxIndirectParamA(
        GetModuleHandleA(nullptr), &dialogTemplate.header, nullptr, forwardDialogProc, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(base.configDialogProc(nullptr, WM_COMMAND, 0, 0), -1);
    EXPECT_EQ(base.registerDialogClasses(nullptr), TRUE);
}

TEST(BasicGLWindow, BaseSceneDrawsTheTurningCubeAndCollectsNoRectangle) {
    BasicGLWindow base;
    HWND window = base.createWindow(0, "cube", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(window, nullptr);
    base.renderFrame(window);
    EXPECT_FALSE(base.region(0).hasRects());
    HDC dc = GetDC(window);
    ASSERT_TRUE(wglMakeCurrent(dc, base.renderContext()));
    // The frame's picture was swapped to the front; draw once more into the back buffer.
    DirtyRegion region;
    // The back buffer's content after a swap depends on the pixel format, so it is cleared first:
    // only lines from the draw below can then count as lit.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Calling draw without renderFrame leaves the picture in the back buffer, where it can be
    // read, and lets the test pass in a region of its own to inspect.
    base.draw(region);
    const std::vector<unsigned char> rgb = readBackRgb(0, 0, 160, 120);
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(window, dc);
    // Counts colour components, not pixels: the 160 x 120 picture has 57600 of them, and a white
    // pixel counts three times.
    const auto lit = std::count_if(rgb.begin(), rgb.end(), [](unsigned char v) { return v > 0; });
    EXPECT_GT(lit, 100) << "the wire cube's lines";
    EXPECT_FALSE(region.hasRects());
    DestroyWindow(window);
    takeQuitMessage();
}

} // namespace
