/*
 * Asks Windows for the monitors and converts their rectangles step by step for drawing. Screen
 * rectangles from displayMonitors pass through monitorAreasInClient into client coordinates, then
 * singly through viewportOf into bottom-up ones, which can bound a ClippedCollector. The order set
 * during enumeration survives the conversion.
 */
#include "config/monitor_layout.h"

#include <algorithm>

namespace {

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT area, LPARAM list) {
    auto& monitors = *reinterpret_cast<std::vector<RECT>*>(list);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // When the query fails, the monitor counts as non-primary and is still listed, at the end.
    const bool primary = GetMonitorInfoA(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY);
    monitors.insert(primary ? monitors.begin() : monitors.end(), *area);
    return TRUE;
}

} // namespace

RECT desktopRect() {
    RECT r = {0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    GetClipBox(screen, &r);
    ReleaseDC(nullptr, screen);
    return r;
}

std::vector<RECT> displayMonitors() {
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

RECT primaryMonitorArea() {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // The primary monitor is the one whose top-left corner is the screen's origin.
    if (GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return info.rcMonitor;
    RECT desktop = {};
    GetClientRect(GetDesktopWindow(), &desktop);
    return desktop;
}

void centerWindowIn(HWND window, const RECT& area) {
    RECT client;
    GetClientRect(window, &client);
    // The two zero sizes are ignored because of SWP_NOSIZE.
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - client.right) / 2,
                 area.top + (area.bottom - area.top - client.bottom) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

std::vector<RECT> monitorAreasInClient(const std::vector<RECT>& monitorsOnScreen,
                                       POINT clientOrigin, SIZE clientSize) {
    std::vector<RECT> areas;
    for (const RECT& m : monitorsOnScreen) {
        // With the client origin at (-1920, 0), a monitor spanning x 0 to 1920 becomes 1920 to
        // 3840, cut to the client width.
        RECT area = {std::max(m.left - clientOrigin.x, 0L), std::max(m.top - clientOrigin.y, 0L),
                     std::min(m.right - clientOrigin.x, clientSize.cx),
                     std::min(m.bottom - clientOrigin.y, clientSize.cy)};
        // Clamping a monitor outside the client area leaves its edges equal or crossed, so this
        // test drops it.
        if (area.right > area.left && area.bottom > area.top)
            areas.push_back(area);
    }
    return areas;
}

// In the result, top is the smaller y: for height 1200, an area from y 0 to 1080 gives top 120 and
// bottom 1199.
ScreenRect viewportOf(const RECT& area, int32_t clientHeight) {
    return ScreenRect{area.left, clientHeight - area.bottom, area.right - 1,
                      clientHeight - area.top - 1};
}

ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    return ScreenRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

void ClippedCollector::addRect(const ScreenRect& rect) {
    const ScreenRect inside = intersection(rect, bounds_);
    if (inside.isValid())
        target_.addRect(inside);
}
