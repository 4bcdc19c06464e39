// The rendering context of a BasicGLWindow: made with the window's pixel format when the window
// is created, released when it is destroyed.
#include <cstring>

#include "glwindow/basic_gl_window.h"
#include "glwindow/current_context.h"
#include "glwindow/pixel_format.h"

namespace {

AddSwapHintRectFn swapHintEntryPoint() {
    return reinterpret_cast<AddSwapHintRectFn>(
        reinterpret_cast<void*>(wglGetProcAddress("glAddSwapHintRectWIN")));
}

} // namespace

bool swapHintsUsable(DWORD formatFlags, const char* extensions) {
    return (formatFlags & PFD_SWAP_COPY) != 0 && extensions != nullptr &&
           std::strstr(extensions, "GL_WIN_swap_hint") != nullptr;
}

LRESULT BasicGLWindow::createContext(HWND window) {
    const bool made = makeContext(window);
    frameClock_.restart(); // frame time 0 lies at the end of creation, in every case
    if (made)
        return 0;
    // The window will not exist, and not every system sends it WM_DESTROY: undo the context here.
    releaseContext();
    return -1;
}

bool BasicGLWindow::makeContext(HWND window) {
    CurrentContext bracket(window, nullptr);
    const HDC deviceContext = bracket.deviceContext();
    if (deviceContext == nullptr)
        return false;
    PIXELFORMATDESCRIPTOR request = windowFormatRequest();
    const int format = selectPixelFormat(deviceContext, &request);
    if (!SetPixelFormat(deviceContext, format, &request))
        return false;
    renderContext_ = wglCreateContext(deviceContext);
    if (renderContext_ == nullptr)
        return false;
    // The selection may have left the chosen format's own flags in the request.
    regionMask_ = (request.dwFlags & PFD_SWAP_EXCHANGE) ? 1 : 0;
    if (!bracket.makeCurrent(renderContext_))
        return false;
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (swapHintsUsable(request.dwFlags, extensions))
        addSwapHintRect_ = swapHintEntryPoint();
    glClear(GL_DEPTH_BUFFER_BIT);
    return init();
}

void BasicGLWindow::destroyContext(HWND window) {
    {
        CurrentContext current(window, renderContext_);
        if (current.isCurrent()) {
            stopTimer(window);
            if (shutdown())
                PostQuitMessage(0);
        }
    }
    releaseContext();
}

void BasicGLWindow::releaseContext() {
    if (renderContext_ != nullptr)
        wglDeleteContext(renderContext_);
    renderContext_ = nullptr;
    addSwapHintRect_ = nullptr;
}
