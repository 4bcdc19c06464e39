#include "saverhost/saver_host.h"

#include "app/saver_app.h"
#include "config/monitor_layout.h"
#include "config/settings_store.h"
#include "saverhost/command_line.h"
#include "saverhost/saver_window.h"

const char* const saverWindowClassName = "WindowsScreenSaverClass";
const char* const fullScreenTitle = "Screen Saver";
const char* const previewTitle = "Preview";

namespace {

SaverHost host;

constexpr DWORD fullScreenStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD previewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;

using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR keyName, HWND owner, DWORD, DWORD);

bool detectWin9x() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#if defined(_MSC_VER)
#pragma warning(suppress : 4996) // the platform family is exactly what is asked here
#endif
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

HWND windowOrNull(uint32_t number) {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(number));
    return (number != 0 && IsWindow(window)) ? window : nullptr;
}

// The desktop is a window too, but a preview drawn into it would cover the whole screen with no
// input to end it: it is refused like a number that names no window.
HWND previewParentOrNull(uint32_t number) {
    HWND window = windowOrNull(number);
    return window != GetDesktopWindow() ? window : nullptr;
}

HWND ownerFor(uint32_t number) {
    HWND window = windowOrNull(number);
    return window ? window : GetForegroundWindow();
}

bool registerSaverClass() {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = saverWindowProc;
    wc.hInstance = host.instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = saverWindowClassName;
    return RegisterClassA(&wc) != 0;
}

bool anotherFullScreenSaverRuns() {
    HWND other = FindWindowA(saverWindowClassName, fullScreenTitle);
    if (other == nullptr || !IsWindow(other))
        return false;
    SetForegroundWindow(other);
    return true;
}

// How often a preview makes sure that its window still exists.
constexpr UINT windowCheckMs = 250;

bool isTimerTick(const MSG& message, UINT_PTR timer) {
    return message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer;
}

// The saver window's messages until it is destroyed. A control panel whose process ends takes
// the preview's window with it, and not every system tells the preview (no WM_DESTROY under
// Wine): a thread timer, which needs no window, ends a preview whose window is gone.
int runMessageLoop(bool isPreview) {
    const UINT_PTR windowCheck = isPreview ? SetTimer(nullptr, 0, windowCheckMs, nullptr) : 0;
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (windowCheck != 0 && isTimerTick(message, windowCheck)) {
            if (!IsWindow(host.saverWindow))
                break;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (windowCheck != 0)
        KillTimer(nullptr, windowCheck);
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

// The last word on a fault that nothing caught: the system must no longer believe a saver is
// running, nor keep its timer fine for it, and the process ends with the fault's exit code. The
// system's own filter is not asked: it would call this filter again, and where a debugger attaches
// on its own it ends the process before the running state is cleared. TerminateProcess, not
// ExitProcess: the faulting thread may hold a lock that the libraries' detach code needs.
LONG WINAPI faultFilter(EXCEPTION_POINTERS*) {
    static volatile LONG entered = 0;
    if (InterlockedExchange(&entered, 1) == 0) { // a fault while clearing must not clear again
        setSaverRunning(FALSE);
        theSaverApp().giveBackFineTimer();
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(faultExitCode));
    return EXCEPTION_EXECUTE_HANDLER;
}

int runRole(const char* arguments) {
    const RoleRequest request = chooseRole(arguments);
    switch (request.role) {
    case SaverRole::ConfigureWithoutOwner:
        return runConfigDialog(nullptr);
    case SaverRole::ChangePassword:
        if (!host.isWin9x)
            return roleNotRunExitCode;
        changePassword(ownerFor(request.windowNumber));
        return 0;
    case SaverRole::Configure:
        return runConfigDialog(ownerFor(request.windowNumber));
    case SaverRole::Preview: {
        HWND parent = previewParentOrNull(request.windowNumber);
        return parent ? runSaverWindow(parent) : roleNotRunExitCode;
    }
    case SaverRole::FullScreen:
        return runSaverWindow(nullptr);
    case SaverRole::Unknown:
        break;
    }
    return roleNotRunExitCode;
}

} // namespace

const SaverHost& saverHost() { return host; }

int saverMain(HINSTANCE instance, const char* arguments) {
    host.instance = instance;
    host.isWin9x = detectWin9x();
    theSaverApp().setDefaultSaverProc(defaultSaverProc);
    // MinGW has no structured-exception guard around a block: the process-wide filter serves.
    SetUnhandledExceptionFilter(faultFilter);
    return runRole(arguments);
}

int runSaverWindow(HWND parent) {
    int x = 0, y = 0, width = 0, height = 0;
    if (parent) {
        RECT client;
        GetClientRect(parent, &client);
        width = client.right;
        height = client.bottom;
        host.isPreview = TRUE; // read by the window's creation message
    } else {
        const RECT screen = desktopRect();
        x = screen.left;
        y = screen.top;
        width = screen.right - screen.left;
        height = screen.bottom - screen.top;
        if (anotherFullScreenSaverRuns())
            return 0;
        loadPasswordCheck();
    }
    host.autoPlayMessage = host.isWin9x ? RegisterWindowMessageA("QueryCancelAutoPlay") : 0;

    int result = noSaverWindowExitCode;
    if (registerSaverClass()) {
        host.saverWindow =
            parent ? CreateWindowExA(0, saverWindowClassName, previewTitle, previewStyle, x, y,
                                     width, height, parent, nullptr, host.instance, nullptr)
                   : CreateWindowExA(WS_EX_TOPMOST, saverWindowClassName, fullScreenTitle,
                                     fullScreenStyle, x, y, width, height, nullptr, nullptr,
                                     host.instance, nullptr);
    }
    if (host.saverWindow) {
        if (!parent)
            SetForegroundWindow(host.saverWindow);
        result = runMessageLoop(parent != nullptr);
    }
    // A preview whose control panel's process ended leaves the loop without its window's
    // destruction, which gives the timer period back otherwise.
    theSaverApp().giveBackFineTimer();
    releasePasswordCheck();
    return result;
}

int runConfigDialog(HWND owner) {
    if (!appRegisterDialogClasses(host.instance))
        return 0;
    return static_cast<int>(DialogBoxParamA(host.instance, MAKEINTRESOURCEA(appConfigDialogId()),
                                            owner, appConfigDialogProc, 0));
}

void changePassword(HWND window) {
    HMODULE library = LoadLibraryA("MPR.DLL");
    if (library == nullptr)
        return;
    auto change = reinterpret_cast<PwdChangePasswordFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "PwdChangePasswordA")));
    if (change)
        change("SCRSAVE", window, 0, 0);
    FreeLibrary(library);
}

void loadPasswordCheck() {
    if (!host.isWin9x || !saverPasswordFlagSet())
        return;
    host.passwordLibrary = LoadLibraryA("PASSWORD.CPL");
    if (host.passwordLibrary == nullptr)
        return;
    host.verifyPassword = reinterpret_cast<VerifyScreenSavePwdFn>(
        reinterpret_cast<void*>(GetProcAddress(host.passwordLibrary, "VerifyScreenSavePwd")));
    if (host.verifyPassword)
        setSaverRunning(TRUE);
    else
        releasePasswordCheck();
}

void releasePasswordCheck() {
    if (!host.isWin9x || host.passwordLibrary == nullptr)
        return;
    FreeLibrary(host.passwordLibrary);
    host.passwordLibrary = nullptr;
    if (host.verifyPassword) {
        host.verifyPassword = nullptr;
        setSaverRunning(FALSE);
    }
}

void setSaverRunning(BOOL running) {
    if (!host.isWin9x)
        return;
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, static_cast<UINT>(running), &previous, 0);
}
