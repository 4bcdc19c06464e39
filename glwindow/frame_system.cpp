// The system's own frame operations: GDI's swap, the input wait, the WGL extensions of the
// current context and the multimedia timer's period.
#include "glwindow/frame_system.h"

#include <mmsystem.h>

#include <cstring>
#include <utility>

#include "glwindow/processor_budget.h"

namespace {

// Timer, paint and posted messages are left out, so they do not cut a frame's wait short.
constexpr DWORD inputWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT fineTimerPeriodMs = 1;

using ExtensionsStringArbFn = const char*(WINAPI*)(HDC deviceContext);
using ExtensionsStringExtFn = const char*(WINAPI*)();
using GetPixelFormatAttribivFn = BOOL(WINAPI*)(HDC deviceContext, int format, int layer, UINT count,
                                               const int* attributes, int* values);
using SwapIntervalFn = BOOL(WINAPI*)(int interval);
using GetSwapIntervalFn = int(WINAPI*)();

// Null where the driver has no such function. The lookup needs a current context, and so do the
// callers here.
template <typename Fn> Fn wglEntryPoint(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// Whether the driver lists a WGL extension for the current context (a whole word of its list).
bool wglOffers(const char* extension) {
    const char* list = nullptr;
    if (const auto arb = wglEntryPoint<ExtensionsStringArbFn>("wglGetExtensionsStringARB"))
        list = arb(wglGetCurrentDC());
    else if (const auto ext = wglEntryPoint<ExtensionsStringExtFn>("wglGetExtensionsStringEXT"))
        list = ext();
    const size_t length = std::strlen(extension);
    // A match inside a longer name does not count: for WGL_EXT_swap_control in
    // "WGL_EXT_swap_control_tear WGL_EXT_swap_control" the first hit is followed by '_' and fails,
    // the search resumes behind it, and the second hit ends the list and passes. Without a list
    // the loop never runs.
    for (const char* at = list; at != nullptr && (at = std::strstr(at, extension)) != nullptr;
         at += length) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// 0 is none of the WGL swap-method values, so no answer cannot be mistaken for one.
int swapMethodOf(HDC deviceContext, int format) {
    if (!wglOffers("WGL_ARB_pixel_format"))
        return 0;
    const auto attributes = wglEntryPoint<GetPixelFormatAttribivFn>("wglGetPixelFormatAttribivARB");
    int method = 0;
    if (attributes == nullptr ||
        !attributes(deviceContext, format, 0, 1, &wglSwapMethodAttribute, &method))
        return 0;
    return method;
}

// -1 stands apart from 0, a valid interval. The extension list is asked too, because a non-null
// entry point alone does not prove support.
int currentSwapInterval() {
    const auto get = wglEntryPoint<GetSwapIntervalFn>("wglGetSwapIntervalEXT");
    return wglOffers("WGL_EXT_swap_control") && get != nullptr ? get() : -1;
}

bool setCurrentSwapInterval(int interval) {
    const auto set = wglEntryPoint<SwapIntervalFn>("wglSwapIntervalEXT");
    return wglOffers("WGL_EXT_swap_control") && set != nullptr && set(interval) != FALSE;
}

} // namespace

FrameSystem systemFrameSystem() {
    FrameSystem system;
    system.swapBuffers = [](HDC deviceContext) { SwapBuffers(deviceContext); };
    system.waitForInput = [](DWORD ms) {
        MsgWaitForMultipleObjects(0, nullptr, TRUE, ms, inputWakeMask);
    };
    system.processorMilliseconds = processorMilliseconds;
    system.refreshRate = [](HDC deviceContext) { return GetDeviceCaps(deviceContext, VREFRESH); };
    system.swapMethod = swapMethodOf;
    system.swapInterval = currentSwapInterval;
    system.setSwapInterval = setCurrentSwapInterval;
    // Windows wants each successful begin matched by an end with the same period, hence the shared
    // constant.
    system.beginFineTimer = [] { return timeBeginPeriod(fineTimerPeriodMs) == TIMERR_NOERROR; };
    system.endFineTimer = [] { timeEndPeriod(fineTimerPeriodMs); };
    return system;
}

void FineTimerRequest::take(const FrameSystem& system) {
    // end_ doubles as the held flag: a refused request leaves it empty, and a do-nothing function
    // stands in where system has no end operation.
    if (!held() && system.beginFineTimer && system.beginFineTimer())
        end_ = system.endFineTimer ? system.endFineTimer : [] {};
}

void FineTimerRequest::giveBack() {
    if (!held())
        return;
    const std::function<void()> end = std::move(end_);
    // Emptied before the call, so a later giveBack, such as the destructor's, finds nothing held;
    // a moved-from std::function need not be empty.
    end_ = nullptr;
    end();
}
