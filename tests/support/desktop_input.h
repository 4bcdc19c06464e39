// Real input through the system's input queue, as a user gives it: keys reach the foreground
// window and the mouse the window under the cursor, in whatever process that is.
#pragma once

#include <windows.h>

// A key pressed and released, `times` times in a row, all queued at once.
bool pressKey(WORD virtualKey, int times = 1);

// The left mouse button pressed, released, or both.
bool pressLeftButton();
bool releaseLeftButton();
bool clickLeftButton();

// The cursor moved by a distance in pixels, or to a point of the screen.
bool moveCursorBy(int dx, int dy);
bool moveCursorTo(POINT screenPoint);

// Waits until the window holds the foreground, where keys go; false if it does not in time.
bool waitForForeground(HWND window, DWORD timeoutMs);
// Asks for the window to be brought to the foreground, then waits for it.
bool bringToFront(HWND window, DWORD timeoutMs);
