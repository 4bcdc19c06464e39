// The bracket around the OpenGL work of one window operation: the window's device context,
// the rendering context made current on it, and both undone in reverse order at scope end.
#pragma once

#include <windows.h>

class CurrentContext {
public:
    CurrentContext(HWND window, HGLRC context)
        : window_(window), deviceContext_(GetDC(window)),
          current_(deviceContext_ != nullptr && context != nullptr &&
                   wglMakeCurrent(deviceContext_, context)) {}
    ~CurrentContext() {
        if (current_)
            wglMakeCurrent(nullptr, nullptr);
        if (deviceContext_)
            ReleaseDC(window_, deviceContext_);
    }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

    // Makes a context made inside the bracket current on its device context.
    bool makeCurrent(HGLRC context) {
        if (!current_ && deviceContext_ != nullptr && context != nullptr)
            current_ = wglMakeCurrent(deviceContext_, context) != FALSE;
        return current_;
    }

    bool isCurrent() const { return current_; }
    HDC deviceContext() const { return deviceContext_; }

private:
    HWND window_;
    HDC deviceContext_;
    bool current_;
};
