// The saver window's procedure on a window of this process: what it does to the window itself,
// and what it lets through to the host's default procedure, for which a recorder stands in.
#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include <vector>

#include "app/saver_app.h"
#include "saverhost/saver_window.h"

namespace {

constexpr const char* className = "SaverWindowTestClass";

HWND createSaverWindow() {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = saverWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowA(className, "saver", WS_POPUP, 0, 0, 160, 120, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

void destroySaverWindow(HWND window) {
    DestroyWindow(window);
    MSG quit; // the window's end posts one
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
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
    destroySaverWindow(window);
}

std::vector<WPARAM> commandsPassedOn;

LRESULT CALLBACK recordingDefaultProc(HWND window, UINT message, WPARAM wordParam,
                                      LPARAM longParam) {
    if (message == WM_SYSCOMMAND) {
        commandsPassedOn.push_back(wordParam);
        return 0; // nothing carried out
    }
    return DefWindowProcA(window, message, wordParam, longParam);
}

// Window switching would end the saver, and a saver start is not for a saver that runs: the
// full-screen window drops them before any default handling. Wine's default procedure ignores
// them, so the real saver under Wine cannot show this. Every other command takes its course.
TEST(SaverWindow, DropsWindowSwitchingAndSaverStartsAndPassesOtherSystemCommandsOn) {
    theSaverApp().setDefaultSaverProc(recordingDefaultProc);
    HWND window = createSaverWindow();
    ASSERT_NE(window, nullptr);
    const struct {
        WPARAM command;
        bool passedOn;
    } cases[] = {{SC_SCREENSAVE, false},
                 {SC_NEXTWINDOW, false},
                 {SC_PREVWINDOW, false},
                 {SC_CLOSE, true},
                 {SC_KEYMENU, true}};
    for (const auto& c : cases) {
        commandsPassedOn.clear();
        SendMessageA(window, WM_SYSCOMMAND, c.command, 0);
        EXPECT_EQ(commandsPassedOn.size(), c.passedOn ? 1u : 0u) << std::hex << c.command;
    }
    destroySaverWindow(window);
    theSaverApp().setDefaultSaverProc(DefWindowProcA);
}

} // namespace
