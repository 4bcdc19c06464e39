// The one application object: a BasicGLWindow whose operations drive the sphere scene and the
// pixel-format search, and the three entry points through which the host reaches it.
#pragma once

#include <windows.h>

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

    SphereScene scene;
};

// The process's single instance, constructed during static initialisation.
SaverApp& theSaverApp();

LRESULT CALLBACK appSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
BOOL appRegisterDialogClasses(HINSTANCE instance);
INT_PTR CALLBACK appConfigDialogProc(HWND dialog, UINT message, WPARAM wordParam, LPARAM longParam);
// The dialog resource that appConfigDialogProc runs.
WORD appConfigDialogId();
