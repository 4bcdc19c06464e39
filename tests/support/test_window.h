// A plain top-level window of the test's own, destroyed with the object. Every such window is of
// one class: the default window procedure, a white background, and a device context of its own,
// so that an OpenGL context can be made on it.
#pragma once

#include <windows.h>

class TestWindow {
public:
    static constexpr const char* className = "QuellmaraTestWindow";

    // The window's outer corner at `at`, its client area `clientSize` for `style`. Given a
    // procedure, the window's messages after its creation go there; it passes on what it leaves
    // to DefWindowProcA.
    TestWindow(const char* title, DWORD style, POINT at, SIZE clientSize,
               WNDPROC procedure = nullptr);
    ~TestWindow() { destroy(); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return window_; }
    // Ends the window before the object does, as its owner closing it would.
    void destroy();

private:
    HWND window_ = nullptr;
};
