// The placement of the system's dialogs that the saver opens (the password check of the 95/98/Me
// family), on windows of this thread: on a desktop of one monitor a dialog centred on the saver
// window is centred on the primary monitor too, so only this shows the placement at work there.
#include <gtest/gtest.h>

#include <windows.h>

#include "saverhost/primary_monitor_placement.h"
#include "tests/support/test_window.h"

namespace {

constexpr SIZE dialogClient = {300, 140};

RECT primaryMonitor() {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

POINT outerCorner(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return POINT{r.left, r.top};
}

void activate(HWND window) {
    ShowWindow(window, SW_SHOW);
    SetActiveWindow(window);
}

// Every other window is centred as it first becomes active; the saver's own window, a window the
// user moved after it was placed, and a window activated after the placement ended stay put.
TEST(PrimaryMonitorPlacement, CentresEachOtherWindowOnThePrimaryMonitorOnceWhileItLives) {
    const RECT primary = primaryMonitor();
    const POINT centred = {primary.left + (primary.right - primary.left - dialogClient.cx) / 2,
                           primary.top + (primary.bottom - primary.top - dialogClient.cy) / 2};
    const POINT elsewhere = {10, 20};
    const DWORD dialogStyle = WS_POPUP | WS_CAPTION;
    const TestWindow own("own", WS_POPUP, elsewhere, SIZE{200, 100});
    const TestWindow dialog("dialog", dialogStyle, elsewhere, dialogClient);
    ASSERT_NE(own.handle(), nullptr);
    ASSERT_NE(dialog.handle(), nullptr);
    ASSERT_NE(outerCorner(dialog.handle()).x, centred.x);
    {
        PrimaryMonitorPlacement placement(own.handle());
        activate(own.handle());
        EXPECT_EQ(outerCorner(own.handle()).x, elsewhere.x);
        EXPECT_EQ(outerCorner(own.handle()).y, elsewhere.y);

        activate(dialog.handle());
        EXPECT_EQ(outerCorner(dialog.handle()).x, centred.x);
        EXPECT_EQ(outerCorner(dialog.handle()).y, centred.y);

        const POINT moved = {50, 60};
        SetWindowPos(dialog.handle(), nullptr, moved.x, moved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        activate(own.handle());
        activate(dialog.handle());
        EXPECT_EQ(outerCorner(dialog.handle()).x, moved.x) << "placed a second time";
        EXPECT_EQ(outerCorner(dialog.handle()).y, moved.y);
    }
    SetWindowPos(dialog.handle(), nullptr, elsewhere.x, elsewhere.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    activate(own.handle());
    activate(dialog.handle());
    EXPECT_EQ(outerCorner(dialog.handle()).x, elsewhere.x) << "placed after the placement ended";
    EXPECT_EQ(outerCorner(dialog.handle()).y, elsewhere.y);
}

} // namespace
