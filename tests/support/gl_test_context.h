// A real window with a real WGL context for tests that issue OpenGL, current while the object
// lives. The window is shown so the driver renders into real pixels that can be read back.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <vector>

#include "tests/support/test_window.h"

class GLTestContext {
public:
    GLTestContext(int width = 256, int height = 256);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    HWND window() const { return window_.handle(); }
    HDC deviceContext() const { return deviceContext_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // RGB bytes of the whole back buffer, rows bottom-up as OpenGL gives them.
    std::vector<unsigned char> readBackBuffer() const;

private:
    int width_;
    int height_;
    TestWindow window_;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
};
