#include "tests/support/gl_test_context.h"

#include "tests/support/pixels.h"

GLTestContext::GLTestContext(int width, int height)
    : width_(width), height_(height),
      window_("GL test", WS_POPUP | WS_VISIBLE, POINT{0, 0}, SIZE{width, height}) {
    if (!window_.handle())
        return;
    deviceContext_ = GetDC(window_.handle());
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(deviceContext_, &request);
    if (format == 0 || !SetPixelFormat(deviceContext_, format, &request))
        return;
    context_ = wglCreateContext(deviceContext_);
    if (context_ && !wglMakeCurrent(deviceContext_, context_)) {
        wglDeleteContext(context_);
        context_ = nullptr;
    }
    if (context_)
        glViewport(0, 0, width_, height_);
}

GLTestContext::~GLTestContext() {
    if (context_) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
    }
    if (deviceContext_)
        ReleaseDC(window_.handle(), deviceContext_);
}

std::vector<unsigned char> GLTestContext::readBackBuffer() const {
    return readBackRgb(0, 0, width_, height_);
}
