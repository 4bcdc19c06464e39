// Binds one OpenGL rendering context to one window and turns the window's messages into seven
// virtual operations that a derived class fills in. The base operations draw a turning wire
// cube. The rendering context is made and released in gl_context.cpp; frames (dirty-rectangle
// clears, swap hints, frame time, throttle) are in frame.cpp.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "glwindow/back_buffer.h"
#include "glwindow/dirty_region.h"
#include "glwindow/frame_clock.h"
#include "glwindow/frame_pacing.h"
#include "glwindow/frame_system.h"

// A region's rectangles as a frame reads them once for every use; listed is false when the
// region is unset or its list cannot be read.
struct RegionList {
    bool listed = false;
    std::vector<ScreenRect> rects;
};
RegionList listOf(const DirtyRegion& region);

// The driver's glAddSwapHintRectWIN: x, y, width, height of a rectangle the next swap must copy.
using AddSwapHintRectFn = void(APIENTRY*)(GLint x, GLint y, GLsizei width, GLsizei height);

class BasicGLWindow {
public:
    BasicGLWindow();
    virtual ~BasicGLWindow() = default;
    BasicGLWindow(const BasicGLWindow&) = delete;
    BasicGLWindow& operator=(const BasicGLWindow&) = delete;

    // The virtual operations, in their slot order.
    virtual void resize(int32_t width, int32_t height);
    virtual int selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request);
    virtual bool init();
    virtual bool shutdown();
    virtual void draw(DirtyRegion& region);
    virtual BOOL registerDialogClasses(HINSTANCE instance);
    virtual INT_PTR configDialogProc(HWND dialog, UINT message, WPARAM wordParam, LPARAM longParam);

    // 0, or -1 when the window must not be created: the WM_CREATE result.
    LRESULT createContext(HWND window);
    void destroyContext(HWND window);
    void handleSize(HWND window, WPARAM sizeType, unsigned width, unsigned height);
    void renderFrame(HWND window);
    // Passes each rectangle to the driver as a box one pixel wider and higher than its extent.
    void announceSwapHints(const std::vector<ScreenRect>& hints) const;
    void startTimer(HWND window, unsigned framesPerSecond);
    void stopTimer(HWND window);
    // Seconds since the time base (the end of context creation, or the timer's start).
    double frameTime() const { return frameSeconds_; }

    HWND createWindow(DWORD exStyle, const char* title, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menu, HINSTANCE instance, WORD iconId);
    static LRESULT CALLBACK glWindowProc(HWND window, UINT message, WPARAM wordParam,
                                         LPARAM longParam);
    LRESULT saverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
    int run(HINSTANCE instance, int showCommand, WORD iconId);

    // Where saverProc sends what it does not handle: the saver host's default procedure. The one
    // call back up the stack: the host hands it over at start-up, so none of its headers is
    // included here.
    void setDefaultSaverProc(WNDPROC proc) { defaultSaverProc_ = proc; }

    float cpuUsage() const { return cpuUsage_; }
    void setCpuUsage(float fraction) { cpuUsage_ = fraction; }

    HGLRC renderContext() const { return renderContext_; }
    UINT_PTR timerId() const { return timerId_; }
    // The counter reading at which frame time 0 lies, and the counter it is read from.
    int64_t timeBase() const { return frameClock_.base(); }
    void setCounterSource(CounterSource source) { frameClock_.setSource(std::move(source)); }
    // The system's operations the frames use; set before the window is made, since its
    // creation asks some of them (the swap method, the swap interval, the timer's period).
    void setFrameSystem(FrameSystem system) { system_ = std::move(system); }
    // The frame being drawn, or last drawn, uses region(regionIndex()).
    int32_t regionIndex() const { return regionIndex_; }
    const DirtyRegion& region(int index) const { return regions_[index]; }
    // What the window's pixel format promises a swap leaves in the back buffer.
    SwapLeaves swapLeaves() const { return swapLeaves_; }
    AddSwapHintRectFn swapHintFunction() const { return addSwapHintRect_; }
    // Whether the window asked for vertical sync and the driver took it: then its frames are
    // paced in whole refreshes (refreshesPerFrame each).
    bool pacedByRefresh() const { return pacer_.pacedByRefresh(); }
    double refreshMs() const { return pacer_.refreshMs(); }
    int refreshesPerFrame() const { return pacer_.refreshesPerFrame(); }
    // The system timer's finest period, held while the window's context lives; the way out of
    // a fault that no code catches gives it back too.
    void giveBackFineTimer() { fineTimer_.giveBack(); }

protected:
    HGLRC renderContext_;
    AddSwapHintRectFn addSwapHintRect_;
    UINT_PTR timerId_;
    FrameClock frameClock_;
    double frameSeconds_;
    // The rectangles drawn by the most recent frames, one region a frame in turn: as many as
    // the frames whose pictures a swap may leave in the back buffer (framesLeftInBackBuffer).
    DirtyRegion regions_[mostFramesLeftInBackBuffer];
    int32_t regionIndex_;
    SwapLeaves swapLeaves_;
    float cpuUsage_;
    WholeClearRule wholeClearRule_ = measuredWholeClearRule;

private:
    // Pixel format, context, swap hints, vertical sync, init: false at the first step that fails.
    bool makeContext(HWND window);
    // What the chosen format promises a swap leaves, and the swap hints that suits.
    void learnWhatSwapsLeave(HDC deviceContext, int format, DWORD formatFlags);
    // Vertical sync for a top-level window, where the driver offers it.
    void askForVerticalSync(HDC deviceContext);
    void giveBackSwapInterval();
    void releaseContext();
    void drawWireCube();
    // The frame proper, with its context current.
    void drawAndSwap(HDC deviceContext, const ScreenRect& buffer, FrameTimes& times);
    // The rectangles the back buffer's pictures may cover: unlisted when any of them is not
    // known (an unset region, a list that cannot be read, a swap that leaves nothing usable).
    RegionList picturesInBackBuffer() const;
    void applySwapInterval();
    void throttle(const FrameTimes& times);
    double nowMs() const { return frameClock_.seconds() * 1000.0; }
    // Whether the window's rule clears the whole buffer rather than the listed rectangles.
    bool ruleClearsWhole(const RegionList& list, const ScreenRect& buffer) const;

    WNDPROC defaultSaverProc_;
    GLuint cubeList_;
    HGLRC cubeListContext_;
    FrameSystem system_;
    FramePacer pacer_;
    int swapInterval_ = 0;         // the interval last asked of the driver; 0 when none was
    int originalSwapInterval_ = 0; // the window's interval before it was first asked, if it was
    FineTimerRequest fineTimer_;
};

// Window class of the framework's own windows.
extern const char* const basicGLWindowClassName;
// The frame timer's id and frame rate as every caller uses them.
constexpr UINT_PTR frameTimerId = 1;
constexpr unsigned previewFramesPerSecond = 24;
// The frame timer's period for a frame rate: whole milliseconds, truncated (24 a second: 41 ms).
UINT timerPeriodMs(unsigned framesPerSecond);

// A window with a parent (a preview) or an owner draws on its timer and never waits; one with
// neither (the full-screen saver) draws on every paint message and waits as its share demands.
// The host keeps the same fact as its role (isPreview); the framework, knowing no host, asks
// the window.
inline bool isTimerDriven(HWND window) { return GetParent(window) != nullptr; }

// Whether a window may use the driver's swap hints: only a swap that copies the back buffer
// keeps what the hints leave out, and only a driver whose extension string names
// "GL_WIN_swap_hint" (a plain substring test) has the entry point.
bool swapHintsUsable(SwapLeaves leaves, const char* extensions);

// The whole client area as a rectangle of OpenGL window coordinates, both ends included.
ScreenRect clientBuffer(HWND window);
