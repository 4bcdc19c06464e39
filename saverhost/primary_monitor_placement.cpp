#include "saverhost/primary_monitor_placement.h"

#include "config/monitor_layout.h"

namespace {

// A hook procedure has no object of its own: the one placement in force.
struct PlacementState {
    HHOOK hook = nullptr;
    HWND own = nullptr;
    HWND lastPlaced = nullptr; // moved once: a window the user moves later stays where it is
};
PlacementState placement;

LRESULT CALLBACK placeOnActivation(int code, WPARAM wordParam, LPARAM longParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wordParam);
        const bool topLevel = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
        if (window != placement.own && window != placement.lastPlaced && topLevel) {
            placement.lastPlaced = window;
            centerWindowIn(window, primaryMonitorArea());
        }
    }
    return CallNextHookEx(placement.hook, code, wordParam, longParam);
}

} // namespace

PrimaryMonitorPlacement::PrimaryMonitorPlacement(HWND own) {
    placement.own = own;
    placement.lastPlaced = nullptr;
    placement.hook = SetWindowsHookExA(WH_CBT, placeOnActivation, nullptr, GetCurrentThreadId());
}

PrimaryMonitorPlacement::~PrimaryMonitorPlacement() {
    if (placement.hook != nullptr)
        UnhookWindowsHookEx(placement.hook);
    placement = PlacementState{};
}
