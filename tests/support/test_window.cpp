/*
 * Creates a window whose client area has the wanted size and, if asked, hands its messages to the
 * test's own procedure. The window class is registered once for the whole process.
 */
#include "tests/support/test_window.h"

namespace {

bool registerTestClass() {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = TestWindow::className;
    return RegisterClassA(&wc) != 0;
}

} // namespace

TestWindow::TestWindow(const char* title, DWORD style, POINT at, SIZE clientSize,
                       WNDPROC procedure) {
    // A function-local static: the first window registers the class, and later ones reuse the
    // result, as registering the same name again would fail.
    static const bool registered = registerTestClass();
    if (!registered)
        return;
    RECT frame = {0, 0, clientSize.cx, clientSize.cy};
    AdjustWindowRect(&frame, style, FALSE);
    window_ = CreateWindowA(TestWindow::className, title, style, at.x, at.y,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (window_ && procedure)
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void TestWindow::destroy() {
    // Clearing window_ lets the destructor call this again after an early destroy.
    if (window_)
        DestroyWindow(window_);
    window_ = nullptr;
}
