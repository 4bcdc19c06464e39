#include "tests/support/gl_test_context.h"

namespace {

const char* const kClassName = "QuellmaraGLTest";

void registerTestClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    registered = RegisterClassA(&wc) != 0;
}

} // namespace

GLTestContext::GLTestContext(int width, int height) : width_(width), height_(height) {
    registerTestClass();
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_POPUP, FALSE);
    window_ = CreateWindowA(kClassName, "GL test", WS_POPUP | WS_VISIBLE, 0, 0,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (!window_)
        return;
    deviceContext_ = GetDC(window_);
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
        ReleaseDC(window_, deviceContext_);
    if (window_)
        DestroyWindow(window_);
}

std::vector<unsigned char> GLTestContext::readBackBuffer() const {
    std::vector<unsigned char> rgb(static_cast<size_t>(width_) * height_ * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}
