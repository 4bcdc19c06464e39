// The monitors' geometry, in one place for every folder that needs it: the desktop and its
// monitors; the primary monitor, on which the saver's own dialog and the system's dialogs it
// opens are centred; and where each monitor lies in the full-screen window, so that every monitor
// shows a whole scene of its own: the monitors' rectangles in the window's client area, turned
// into OpenGL viewports, and a collector that keeps a monitor's object rectangles inside that
// monitor.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "scene/screen_rect.h"

// The whole desktop, every monitor's bounding box, in virtual-screen coordinates: what the
// full-screen window covers.
RECT desktopRect();

// Every display monitor's rectangle in virtual-screen coordinates (EnumDisplayMonitors), the
// primary monitor first.
std::vector<RECT> displayMonitors();

// The primary monitor's rectangle on the screen: where a window of the saver's own opens when
// nothing else places it, rather than across every monitor of the desktop.
RECT primaryMonitorArea();
// Places window with its outer top-left corner where its client area would sit centred on area
// (screen coordinates).
void centerWindowIn(HWND window, const RECT& area);

// The part of each monitor that the client area covers, in client coordinates (top-down), for a
// client area whose top-left corner lies at clientOrigin on the screen; monitors outside it are
// left out, the order kept.
std::vector<RECT> monitorAreasInClient(const std::vector<RECT>& monitorsOnScreen,
                                       POINT clientOrigin, SIZE clientSize);

// A client-area rectangle (top-down, right and bottom excluded) in OpenGL window coordinates
// (bottom-up, both ends included) of a client area clientHeight pixels high.
ScreenRect viewportOf(const RECT& area, int32_t clientHeight);

// The overlap of two rectangles; invalid when they do not meet.
ScreenRect intersection(const ScreenRect& a, const ScreenRect& b);

// Hands on each rectangle cut to bounds, and nothing of one that lies outside it.
class ClippedCollector final : public RectCollector {
public:
    ClippedCollector(RectCollector& target, const ScreenRect& bounds)
        : target_(target), bounds_(bounds) {}
    void addRect(const ScreenRect& rect) override;

private:
    RectCollector& target_;
    ScreenRect bounds_;
};
