// The saver window's procedure and the host's default procedure behind the application's:
// every rule that ends a full-screen saver on user input, and the 95/98/Me password request.
#include "saverhost/saver_window.h"

#include "app/saver_app.h"
#include "saverhost/host_record.h"
#include "saverhost/input_rules.h"
#include "saverhost/primary_monitor_placement.h"

namespace {

using ImmAssociateContextFn = HANDLE(WINAPI*)(HWND window, HANDLE inputContext);

// The saver window's own state, from its creation to its destruction.
struct SaverWindowState {
    BOOL closing = FALSE;          // it may close: no more frames, input ignored; never reset
    BOOL checkingPassword = FALSE; // the password dialog runs
    HMODULE immLibrary = nullptr;
    ImmAssociateContextFn immAssociateContext = nullptr;
    HANDLE savedInputContext = nullptr; // taken off the window at its creation
    POINT lastCursorPos = {0, 0};       // where mouse movement is measured from
    DWORD lastCheckTick = noPasswordCheckYet;

    static constexpr DWORD noPasswordCheckYet = 0xFFFFFFFF;
};

SaverWindowState saverWindowState;

constexpr UINT verifyRequest = WM_APP; // answered by defaultSaverProc with the password result
constexpr DWORD passwordPauseMs = 200; // no new password dialog this soon after the last one
constexpr UINT helpForwardTimeoutMs = 1000;

void postClose(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

void hideCursor() { SetCursor(nullptr); }

// Gives up the rest of the time slice before a timer frame, so that a preview leaves the
// control panel holding it its share of the processor.
void yieldTimeSlice() { Sleep(0); }

void takeInputContextAway(HWND window) {
    saverWindowState.immLibrary =
        GetModuleHandleA("IMM32.DLL"); // not loaded if the process lacks it
    if (saverWindowState.immLibrary == nullptr)
        return;
    saverWindowState.immAssociateContext =
        reinterpret_cast<ImmAssociateContextFn>(reinterpret_cast<void*>(
            GetProcAddress(saverWindowState.immLibrary, "ImmAssociateContext")));
    if (saverWindowState.immAssociateContext != nullptr)
        saverWindowState.savedInputContext = saverWindowState.immAssociateContext(window, nullptr);
}

void giveInputContextBack(HWND window) {
    if (saverWindowState.immLibrary && saverWindowState.immAssociateContext &&
        saverWindowState.savedInputContext)
        saverWindowState.immAssociateContext(window, saverWindowState.savedInputContext);
}

// A help or context-menu request of the preview goes to the control panel that holds it.
LRESULT forwardToParent(HWND window, UINT message, LPARAM longParam) {
    HWND parent = GetParent(window);
    if (parent == nullptr || !IsWindow(parent))
        return 1;
    WPARAM parentHandle = reinterpret_cast<WPARAM>(parent);
    if (message == WM_HELP) {
        // The help record lives only while this message is handled: sent, not posted, so the
        // parent reads it while it still exists; a hung parent cannot hold the preview.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(parent, message, parentHandle, longParam,
                            SMTO_ABORTIFHUNG | SMTO_NORMAL, helpForwardTimeoutMs, &ignored);
    } else {
        PostMessageA(parent, message, parentHandle, longParam);
    }
    return 1;
}

void closeWhenMovedFar(HWND window) {
    POINT p;
    GetCursorPos(&p); // the message's own coordinates are not used
    if (movedTooFar(saverWindowState.lastCursorPos, p)) {
        postClose(window);
        saverWindowState.lastCursorPos = p;
    }
}

// The close-on-input rules of a running full-screen saver. True when the message is answered
// here (with 1); every other message goes on to the system's default handling.
bool answeredByInputRules(HWND window, UINT message, WPARAM wordParam) {
    switch (message) {
    case WM_SHOWWINDOW:
        if (wordParam != 0)
            hideCursor();
        return false;
    case WM_ACTIVATEAPP:
        if (wordParam == 0) // another application becomes active
            postClose(window);
        return false;
    case WM_SETCURSOR:
        hideCursor(); // the cursor stays hidden over the window
        return true;
    case WM_POWER:
        if (wordParam == PWR_CRITICALRESUME)
            postClose(window);
        return false;
    case WM_POWERBROADCAST:
        postClose(window);
        return false;
    case WM_DISPLAYCHANGE: // the monitors each scene was laid out on are gone
        postClose(window);
        return false;
    case WM_MOUSEMOVE:
        closeWhenMovedFar(window);
        return false;
    default:
        if (isKeyOrButtonPress(message))
            postClose(window);
        return false;
    }
}

// The system's password dialog, opened on the primary monitor; 1 (right) without a verifier.
LRESULT verifyOnPrimaryMonitor(HWND window) {
    const SaverHost& host = saverHost();
    if (host.verifyPassword == nullptr)
        return 1;
    PrimaryMonitorPlacement onPrimary(window);
    return host.verifyPassword(window);
}

// The system asks whether AutoPlay of an inserted disc may run: the saver closes, and refuses
// (1) while a password guards it.
LRESULT answerAutoPlay(HWND window) {
    postClose(window);
    return saverHost().verifyPassword ? 1 : 0;
}

} // namespace

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    const SaverHost& host = saverHost();
    switch (message) {
    case WM_CREATE:
        takeInputContextAway(window);
        GetCursorPos(&saverWindowState.lastCursorPos);
        if (!host.isPreview)
            hideCursor();
        break;
    case WM_DESTROY:
        giveInputContextBack(window);
        // The framework posts a quit too, but only when the application's shutdown allows it
        // (gl_context.cpp); the saver's loop ends with its window whatever the shutdown says.
        PostQuitMessage(0);
        break;
    case WM_SETTEXT:
        return 0; // the title stays, so a second start still finds this window
    case WM_PAINT:
        if (saverWindowState.closing)
            return DefWindowProcA(window, message, wordParam, longParam); // validated: no frame
        if (!host.isPreview)
            hideCursor();
        break;
    case WM_HELP:
    case WM_CONTEXTMENU:
        if (host.isPreview)
            return forwardToParent(window, message, longParam);
        break;
    case WM_SYSCOMMAND:
        if (!host.isPreview && isDroppedSystemCommand(wordParam))
            return 0;
        break;
    case WM_TIMER: // a preview's frame: no tick meets a closing window, as a preview never closes
        yieldTimeSlice();
        break;
    default:
        if (saverWindowState.closing && isCloseOnInputMessage(message))
            return DefWindowProcA(window, message, wordParam, longParam);
        break;
    }
    return appSaverProc(window, message, wordParam, longParam);
}

LRESULT CALLBACK defaultSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    const SaverHost& host = saverHost();
    // A preview, and a window that may close, follow no rules of their own.
    if (!host.isPreview && !saverWindowState.closing) {
        switch (message) {
        case WM_CLOSE:
            if (host.isWin9x && !verifyBeforeClose(window)) {
                GetCursorPos(&saverWindowState.lastCursorPos); // movement counts afresh from here
                return 0;                                      // the close is refused
            }
            break;
        case verifyRequest:
            if (host.isWin9x)
                return verifyOnPrimaryMonitor(window);
            break;
        default:
            if (!saverWindowState.checkingPassword &&
                answeredByInputRules(window, message, wordParam))
                return 1;
            break;
        }
    }
    if (host.autoPlayMessage != 0 && message == host.autoPlayMessage)
        return answerAutoPlay(window);
    return DefWindowProcA(window, message, wordParam, longParam);
}

bool verifyBeforeClose(HWND window) {
    if (saverWindowState.checkingPassword || saverWindowState.closing)
        return false;
    const SaverHost& host = saverHost();
    if (host.verifyPassword == nullptr) {
        saverWindowState.closing = TRUE;
        return true;
    }
    const DWORD now = GetTickCount();
    if (saverWindowState.lastCheckTick != SaverWindowState::noPasswordCheckYet &&
        now - saverWindowState.lastCheckTick < passwordPauseMs)
        return false;
    saverWindowState.checkingPassword = TRUE;
    saverWindowState.closing =
        SendMessageA(window, verifyRequest, 0, 0) != 0; // the system's dialog runs
    saverWindowState.checkingPassword = FALSE;
    if (!saverWindowState.closing)
        hideCursor();
    saverWindowState.lastCheckTick = GetTickCount();
    return saverWindowState.closing != FALSE;
}
