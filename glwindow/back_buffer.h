// What the back buffer holds after a swap, as the chosen pixel format promises it, and so which
// earlier pictures a frame must clear before it draws.
#pragma once

#include <windows.h>

enum class SwapLeaves {
    LastFrame,      // a copying swap: the picture just shown
    AnEarlierFrame, // an exchanging swap: the frame before last, or, where the driver keeps three
                    // buffers (a user's switch in many drivers), the one before that
    Nothing,        // undefined, or the driver cannot tell: nothing a frame may rely on
};

// From the format's descriptor flags and the driver's WGL_SWAP_METHOD_ARB for it (0 where the
// driver cannot tell). An exchange told either way wins over a copy: what a frame clears for an
// exchange is right for a copy as well.
SwapLeaves swapLeavesOf(DWORD formatFlags, int swapMethod);

// The most recent frames whose pictures may lie in the back buffer: a frame clears what each of
// them drew, or the whole buffer where that is 0.
int framesLeftInBackBuffer(SwapLeaves leaves);
// The most a swap can leave: a chain of three buffers.
constexpr int mostFramesLeftInBackBuffer = 3;

// The presentation's name for reports: "copy", "exchange" or "undefined".
const char* swapLeavesName(SwapLeaves leaves);
