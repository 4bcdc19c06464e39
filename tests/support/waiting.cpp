/*
 * Dispatches this thread's queued messages, either once or over a span of time, sleeping between
 * rounds until input arrives or messageWaitMs runs out.
 */
#include "tests/support/waiting.h"

namespace {
constexpr DWORD messageWaitMs = 5; // the longest wait for a message between two dispatches
}

void pumpPending() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void pumpFor(DWORD ms) {
    const DWORD begin = GetTickCount();
    pumpPending();
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
    while (GetTickCount() - begin < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, messageWaitMs, QS_ALLINPUT);
        pumpPending();
    }
}
