/*
 * Reduces what a pixel format says about swapping to one SwapLeaves value, then maps that value to
 * a number of past frames and to a report name.
 */
#include "glwindow/back_buffer.h"

#include "glwindow/frame_system.h"

SwapLeaves swapLeavesOf(DWORD formatFlags, int swapMethod) {
    // Either source is enough: with no exchange flag set, a swapMethod of wglSwapExchange still
    // gives AnEarlierFrame.
    if ((formatFlags & PFD_SWAP_EXCHANGE) != 0 || swapMethod == wglSwapExchange)
        return SwapLeaves::AnEarlierFrame;
    if ((formatFlags & PFD_SWAP_COPY) != 0 || swapMethod == wglSwapCopy)
        return SwapLeaves::LastFrame;
    return SwapLeaves::Nothing;
}

int framesLeftInBackBuffer(SwapLeaves leaves) {
    switch (leaves) {
    case SwapLeaves::LastFrame:
        return 1;
    case SwapLeaves::AnEarlierFrame:
        return mostFramesLeftInBackBuffer;
    case SwapLeaves::Nothing:
        break;
    }
    return 0;
}

const char* swapLeavesName(SwapLeaves leaves) {
    switch (leaves) {
    case SwapLeaves::LastFrame:
        return "copy";
    case SwapLeaves::AnEarlierFrame:
        return "exchange";
    case SwapLeaves::Nothing:
        break;
    }
    return "undefined";
}
