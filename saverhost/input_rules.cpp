/*
 * Classifies window messages, cursor movement and system commands by value alone, keeping no state
 * between calls.
 */
#include "saverhost/input_rules.h"

#include <cstdlib>

bool isKeyOrButtonPress(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

bool isCloseOnInputMessage(UINT message) {
    return message == WM_MOUSEMOVE || isKeyOrButtonPress(message);
}

bool movedTooFar(POINT from, POINT to) {
    // From (10,10) to (12,8) the sum is 4, still within the threshold; to (13,8) it is 5, too far.
    const int32_t distance = std::abs(to.x - from.x) + std::abs(to.y - from.y);
    return static_cast<uint32_t>(distance) > mouseMoveThreshold;
}

bool isDroppedSystemCommand(WPARAM command) {
    return command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_SCREENSAVE;
}
