#include "app/saver_app.h"

#include <commctrl.h>

#include "config/config_dialog.h"
#include "config/resource_ids.h"
#include "config/settings_store.h"
#include "glwindow/pixel_format.h"

namespace {
// Constructed before WinMain runs, so the stored settings are in force in every role.
SaverApp saverAppInstance;
} // namespace

SaverApp& theSaverApp() { return saverAppInstance; }

SaverApp::SaverApp() {
    SceneSettings stored;
    if (readStoredRecord(stored))
        scene.applyStoredSettings(stored);
    float usage = cpuUsage();
    if (readStoredCpuUsage(usage))
        setCpuUsage(usage);
}

void SaverApp::resize(int32_t width, int32_t height) { scene.resize(width, height); }

int SaverApp::selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) {
    return chooseWindowFormat(deviceContext, *request);
}

bool SaverApp::init() { return scene.init(); }

bool SaverApp::shutdown() {
    scene.shutdown();
    return true;
}

void SaverApp::draw(DirtyRegion& region) { scene.drawFrame(frameTime(), region); }

BOOL SaverApp::registerDialogClasses(HINSTANCE) {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    return InitCommonControlsEx(&controls);
}

INT_PTR SaverApp::configDialogProc(HWND dialog, UINT message, WPARAM wordParam, LPARAM longParam) {
    return configDialogMessage(*this, scene, dialog, message, wordParam, longParam);
}

LRESULT CALLBACK appSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    return theSaverApp().saverProc(window, message, wordParam, longParam);
}

// The two dialog entry points call SaverApp's own operations by name, not through the table of
// virtual operations: they are the application's, whatever a derived object would put there.
BOOL appRegisterDialogClasses(HINSTANCE instance) {
    return theSaverApp().SaverApp::registerDialogClasses(instance);
}

INT_PTR CALLBACK appConfigDialogProc(HWND dialog, UINT message, WPARAM wordParam,
                                     LPARAM longParam) {
    return theSaverApp().SaverApp::configDialogProc(dialog, message, wordParam, longParam);
}

WORD appConfigDialogId() { return IDD_CONFIGURATION; }
