// What a window's frames ask of the system besides drawing: the swap, the wait after a frame,
// the process's processor time, the display's refresh rate, the driver's swap method and swap
// interval, and the system timer's period. Each is a replaceable operation, so that a test can
// play what the machine it runs on lacks (a swap that exchanges buffers or waits for the
// display's refresh, a timer whose waits end on a 15.6 ms tick); every window starts with the
// system's own.
#pragma once

#include <windows.h>

#include <functional>

struct FrameSystem {
    std::function<void(HDC)> swapBuffers;
    // Sleeps until ms milliseconds have passed or keyboard or mouse input arrives.
    std::function<void(DWORD ms)> waitForInput;
    // Processor time of every thread of the process so far, in milliseconds; 0 when unknown.
    std::function<double()> processorMilliseconds;
    // The display's refresh rate in hertz; 0 or 1 where the system does not tell.
    std::function<int(HDC)> refreshRate;
    // WGL_SWAP_METHOD_ARB of one of the device's pixel formats, 0 where the driver cannot tell.
    // Needs a current context.
    std::function<int(HDC, int format)> swapMethod;
    // The swap interval of the current context's window (WGL_EXT_swap_control): -1 where the
    // driver offers no swap control.
    std::function<int()> swapInterval;
    // False where the driver offers no swap control or refuses the interval.
    std::function<bool(int interval)> setSwapInterval;
    // The system timer's finest period (1 ms) asked for and given back: waits then end within a
    // millisecond of their time instead of on the next tick of a 15.6 ms timer.
    std::function<bool()> beginFineTimer;
    std::function<void()> endFineTimer;
};

// The system's own operations.
FrameSystem systemFrameSystem();

// From the WGL_ARB_pixel_format extension: what a swap leaves in the back buffer.
constexpr int wglSwapMethodAttribute = 0x2007; // WGL_SWAP_METHOD_ARB
constexpr int wglSwapExchange = 0x2028;        // WGL_SWAP_EXCHANGE_ARB
constexpr int wglSwapCopy = 0x2029;            // WGL_SWAP_COPY_ARB
constexpr int wglSwapUndefined = 0x202A;       // WGL_SWAP_UNDEFINED_ARB

// A request for the system timer's finest period, held from take() until giveBack() or the
// owner's end, so that no way out can leave the system timer running fast.
class FineTimerRequest {
public:
    FineTimerRequest() = default;
    ~FineTimerRequest() { giveBack(); }
    FineTimerRequest(const FineTimerRequest&) = delete;
    FineTimerRequest& operator=(const FineTimerRequest&) = delete;

    // Asks once through system; a request already held stays as it is.
    void take(const FrameSystem& system);
    void giveBack();
    bool held() const { return end_ != nullptr; }

private:
    std::function<void()> end_;
};
