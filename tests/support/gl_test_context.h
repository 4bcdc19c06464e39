// A real window with a real WGL context for tests that issue OpenGL, current while the object
// lives. The window is shown so the driver renders into real pixels that can be read back.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <vector>

class GLTestContext {
public:
    GLTestContext(int width = 256, int height = 256);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    HWND window() const { return window_; }
    HDC deviceContext() const { return deviceContext_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // RGB bytes of the back buffer, rows bottom-up as OpenGL gives them.
    std::vector<unsigned char> readBackBuffer() const;

private:
    HWND window_ = nullptr;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
    int width_;
    int height_;
};

struct Pixel {
    unsigned char r, g, b;
    bool isBlack() const { return r == 0 && g == 0 && b == 0; }
};

inline Pixel pixelAt(const std::vector<unsigned char>& rgb, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return Pixel{rgb[i], rgb[i + 1], rgb[i + 2]};
}
