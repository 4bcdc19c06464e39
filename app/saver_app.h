// The one application object: a BasicGLWindow whose operations drive the sphere scene and the
// pixel-format search, and the three entry points through which the host reaches it.
#pragma once

#include <windows.h>

#include <vector>

#include "glwindow/basic_gl_window.h"
#include "scene/sphere_scene.h"

class SaverApp : public BasicGLWindow {
public:
    // Loads the stored settings over the defaults.
    SaverApp();

    void resize(int32_t width, int32_t height) override;
    int selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) override;
    bool init() override;
    bool shutdown() override;
    void draw(DirtyRegion& region) override;
    BOOL registerDialogClasses(HINSTANCE instance) override;
    INT_PTR configDialogProc(HWND dialog, UINT message, WPARAM wordParam,
                             LPARAM longParam) override;

    // At a saver window's creation: a full-screen window shows one scene on each monitor it
    // covers, the preview child one scene as a whole.
    void layMonitors(HWND window);
    // One scene on each of these client-area rectangles (top-down), the primary monitor's first;
    // fewer than two: one scene over the whole window.
    void layMonitorAreas(const std::vector<RECT>& areas);
    // Each monitor in the window: its client-area rectangle and the start angles of its scene.
    struct MonitorView {
        RECT area;
        StartAngles start;
    };
    const std::vector<MonitorView>& monitorViews() const { return monitors_; }

    // A scene per monitor, all moved by one clock and clipped to their monitor: what draw does
    // on more than one monitor.
    void drawEveryMonitor(RectCollector& region);

    SphereScene scene;

private:
    std::vector<MonitorView> monitors_; // fewer than two: one scene over the whole window
    int32_t clientHeight_ = 0;
};

// The process's single instance, constructed during static initialisation.
SaverApp& theSaverApp();

LRESULT CALLBACK appSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
BOOL appRegisterDialogClasses(HINSTANCE instance);
INT_PTR CALLBACK appConfigDialogProc(HWND dialog, UINT message, WPARAM wordParam, LPARAM longParam);
// The dialog resource that appConfigDialogProc runs.
WORD appConfigDialogId();
