/*
 * Opens a popup window at the screen's origin, has GDI choose a double-buffered RGBA format with a
 * depth buffer, and builds a WindowContext on the two. When the window has no handle, the
 * constructor stops early and ok() stays false, so check ok() before drawing or reading back.
 */
#include "tests/support/gl_test_context.h"

#include "tests/support/pixels.h"

GLTestContext::GLTestContext(int width, int height)
    : width_(width), height_(height),
      window_("GL test", WS_POPUP | WS_VISIBLE, POINT{0, 0}, SIZE{width, height}) {
    if (!window_.handle())
        return;
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    HDC deviceContext = GetDC(window_.handle());
    const int format = ChoosePixelFormat(deviceContext, &request);
    ReleaseDC(window_.handle(), deviceContext);
    context_ = std::make_unique<WindowContext>(window_.handle(), format, request);
    // glViewport acts on the current context, so it is called only when there is one.
    if (ok())
        glViewport(0, 0, width_, height_);
}

// The context goes before the window, whose member is destroyed after this body.
GLTestContext::~GLTestContext() { context_.reset(); }

std::vector<unsigned char> GLTestContext::readBackBuffer() const {
    return readBackRgb(0, 0, width_, height_);
}
