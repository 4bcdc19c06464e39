// How a running full-screen saver reads the user's input and the system's commands, free of any
// window: which messages end it, how far the mouse may move, which commands it drops.
#pragma once

#include <windows.h>

#include <cstdint>

// A key or mouse-button press: each one ends the saver.
bool isKeyOrButtonPress(UINT message);
// Every input message of the close-on-input rules, the mouse's movement included: what a
// closing saver leaves to the system's default handling.
bool isCloseOnInputMessage(UINT message);

// The largest cursor displacement, horizontal and vertical distance added, that does not end
// the saver: small movements add up until the cursor is further than this from where it was.
constexpr uint32_t mouseMoveThreshold = 4;
bool movedTooFar(POINT from, POINT to);

// System commands that the full-screen saver drops: switching to another window, and starting
// a screen saver (itself) again. The whole value is compared.
bool isDroppedSystemCommand(WPARAM command);
