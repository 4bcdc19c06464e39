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

bool swapHintsUsable(SwapLeaves leaves, const char* extensions) {
    return leaves == SwapLeaves::LastFrame && extensions != nullptr &&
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
    // Until the driver is asked, a swap leaves nothing a frame may rely on.
    swapLeaves_ = SwapLeaves::Nothing;
    if (!bracket.makeCurrent(renderContext_))
        return false;
    // The selection may have left the chosen format's own flags in the request.
    learnWhatSwapsLeave(deviceContext, format, request.dwFlags);
    // Waits that end on a coarse system timer's tick would stretch the minimum period and the
    // preview's frame timer.
    fineTimer_.take(system_);
    pacer_.start(0.0);
    if (!isTimerDriven(window))
        askForVerticalSync(deviceContext);
    // A new context's depth buffer holds anything, and frames clear it only after their swap:
    // the first frame would draw against it.
    glClear(GL_DEPTH_BUFFER_BIT);
    return init();
}

void BasicGLWindow::learnWhatSwapsLeave(HDC deviceContext, int format, DWORD formatFlags) {
    swapLeaves_ = swapLeavesOf(formatFlags, system_.swapMethod(deviceContext, format));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (swapHintsUsable(swapLeaves_, extensions))
        addSwapHintRect_ = swapHintEntryPoint();
}

void BasicGLWindow::askForVerticalSync(HDC deviceContext) {
    const int original = system_.swapInterval();
    if (original < 0 || !system_.setSwapInterval(1))
        return; // no swap control: waits alone pace the frames
    originalSwapInterval_ = original;
    swapInterval_ = 1;
    const int refreshRate = system_.refreshRate(deviceContext);
    pacer_.start(1000.0 / (refreshRate > 1 ? refreshRate : assumedRefreshRate));
}

void BasicGLWindow::giveBackSwapInterval() {
    if (swapInterval_ != 0)
        system_.setSwapInterval(originalSwapInterval_);
    swapInterval_ = 0;
}

void BasicGLWindow::destroyContext(HWND window) {
    {
        CurrentContext current(window, renderContext_);
        if (current.isCurrent()) {
            stopTimer(window);
            giveBackSwapInterval();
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
    swapInterval_ = 0; // the window's interval ends with its context
    pacer_.start(0.0);
    fineTimer_.giveBack();
}
