// Binds one OpenGL rendering context to one window and turns the window's messages into seven
// virtual operations that a derived class fills in. The base operations draw a turning wire
// cube. The rendering context is made and released in gl_context.cpp; frames (dirty-rectangle
// clears, swap hints, frame time, throttle) are in frame.cpp.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "glwindow/dirty_region.h"
#include "glwindow/frame_clock.h"
#include "glwindow/processor_budget.h"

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
    // Appends the region's rectangles, read into list, for the driver's swap hint (nothing
    // without the hint or with an unset region); false when the region's list could not be read.
    bool collectSwapHints(const DirtyRegion& region, const RegionList& list,
                          std::vector<ScreenRect>& hints) const;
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
    int32_t regionIndex() const { return regionIndex_; }
    int32_t regionMask() const { return regionMask_; }
    const DirtyRegion& region(int index) const { return regions_[index]; }
    AddSwapHintRectFn swapHintFunction() const { return addSwapHintRect_; }

protected:
    HGLRC renderContext_;
    AddSwapHintRectFn addSwapHintRect_;
    UINT_PTR timerId_;
    FrameClock frameClock_;
    double frameSeconds_;
    DirtyRegion regions_[2];
    int32_t regionIndex_;
    int32_t regionMask_;
    float cpuUsage_;
    WholeClearRule wholeClearRule_ = measuredWholeClearRule;

private:
    // Pixel format, context, swap hints, init: false at the first step that fails.
    bool makeContext(HWND window);
    void releaseContext();
    void drawWireCube();
    void throttle(double frameStartMs);
    // Whether the window's rule clears the whole buffer rather than the listed rectangles.
    bool ruleClearsWhole(const RegionList& list, const ScreenRect& buffer) const;

    WNDPROC defaultSaverProc_;
    GLuint cubeList_;
    HGLRC cubeListContext_;
    ProcessorBudget processorBudget_; // the whole process's time against cpuUsage_
};

// Window class of the framework's own windows.
extern const char* const basicGLWindowClassName;
// The processor-usage fraction a window starts with (bits 0x3F666666), and the one the throttle
// falls back to when a stored fraction means nothing.
constexpr float defaultCpuUsage = 0.9f;
// The smallest processor-usage fraction the configuration offers; the throttle counts any
// smaller positive one as this.
constexpr float smallestOfferedCpuUsage = 0.1f;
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

// Whether a window may use the driver's swap hints: only a format that copies the back buffer on
// a swap keeps what the hints leave out, and only a driver whose extension string names
// "GL_WIN_swap_hint" (a plain substring test) has the entry point.
bool swapHintsUsable(DWORD formatFlags, const char* extensions);

// The whole client area as a rectangle of OpenGL window coordinates, both ends included.
ScreenRect clientBuffer(HWND window);
// Milliseconds to wait after a frame that took frameMs so that drawing takes about the share
// cpuUsage of the time, and a frame with its wait never less than 17 ms.
DWORD throttleWait(double frameMs, float cpuUsage);
// The wait after a frame of a top-level window: throttleWait's, or longer where the process's
// processor time (every thread, read at now) runs beyond the share; below a share of 1 only.
DWORD frameWait(double frameMs, float cpuUsage, ProcessorBudget& budget, const ProcessClocks& now);
// The time a frame takes, in milliseconds of a clock precise to well under one. The tick count
// moves in steps of about 16 ms: frames shorter than a step would mostly read as 0 ms, and then
// every share would wait the same 17 ms.
double preciseMilliseconds();
