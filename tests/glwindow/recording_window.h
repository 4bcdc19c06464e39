// A BasicGLWindow whose virtual operations record their calls, for tests on real windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "glwindow/basic_gl_window.h"
#include "tests/support/pixels.h"

// The precise counter's reading now.
inline int64_t preciseCount() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

class RecordingWindow : public BasicGLWindow {
public:
    void resize(int32_t width, int32_t height) override {
        calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
        BasicGLWindow::resize(width, height);
    }
    int selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) override {
        calls.push_back("selectPixelFormat");
        requested = *request;
        if (findNoFormat)
            return 0;
        const int format = BasicGLWindow::selectPixelFormat(deviceContext, request);
        if (extraFormatFlags != 0 && format != 0) {
            DescribePixelFormat(deviceContext, format, sizeof(*request), request);
            request->dwFlags |= extraFormatFlags;
        }
        return format;
    }
    bool init() override {
        calls.push_back("init");
        depthSeenByInit = readDepth(0, 0, 1, 1)[0];
        Sleep(initDelayMs);
        initEndCount = preciseCount();
        return initResult;
    }
    bool shutdown() override {
        calls.push_back("shutdown");
        return shutdownResult;
    }
    void draw(DirtyRegion& region) override {
        calls.push_back("draw");
        if (onDraw)
            onDraw(region);
    }

    void setSwapHintFunction(AddSwapHintRectFn function) { addSwapHintRect_ = function; }
    // The driver's swap-method attribute as the window's creation will read it.
    void pretendSwapMethod(int method) {
        FrameSystem system = systemFrameSystem();
        system.swapMethod = [method](HDC, int) { return method; };
        setFrameSystem(system);
    }
    DirtyRegion& mutableRegion(int index) { return regions_[index]; }

    std::vector<std::string> calls;
    bool initResult = true;
    bool shutdownResult = true;
    DWORD extraFormatFlags = 0;
    bool findNoFormat = false;            // selectPixelFormat finds none, so no context can be made
    PIXELFORMATDESCRIPTOR requested = {}; // what the window asked selectPixelFormat for
    float depthSeenByInit = -1.0f;        // the depth buffer as init finds it
    DWORD initDelayMs = 0;                // a slow init
    int64_t initEndCount = 0;             // the precise counter as init returns
    std::function<void(DirtyRegion&)> onDraw;
};

inline HWND createTestWindow(RecordingWindow& object, int width = 160, int height = 120,
                             HWND parent = nullptr) {
    const DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_VISIBLE);
    return object.createWindow(0, "test", style, 0, 0, width, height, parent, nullptr,
                               GetModuleHandleA(nullptr), 0);
}

// True when a WM_QUIT is waiting in this thread's queue (and removes it).
inline bool takeQuitMessage() {
    MSG message;
    return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}
