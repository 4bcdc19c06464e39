// Waiting as the tests wait: this thread's messages are dispatched meanwhile, so that the test's
// own windows stay responsive and messages sent to them from other processes get through.
#pragma once

#include <windows.h>

// How often a condition is looked at.
constexpr DWORD waitPollMs = 10;

// Dispatches whatever is queued for this thread, without waiting.
void pumpPending();

// Dispatches this thread's messages for ms milliseconds.
void pumpFor(DWORD ms);

// Polls `condition`, pumping messages in between, until it holds (true) or timeoutMs has passed
// (false).
template <typename Condition> bool waitUntil(Condition condition, DWORD timeoutMs) {
    const DWORD begin = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - begin >= timeoutMs)
            return false;
        pumpFor(waitPollMs);
    }
    return true;
}

// Polls `find` as waitUntil polls a condition until it gives a window; null if none in time.
template <typename Find> HWND waitForWindow(Find find, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            found = find();
            return found != nullptr;
        },
        timeoutMs);
    return found;
}
