// Places the system's dialogs that the saver opens (the password check of the 95/98/Me family)
// on the primary monitor, as the saver's own dialog is, rather than in the middle of a saver
// window that spans every monitor.
#pragma once

#include <windows.h>

// While it lives, every top-level window this thread activates, other than `own`, is centred on
// the primary monitor once, as it first becomes active.
class PrimaryMonitorPlacement {
public:
    explicit PrimaryMonitorPlacement(HWND own);
    ~PrimaryMonitorPlacement();
    PrimaryMonitorPlacement(const PrimaryMonitorPlacement&) = delete;
    PrimaryMonitorPlacement& operator=(const PrimaryMonitorPlacement&) = delete;
};
