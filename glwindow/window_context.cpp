/*
 * Builds a current OpenGL context in steps, each depending on the one before, and takes everything
 * down through one release routine shared by the failed constructor and the destructor.
 */
#include "glwindow/window_context.h"

WindowContext::WindowContext(HWND window, int format, const PIXELFORMATDESCRIPTOR& descriptor)
    : window_(window) {
    deviceContext_ = window_ ? GetDC(window_) : nullptr;
    if (deviceContext_ != nullptr && format != 0 &&
        SetPixelFormat(deviceContext_, format, &descriptor))
        context_ = wglCreateContext(deviceContext_);
    current_ = context_ != nullptr && wglMakeCurrent(deviceContext_, context_);
    if (!current_)
        release();
}

WindowContext::~WindowContext() { release(); }

void WindowContext::release() {
    // Unbinds only what this object made current, leaving another context on the thread alone
    // after a failure.
    if (current_)
        wglMakeCurrent(nullptr, nullptr);
    current_ = false;
    if (context_)
        wglDeleteContext(context_);
    context_ = nullptr;
    if (deviceContext_)
        ReleaseDC(window_, deviceContext_);
    deviceContext_ = nullptr;
}
