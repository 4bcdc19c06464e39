/*
 * Builds arrays of INPUT records and passes each array to SendInput in a single call, so no other
 * input can slip between the events of one gesture. A true result from the sending functions means
 * that the system accepted every record, not that a window has handled it. The foreground
 * functions send no input; they poll until the window is in front.
 */
#include "tests/support/desktop_input.h"

#include <vector>

#include "tests/support/waiting.h"

namespace {

constexpr int absoluteRange = 65535; // absolute mouse positions span the screen in these units

bool send(std::vector<INPUT> inputs) {
    const UINT count = static_cast<UINT>(inputs.size());
    return SendInput(count, inputs.data(), static_cast<int>(sizeof(INPUT))) == count;
}

INPUT mouse(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

} // namespace

bool pressKey(WORD virtualKey, int times) {
    std::vector<INPUT> inputs;
    for (int i = 0; i < times; ++i) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = virtualKey;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    return send(inputs);
}

bool pressLeftButton() { return send({mouse(MOUSEEVENTF_LEFTDOWN)}); }

bool releaseLeftButton() { return send({mouse(MOUSEEVENTF_LEFTUP)}); }

bool clickLeftButton() { return send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)}); }

bool moveCursorBy(int dx, int dy) {
    INPUT input = mouse(MOUSEEVENTF_MOVE);
    input.mi.dx = dx;
    input.mi.dy = dy;
    return send({input});
}

bool moveCursorTo(POINT screenPoint) {
    INPUT input = mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Dividing by width - 1 puts the last pixel at the end of the range: on a screen 1920 wide, x
    // = 1919 gives 65535.
    input.mi.dx = MulDiv(screenPoint.x, absoluteRange, width - 1);
    input.mi.dy = MulDiv(screenPoint.y, absoluteRange, height - 1);
    return send({input});
}

bool waitForForeground(HWND window, DWORD timeoutMs) {
    return waitUntil([&] { return GetForegroundWindow() == window; }, timeoutMs);
}

bool bringToFront(HWND window, DWORD timeoutMs) {
    // The result is not looked at, because the wait below decides by the actual foreground window.
    SetForegroundWindow(window);
    return waitForForeground(window, timeoutMs);
}
