// An OpenGL context of a chosen pixel format on a window, current on this thread while the
// object lives; the window stays its maker's. A window's pixel format can be set only once, so
// the window must be one whose format is not set yet.
#pragma once

#include <windows.h>

class WindowContext {
public:
    // The descriptor is the format's own (SetPixelFormat reads it only for its records).
    WindowContext(HWND window, int format, const PIXELFORMATDESCRIPTOR& descriptor);
    ~WindowContext();
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    // False when any step failed; then nothing of it is left.
    bool isCurrent() const { return current_; }
    HDC deviceContext() const { return deviceContext_; }

private:
    void release();

    HWND window_;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
    bool current_ = false;
};
