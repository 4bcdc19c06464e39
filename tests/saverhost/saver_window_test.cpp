// The saver window's procedure on a window of this process: what it does to the window itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include "saverhost/saver_window.h"

namespace {

constexpr const char* kClassName = "SaverWindowTestClass";

HWND createSaverWindow() {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = saverWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    return CreateWindowA(kClassName, "saver", WS_POPUP, 0, 0, 160, 120, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// The input method must not open its windows over the saver: the window has no input context.
TEST(SaverWindow, HasNoInputContext) {
    HWND plain = CreateWindowA("STATIC", "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(plain, nullptr);
    HIMC plainContext = ImmGetContext(plain);
    ASSERT_NE(plainContext, nullptr) << "a window of this thread has one to take away";
    ImmReleaseContext(plain, plainContext);
    DestroyWindow(plain);

    HWND window = createSaverWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ImmGetContext(window), nullptr);
    DestroyWindow(window);
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace
