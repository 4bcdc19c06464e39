#include "app/saver_app.h"

#include <commctrl.h>

#include "config/config_dialog.h"
#include "config/monitor_layout.h"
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
    // A missing record, or one of another size, leaves the scene's defaults in force.
    if (readStoredRecord(stored))
        scene.applyStoredSettings(stored);
    float usage = cpuUsage();
    if (readStoredCpuUsage(usage))
        setCpuUsage(usage);
}

void SaverApp::resize(int32_t width, int32_t height) {
    scene.resize(width, height);
    clientHeight_ = height;
}

void SaverApp::layMonitors(HWND window) {
    monitors_.clear();
    if (isTimerDriven(window)) // a preview
        return;
    RECT client;
    POINT origin = {0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return;
    layMonitorAreas(
        monitorAreasInClient(displayMonitors(), origin, SIZE{client.right, client.bottom}));
}

void SaverApp::layMonitorAreas(const std::vector<RECT>& areas) {
    monitors_.clear();
    // The first (primary) monitor keeps the scene's own start angles; the others draw theirs.
    for (size_t i = 0; i < areas.size(); ++i)
        monitors_.push_back(
            MonitorView{areas[i], i == 0 ? scene.startAngles() : scene.drawStartAngles()});
}

int SaverApp::selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) {
    return chooseWindowFormat(deviceContext, *request);
}

bool SaverApp::init() { return scene.init(); }

bool SaverApp::shutdown() {
    scene.shutdown();
    return true;
}

void SaverApp::draw(DirtyRegion& region) {
    if (monitors_.size() < 2)
        scene.drawFrame(frameTime(), region);
    else
        drawEveryMonitor(region);
}

void SaverApp::drawEveryMonitor(RectCollector& region) {
    scene.beginFrame(frameTime());
    for (const MonitorView& monitor : monitors_) {
        const ScreenRect view = viewportOf(monitor.area, clientHeight_);
        scene.setView(view.left, view.top, view.width() + 1, view.height() + 1);
        ClippedCollector inMonitor(region, view);
        scene.drawObjects(monitor.start, inMonitor);
    }
}

// The common controls are loaded only where a dialog needs them: as an import of the saver file
// the library would cost every start of the saver (at a full screen's start, a few percent of
// its time to the first frame). Once loaded it stays, as an import would: the dialog's controls
// live in it.
BOOL SaverApp::registerDialogClasses(HINSTANCE) {
    using InitControlsFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const HMODULE library = LoadLibraryA("comctl32.dll");
    if (library == nullptr)
        return FALSE;
    const auto initControls = reinterpret_cast<InitControlsFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    if (initControls == nullptr)
        return FALSE;
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    return initControls(&controls);
}

INT_PTR SaverApp::configDialogProc(HWND dialog, UINT message, WPARAM wordParam, LPARAM longParam) {
    return configDialogMessage(*this, scene, dialog, message, wordParam, longParam);
}

LRESULT CALLBACK appSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    // Done before saverProc handles the message, so whatever it does on creation already finds the
    // monitor list.
    if (message == WM_CREATE)
        theSaverApp().layMonitors(window);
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
