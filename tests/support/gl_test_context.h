// A real window with a real WGL context for tests that issue OpenGL, current while the object
// lives. The window is shown so the driver renders into real pixels that can be read back.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "glwindow/window_context.h"
#include "tests/support/test_window.h"

class GLTestContext {
public:
    GLTestContext(int width = 256, int height = 256);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return context_ != nullptr && context_->isCurrent(); }
    HWND window() const { return window_.handle(); }
    HDC deviceContext() const { return context_ ? context_->deviceContext() : nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // RGB bytes of the whole back buffer, rows bottom-up as OpenGL gives them.
    std::vector<unsigned char> readBackBuffer() const;

private:
    int width_;
    int height_;
    TestWindow window_;
    std::unique_ptr<WindowContext> context_;
};
